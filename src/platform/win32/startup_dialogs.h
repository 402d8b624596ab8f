// The forms of the start of a run, built as dialog models and shown by the
// same dialog windows as the wizard: the splash picture with the progress
// form while the package is prepared, and the language dialog.
#ifndef QUILLMARK_PLATFORM_WIN32_STARTUP_DIALOGS_H
#define QUILLMARK_PLATFORM_WIN32_STARTUP_DIALOGS_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace qm::platform::win32 {

std::unique_ptr<StartupForms> MakeStartupForms(const std::string& caption, const std::string& text);

// "Select Setup Language": a prompt, a drop-down list and OK and Cancel.
struct LanguageDialogTexts {
  std::string caption;
  std::string prompt;
  std::string okText;
  std::string cancelText;
};

// Shows the dialog modally with `selected` chosen; the chosen entry, or
// nothing when the user cancels or closes it.
std::optional<size_t> RunLanguageDialog(const LanguageDialogTexts& texts,
                                        const std::vector<std::string>& languages, size_t selected);

}  // namespace qm::platform::win32

#endif
