// The wizard dialogs of the sandbox machine. A window is "shown" by writing
// the dialog's state (every control's text, check marks, items, selection,
// enabled and visible flags) to the journal; the user's actions come from the
// answers file, one section per display of a dialog, and each action is
// journaled with what it changed.
#ifndef QUILLMARK_SANDBOX_SANDBOX_DIALOGS_H
#define QUILLMARK_SANDBOX_SANDBOX_DIALOGS_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sandbox/journal.h"
#include "platform/dialog_windows.h"

namespace qm::platform::sandbox {

class Answers;
class SandboxDialogs;

// One entry of a dialog's answers: a control by name (or one of the window
// keys "<wait>", "<close>", "<minimise>") and what the user does with it.
struct DialogAnswer {
  std::string control;
  std::string value;
};

class SandboxDialogWindow : public DialogWindow {
 public:
  SandboxDialogWindow(SandboxDialogs& dialogs, DialogForm& form, DialogEvents& events,
                      WindowHandle handle);
  ~SandboxDialogWindow() override;
  SandboxDialogWindow(const SandboxDialogWindow&) = delete;
  SandboxDialogWindow& operator=(const SandboxDialogWindow&) = delete;

  WindowHandle Handle() override { return handle_; }
  void Show(bool modal) override;
  void Hide() override;
  void Refresh() override;
  void LockUpdates(bool locked) override;
  void Focus(Component& control) override;
  void CentreOnScreen() override;
  void MoveTo(int left, int top) override;
  WindowBounds Bounds() override { return bounds_; }

  bool Visible() const { return visible_; }
  // The user's next action on this window: the next answer, or on a modal
  // dialog without answers left its default button (once per display).
  // False when there is nothing to do now.
  bool Act();

 private:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // The dialog's name: its definition file without ".dfm".
  std::string Name() const;
  void JournalAll();
  void Perform(const DialogAnswer& answer, const char* source);
  // What the answer does to its control; an empty text when done, else why
  // it could not be done.
  std::string Apply(Component& control, const std::string& value);
  Component* DefaultButton();

  SandboxDialogs& dialogs_;
  DialogForm& form_;
  DialogEvents& events_;
  WindowHandle handle_;
  bool visible_ = false;
  bool modal_ = false;
  bool locked_ = false;
  bool defaultClicked_ = false;
  WindowBounds bounds_;
  std::deque<DialogAnswer> answers_;
  uint32_t notBefore_ = 0;  // tick count a "<wait>" answer holds the next one back to
  bool waiting_ = false;
  // What the journal shows of each control (by name) and of the form.
  std::map<std::string, Fields> shown_;
};

// The machine's dialog windows, topmost last, and the answers for them.
class SandboxDialogs {
 public:
  SandboxDialogs(Answers& answers, Journal& journal, Clock& clock, int screenWidth,
                 int screenHeight)
      : answers_(answers),
        journal_(journal),
        clock_(clock),
        screenWidth_(screenWidth),
        screenHeight_(screenHeight) {}

  std::unique_ptr<DialogWindow> Create(DialogForm& form, DialogEvents& events);

  // The user acts once on the topmost visible window; false when there is
  // nothing to do now. Actions do not nest: an action that processes
  // messages meanwhile does not set off the next one.
  bool Act();

  // The answer a dialog's action brought for the question that action asks
  // (the cancel question, the folder picker, the feature menu), once.
  std::optional<std::string> TakeQuestionAnswer();

 private:
  friend class SandboxDialogWindow;

  void Raise(SandboxDialogWindow* window);
  void Forget(SandboxDialogWindow* window);

  Answers& answers_;
  Journal& journal_;
  Clock& clock_;
  int screenWidth_, screenHeight_;
  std::vector<SandboxDialogWindow*> windows_;
  WindowHandle nextHandle_ = 0x10010;
  bool acting_ = false;
  std::optional<std::string> questionAnswer_;
};

}  // namespace qm::platform::sandbox

#endif
