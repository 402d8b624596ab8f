/*
 * Moves text between dialog controls and the caption pipeline. GetSlotText and SetSlotText map a
 * TextSlot to one property of the control, joining lists into one text or splitting a text into
 * lines. Caption templates live in the dialog pool under "<form Hint>.<control Name>".
 * RestoreCaptionTemplate keeps the first text it sees, or that text's translation, and writes the
 * template back into the control each time. RunCaptionPipeline then expands $VAR$ references from
 * that designed text, never from an earlier expansion, which is why the restore step must come
 * first.
 */
#include "dialogs/dialog_text.h"

#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_services.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {

std::string LinesText(const StringList& lines) {
  std::string text;
  // Every line, the last one included, gets "\r\n": an empty list gives "" and {"a","b"} gives
  // "a\r\nb\r\n".
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string GetSlotText(const Component& control, TextSlot slot) {
  switch (slot) {
    case TextSlot::kCaption:
      return control.Str("Caption");
    case TextSlot::kText:
      return control.Str("Text");
    case TextSlot::kItems:
      return LinesText(control.Lines("Items.Strings"));
    case TextSlot::kLines:
      return LinesText(control.Lines("Lines.Strings"));
  }
  // Reached only with a value outside the four enumerators.
  return "";
}

void SetSlotText(Component& control, TextSlot slot, std::string_view text) {
  switch (slot) {
    case TextSlot::kCaption:
      control.SetStr("Caption", text);
      break;
    case TextSlot::kText:
      control.SetStr("Text", text);
      break;
    case TextSlot::kItems:
      control.SetLines("Items.Strings", TextLines(text));
      break;
    case TextSlot::kLines:
      control.SetLines("Lines.Strings", TextLines(text));
      break;
  }
}

std::string CaptionTemplateKey(const DialogForm& form, const Component& control) {
  return form.Hint() + "." + control.Name();
}

std::optional<std::string> TranslationLookup(Engine& engine, const DialogForm& form,
                                             const Component& control) {
  if (DialogLanguageActive(engine)) {
    // A translation row wins over the stored template.
    if (auto row = FindDialogTranslation(engine, form.Hint(), control.Name())) return row;
  }
  if (const std::string* stored = engine.dialogs.CaptionTemplate(CaptionTemplateKey(form, control))) {
    return *stored;
  }
  return std::nullopt;
}

void RestoreCaptionTemplate(Engine& engine, DialogForm& form, Component& control, TextSlot slot) {
  const std::string key = CaptionTemplateKey(form, control);
  std::string first = GetSlotText(control, slot);
  // The translation is consulted only while the key has no template yet. first is only a
  // candidate: the text written back is whatever StoreCaptionTemplate returns for the key.
  if (!engine.dialogs.CaptionTemplate(key) && DialogLanguageActive(engine)) {
    if (auto row = FindDialogTranslation(engine, form.Hint(), control.Name())) first = *row;
  }
  SetSlotText(control, slot, engine.dialogs.StoreCaptionTemplate(key, std::move(first)));
}

void RunCaptionPipeline(Engine& engine, DialogForm& form, Component& control, TextSlot slot) {
  RestoreCaptionTemplate(engine, form, control, slot);
  // With a language active, the row comes first and then the template just stored; "" is used only
  // when neither exists. Without a language, the slot already holds the template written back by
  // the restore step.
  std::string text = DialogLanguageActive(engine)
                         ? TranslationLookup(engine, form, control).value_or("")
                         : GetSlotText(control, slot);
  // The expansion goes into the control, not into the template, so the next run starts again from
  // the $VAR$ form.
  SetSlotText(control, slot, engine.variables.ExpandVariables(text));
}

std::string ApplyBrandSuffix(std::string caption, bool logoOff) {
  const std::string suffix = Engine::CaptionSuffix();
  // Only the first occurrence is removed, so with the logo off, a caption carrying the suffix
  // twice keeps one. Appending only when the suffix is absent stops repeated calls from stacking
  // it.
  const size_t at = caption.find(suffix);
  if (logoOff) {
    if (at != std::string::npos) caption.erase(at, suffix.size());
  } else if (at == std::string::npos) {
    caption += suffix;
  }
  return caption;
}

std::optional<int> CharsetOverride(Engine& engine) {
  const std::string name = CollapseBackslashes(engine.variables.GetVariable("CHARSET_OVERRIDE"));
  // Only the names of the character sets count (letter case ignored).
  return CharsetFromName(name);
}

std::optional<std::string> BoundValue(Engine& engine, const Component& control) {
  const std::string hint = control.Hint();
  // An empty Hint binds no variable.
  if (hint.empty()) return std::nullopt;
  const std::string name = VariableNameOf(hint);
  // A variable that does not exist gives nothing rather than an empty text, so callers can tell an
  // unbound control from an empty value.
  if (!engine.variables.Exists(name)) return std::nullopt;
  return engine.variables.ExpandVariables(engine.variables.GetVariable(name));
}

}  // namespace qm
