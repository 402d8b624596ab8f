// Preparing a pooled dialog before it is shown: every control is bound to
// its variable, its texts are expanded (and translated) from their
// templates, folders and selections are filled in, and the rules run.
// Unbinding detaches the dialog again when the next one takes its place.
#ifndef QUILLMARK_DIALOGS_PREPARE_DIALOG_H
#define QUILLMARK_DIALOGS_PREPARE_DIALOG_H

#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"

namespace qm {

class Engine;

// The marker the read-to-the-end watch leaves in MaxLength, which rules
// test (for example to enable Next once the licence was scrolled through).
inline constexpr int64_t kReadToEndMarker = 2147483647;
// The content of read-me and licence controls may be this long at least.
inline constexpr int64_t kContentMaxLength = 1048576;

// Both do nothing in a run that is silent from the command line.
void PrepareDialog(Engine& engine, std::string_view key);
void UnbindDialog(Engine& engine, std::string_view key);

// The watched memo or rich edit was scrolled to its end: the marker is set
// and the rules run.
void MarkReadToEnd(DialogForm& form, Component& control);

// TARGETDIR with doubled backslashes folded, cut back to the nearest folder
// that exists (the root when none does).
std::string ExistingTargetFolder(Engine& engine);

// The glass frame of a form on a system that cannot show it, and the plain
// look of a system without themes.
void AdjustGlassAndTheme(Engine& engine, DialogForm& form);

}  // namespace qm

#endif
