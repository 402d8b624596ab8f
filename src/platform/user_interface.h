// What the engine asks the user. The win32 machine shows real windows; the
// sandbox answers from its answers file and writes every question to the
// journal.
#ifndef QUILLMARK_PLATFORM_USER_INTERFACE_H
#define QUILLMARK_PLATFORM_USER_INTERFACE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qm::platform {

using WindowHandle = uintptr_t;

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

// The splash and progress forms shown while the package is prepared.
class StartupForms {
 public:
  virtual ~StartupForms() = default;
  // Shows the splash picture when the file exists; places the progress form.
  virtual void Show(const std::string& splashBitmapPath) = 0;
  virtual void SetRange(int minimum, int maximum, int position) = 0;
  virtual void Advance() = 0;
  // The package may carry its own picture for the progress form.
  virtual void ReloadPicture(const std::string& pngPath) = 0;
  virtual WindowHandle ProgressWindow() = 0;
  virtual void Close() = 0;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  virtual int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                         uint32_t style) = 0;
  // A folder picker; nothing when the user cancels.
  virtual std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& title,
                                                     const std::string& initialFolder) = 0;
  virtual std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                           const std::string& text) = 0;
  // Processes pending window messages; with `wait`, first waits for one.
  virtual void ProcessMessages(bool wait) = 0;
  // Ends a wait for a message of the thread that created this interface (the
  // main thread): a worker thread calls it when it ends. Safe from any
  // thread; a wake-up that comes before the wait ends that wait at once.
  virtual void WakeUp() = 0;
};

}  // namespace qm::platform

#endif
