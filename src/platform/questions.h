// What the engine asks the user: message boxes, a folder, an entry of a
// popup menu, the setup language. The win32 machine shows real windows; the
// sandbox answers from its answers file and writes every question to the
// journal.
#ifndef QUILLMARK_PLATFORM_QUESTIONS_H
#define QUILLMARK_PLATFORM_QUESTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_handle.h"

namespace qm::platform {

// Message box styles and answers, with the values Windows uses.
enum MessageBoxStyle : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,
  kMbDefButton3 = 0x200,
  kMbTopMost = 0x40000,
};

enum MessageBoxResult : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
};

// An item of a popup menu.
struct MenuItem {
  std::string name;     // the item's component name
  std::string caption;  // "&" marks the access key; "-" is a separator
  int imageIndex = -1;
  bool visible = true;
};

// The "Select Setup Language" dialog: a prompt, a drop-down list of
// languages, OK and Cancel.
struct LanguageDialog {
  std::string caption;
  std::string prompt;
  std::string okText;
  std::string cancelText;
  std::vector<std::string> languages;
  size_t selected = 0;
  // The dialog has two icons, one for Windows XP and later, one for older.
  bool modernIcon = true;
};

// A question with buttons of its own ("Yes to All"), as the install engine
// asks about errors and existing files.
struct Choice {
  WindowHandle owner = 0;
  std::string caption;
  std::string text;
  // kMbIconError, kMbIconQuestion, kMbIconWarning or kMbIconInformation.
  uint32_t icon = 0;
  std::vector<std::string> buttons;  // "&" marks the access key
  size_t defaultButton = 0;
  // The button Escape and the window's Close mean.
  size_t cancelButton = 0;
};

class Questions {
 public:
  virtual ~Questions() = default;
  virtual int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                         uint32_t style) = 0;
  // A folder picker; nothing when the user cancels.
  virtual std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& title,
                                                     const std::string& initialFolder) = 0;
  // A popup menu at (x, y) on the screen; the index of the chosen item, or
  // nothing when the menu is dismissed.
  virtual std::optional<size_t> PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items,
                                          int x, int y) = 0;
  // The chosen entry of the language dialog, or nothing when the user
  // cancels. Modal.
  virtual std::optional<size_t> ChooseLanguage(const LanguageDialog& dialog) = 0;
  // The index of the button the user chose. Modal.
  virtual size_t Choose(const Choice& choice) = 0;
  // The command-line usage, where the user who asked for it sees it: an
  // information box on Windows (a GUI program has no console), standard
  // output on the sandbox. Shown even in silent runs.
  virtual void ShowUsage(const std::string& caption, const std::string& text) = 0;
};

}  // namespace qm::platform

#endif
