// The sandbox's headless user interface: every question is answered from
// the answers file (or by its documented default) and written to the
// journal with its answer.
#ifndef QUILLMARK_SANDBOX_SANDBOX_USER_INTERFACE_H
#define QUILLMARK_SANDBOX_SANDBOX_USER_INTERFACE_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "sandbox/answers.h"
#include "sandbox/journal.h"
#include "sandbox/sandbox_dialogs.h"
#include "platform/dialog_windows.h"
#include "platform/message_loop.h"
#include "platform/notifications.h"
#include "platform/questions.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// The sandbox's user interface: one object answers every concern, as they
// share the answers file, the journal and the timers of the message loop.
class SandboxUserInterface : public Questions,
                             public DialogWindows,
                             public MessageLoop,
                             public Notifications {
 public:
  // `taskbar`: the profile's Windows has taskbar progress (7 and later);
  // `screenWidth` and `screenHeight` place the dialogs.
  SandboxUserInterface(Answers& answers, Journal& journal, Clock& clock, DisplayTraits display,
                       bool taskbar, int screenWidth, int screenHeight)
      : answers_(answers),
        journal_(journal),
        clock_(clock),
        display_(display),
        taskbar_(taskbar),
        dialogs_(answers, journal, clock, screenWidth, screenHeight) {}

  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 uint32_t style) override;
  std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& title,
                                             const std::string& initialFolder) override;
  std::unique_ptr<DialogWindow> CreateDialogWindow(DialogForm& form,
                                                   DialogEvents& events) override;
  // Answered by the dialog answer whose action opened the menu; without
  // one the menu is dismissed.
  std::optional<size_t> PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items, int x,
                                  int y) override;
  // Journaled; nothing plays or starts.
  bool PlaySound(const std::string& path) override;
  bool StartProgram(const std::string& commandLine) override;
  bool OpenWithShell(const std::string& target) override;
  // Journals what the forms would show: the variant, the picture and the
  // alpha of the progress form.
  std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                   const std::string& text,
                                                   const StartupLook& look) override;
  DisplayTraits Display() override { return display_; }
  FontMetrics MeasureFont(const std::string& face, int height, bool bold) override;
  // The machine's messages are the actions of the answers file on the
  // dialog in front (one per wait: the user acts while the engine waits for
  // them), the wake-ups of worker threads and the timers that are due. A
  // wait without an action ends at a wake-up or after kIdleWaitMs, as a
  // window timer would end it on Windows, so nothing waits forever.
  void ProcessMessages(bool wait) override;
  void WakeUp() override;
  static constexpr uint32_t kIdleWaitMs = 10;

  std::optional<size_t> ChooseLanguage(const LanguageDialog& dialog) override;
  // Answered like a message box: the answer names a button by its caption
  // ("Yes to All"), access key marks and letter case aside.
  size_t Choose(const Choice& choice) override;
  // To standard output, in UTF-8 with the host's line ends: the one thing
  // the sandbox shows outside its journal, since the user asked for it.
  void ShowUsage(const std::string& caption, const std::string& text) override;

  void ShowTrayIcon(const std::string& tooltip, std::function<void()> onClick) override;
  void HideTrayIcon() override;
  void ShowBalloon(const Balloon& balloon) override;

  bool TaskbarAvailable() override { return taskbar_; }
  void SetTaskbarState(WindowHandle window, TaskbarState state) override;
  void SetTaskbarProgress(WindowHandle window, uint64_t completed, uint64_t total) override;
  void SetTaskbarOverlay(WindowHandle window, bool on, const std::string& description) override;

  void HideWindow(WindowHandle window) override;
  void RestoreWindow(WindowHandle window) override;

  TimerId StartTimer(uint32_t milliseconds, std::function<void()> onTick) override;
  void StopTimer(TimerId timer) override;

 private:
  struct Timer {
    TimerId id;
    uint32_t interval;
    uint32_t due;  // tick count
    std::function<void()> onTick;
  };

  void RunDueTimers();

  Answers& answers_;
  Journal& journal_;
  Clock& clock_;
  DisplayTraits display_;
  bool taskbar_;
  // What each taskbar button shows: its state and its progress value.
  std::map<WindowHandle, std::pair<std::string, std::string>> taskbarShown_;
  SandboxDialogs dialogs_;
  std::mutex wakeMutex_;
  std::condition_variable wakeSignal_;
  bool wakePending_ = false;
  std::vector<Timer> timers_;
  TimerId nextTimer_ = 1;
};

// The answer that stands for a cancelled folder picker.
inline constexpr const char* kCancelAnswer = "<cancel>";

}  // namespace qm::platform::sandbox

#endif
