// The texts of dialog controls: item lists as one text, the caption
// templates that keep a control's designed text with its $VAR$ references,
// the brand suffix of the form caption and the character-set override.
#ifndef QUILLMARK_DIALOGS_DIALOG_TEXT_H
#define QUILLMARK_DIALOGS_DIALOG_TEXT_H

#include <optional>
#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"
#include "text/string_list.h"

namespace qm {

class Engine;

// An item list as one text, every line followed by a line break.
std::string LinesText(const StringList& lines);

// Which text of a control the caption pipeline works on.
enum class TextSlot { kCaption, kText, kItems, kLines };
std::string GetSlotText(const Component& control, TextSlot slot);
void SetSlotText(Component& control, TextSlot slot, std::string_view text);

// "<form Hint>.<control Name>", the key of a control's caption template.
std::string CaptionTemplateKey(const DialogForm& form, const Component& control);
// The translation of a control when a language is active and a row names
// it; otherwise its caption template (or, before one exists, nothing).
std::optional<std::string> TranslationLookup(Engine& engine, const DialogForm& form,
                                             const Component& control);

// The pipeline's start: the template is stored on first sight (translated when a
// language is active and a row exists) and the control's text is reset to it.
void RestoreCaptionTemplate(Engine& engine, DialogForm& form, Component& control, TextSlot slot);
// The whole pipeline: then the translation (when a language is active) or
// the template, with its $VAR$ references expanded, becomes the text.
void RunCaptionPipeline(Engine& engine, DialogForm& form, Component& control, TextSlot slot);

// The form caption with the brand suffix appended once, or with its first
// occurrence removed when the logo is switched off (ZELKLOGO).
std::string ApplyBrandSuffix(std::string caption, bool logoOff);

// The font character set CHARSET_OVERRIDE names, when it names one.
std::optional<int> CharsetOverride(Engine& engine);

// The value of the variable a control's Hint names, with its references
// expanded; nothing when the Hint is empty or names no variable.
std::optional<std::string> BoundValue(Engine& engine, const Component& control);

}  // namespace qm

#endif
