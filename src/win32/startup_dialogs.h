// The forms of the start of a run, built as dialog models and shown by the
// same dialog windows as the wizard: the splash picture with the progress
// form while the package is prepared, and the language dialog.
#ifndef QUILLMARK_WIN32_STARTUP_DIALOGS_H
#define QUILLMARK_WIN32_STARTUP_DIALOGS_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialog_windows.h"
#include "platform/questions.h"

namespace qm::platform::win32 {

std::unique_ptr<StartupForms> MakeStartupForms(const std::string& caption, const std::string& text,
                                               const StartupLook& look);

// "Select Setup Language" shown modally; the chosen entry, or nothing when
// the user cancels or closes it.
std::optional<size_t> RunLanguageDialog(const LanguageDialog& dialog);

}  // namespace qm::platform::win32

#endif
