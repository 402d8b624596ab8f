// What the engine asks the user. The win32 machine shows real windows; the
// sandbox answers from its answers file and writes every question to the
// journal.
#ifndef QUILLMARK_PLATFORM_USER_INTERFACE_H
#define QUILLMARK_PLATFORM_USER_INTERFACE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// How the desktop draws windows: visual styles, desktop composition (the
// glass of Windows Vista and later) and the screen's dots per inch.
struct DisplayTraits {
  bool visualStyles = true;
  bool composition = false;
  int dpi = 96;
};

// The measures of a font that layout needs: the average width of the
// characters 0-9, A-Z and a-z, and the height of a line.
struct FontMetrics {
  int averageCharWidth = 0;
  int lineHeight = 0;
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

// The progress states of a taskbar button.
enum class TaskbarState { kNormal, kIndeterminate, kError, kPaused };

enum class BalloonIcon { kNone, kInfo, kWarning, kError };

struct Balloon {
  std::string title;
  std::string text;
  BalloonIcon icon = BalloonIcon::kNone;
  uint32_t milliseconds = 10000;
  // Systems before Windows Me show balloons through a separate component.
  bool legacy = false;
};

using TimerId = uint32_t;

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
  // Timers that are due run here.
  virtual void ProcessMessages(bool wait) = 0;
  virtual DisplayTraits Display() = 0;
  // A font by face name and height in pixels (negative: character height,
  // as fonts are designed).
  virtual FontMetrics MeasureFont(const std::string& face, int height, bool bold) = 0;
  // Ends a wait for a message of the thread that created this interface (the
  // main thread): a worker thread calls it when it ends. Safe from any
  // thread; a wake-up that comes before the wait ends that wait at once.
  virtual void WakeUp() = 0;

  // The chosen entry of the language dialog, or nothing when the user
  // cancels. Modal.
  virtual std::optional<size_t> ChooseLanguage(const LanguageDialog& dialog) = 0;

  // The setup's icon in the notification area. `onClick` runs (while
  // messages are processed) when the user clicks or double-clicks it.
  virtual void ShowTrayIcon(const std::string& tooltip, std::function<void()> onClick) = 0;
  virtual void HideTrayIcon() = 0;
  // A balloon at the tray icon, which must be visible.
  virtual void ShowBalloon(const Balloon& balloon) = 0;

  // The taskbar button of a window: whether the system offers progress and
  // overlays on it (Windows 7 and later), its progress state, and the
  // overlay icon that marks a wizard living in the tray.
  virtual bool TaskbarAvailable() = 0;
  virtual void SetTaskbarState(WindowHandle window, TaskbarState state) = 0;
  virtual void SetTaskbarOverlay(WindowHandle window, bool on, const std::string& description) = 0;

  // Hides a window; brings one back to the top, restored and in front.
  virtual void HideWindow(WindowHandle window) = 0;
  virtual void RestoreWindow(WindowHandle window) = 0;

  // A repeating timer whose ticks run while messages are processed, until
  // it is stopped (it may stop itself from its tick).
  virtual TimerId StartTimer(uint32_t milliseconds, std::function<void()> onTick) = 0;
  virtual void StopTimer(TimerId timer) = 0;
};

}  // namespace qm::platform

#endif
