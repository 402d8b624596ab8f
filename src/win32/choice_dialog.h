// The question with buttons of its own ("Yes to All"), as the install
// engine asks about errors and existing files: a message dialog built like
// the engine's other forms and sized to its text.
#ifndef QUILLMARK_WIN32_CHOICE_DIALOG_H
#define QUILLMARK_WIN32_CHOICE_DIALOG_H

#include <cstddef>

#include "platform/dialog_windows.h"
#include "platform/questions.h"

namespace qm::platform::win32 {

// Shown modally, owned by the choice's owner window; the index of the
// button the user chose. Escape and the window's Close choose the cancel
// button. `font` is the measure of the engine's form font.
size_t RunChoiceDialog(const Choice& choice, const FontMetrics& font);

}  // namespace qm::platform::win32

#endif
