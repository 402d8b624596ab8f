/*
 * Gives the sandbox a user interface with no screen. Each question (message box, choice, folder
 * picker, popup menu, language list) first works out its default. It then takes an answer from the
 * dialogs' pending question answer, the answers file, or both. Most questions keep the answer only
 * when it names an offered option, and each journals the offer, the answer and whether the answers
 * or the default decided. Sounds, programs, tray, taskbar and window calls only journal. The
 * message loop either takes one action of the answers file or waits on a condition variable that
 * WakeUp signals, and then runs the timers whose tick count has come.
 */
#include "sandbox/sandbox_user_interface.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "text/string_list.h"
#include "text/text.h"

namespace qm::platform::sandbox {

namespace {

// Pairs a button id with the name used both in the journal and in answers; ButtonName and
// ParseButton walk kButtons in order, so the first entry with a matching id or name wins.
struct Button {
  int id;
  const char* name;
};

constexpr Button kButtons[] = {{kIdOk, "OK"},       {kIdCancel, "Cancel"}, {kIdAbort, "Abort"},
                               {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}, {kIdYes, "Yes"},
                               {kIdNo, "No"},       {10, "TryAgain"},      {11, "Continue"}};

const char* ButtonName(int id) {
  for (const auto& b : kButtons) {
    if (b.id == id) return b.name;
  }
  // An id outside kButtons is journaled as "?".
  return "?";
}

// The buttons of a message box style, left to right.
std::vector<int> ButtonsOf(uint32_t style) {
  // The low four bits of the style pick the button set; any value not listed, kMbOk included,
  // gives the single OK button.
  switch (style & 0xF) {
    case kMbOkCancel:
      return {kIdOk, kIdCancel};
    case kMbAbortRetryIgnore:
      return {kIdAbort, kIdRetry, kIdIgnore};
    case kMbYesNoCancel:
      return {kIdYes, kIdNo, kIdCancel};
    case kMbYesNo:
      return {kIdYes, kIdNo};
    case kMbRetryCancel:
      return {kIdRetry, kIdCancel};
    // Per kButtons, ids 10 and 11 are TryAgain and Continue, so this set reads Cancel, TryAgain,
    // Continue.
    case 6:
      return {kIdCancel, 10, 11};
    default:
      return {kIdOk};
  }
}

// Menu captions joined for the journal, separators left out.
std::string JoinItemCaptions(const std::vector<std::string>& captions) {
  std::string text;
  for (const std::string& caption : captions) {
    // "-" marks a separator; for example {"Open", "-", "Exit"} joins to "Open|Exit".
    if (caption == "-") continue;
    text += (text.empty() ? "" : "|") + caption;
  }
  return text;
}

const char* IconName(uint32_t style) {
  // Bits 4 to 7 of the style choose the icon; nullptr means no icon field is journaled at all.
  switch (style & 0xF0) {
    case kMbIconError:
      return "error";
    case kMbIconQuestion:
      return "question";
    case kMbIconWarning:
      return "warning";
    case kMbIconInformation:
      return "information";
    default:
      return nullptr;
  }
}

// Button names are tried first, compared in ASCII without case, then a plain integer taken as a
// button id; the caller still checks that the id is one of the box's buttons.
std::optional<int> ParseButton(const std::string& answer) {
  for (const auto& b : kButtons) {
    if (SameAscii(answer, b.name)) return b.id;
  }
  if (auto n = ParseInteger(answer)) return static_cast<int>(*n);
  return std::nullopt;
}

// Startup forms that show nothing: each call journals what the forms would do, so the journal
// records the startup sequence in order.
class JournaledStartupForms : public StartupForms {
 public:
  JournaledStartupForms(Journal& journal, bool glowing) : journal_(journal), glowing_(glowing) {}
  void Show(const std::string& splashBitmapPath) override {
    journal_.Record("StartupForms.Show", {{"splash", splashBitmapPath}});
  }
  void SetRange(int minimum, int maximum, int position) override {
    // Advance counts on from the position SetRange gave, so a range with position 3 makes the next
    // Advance journal 4.
    position_ = position;
    journal_.Record("StartupForms.Range", {{"min", std::to_string(minimum)},
                                           {"max", std::to_string(maximum)},
                                           {"position", std::to_string(position)}});
  }
  void Advance() override {
    journal_.Record("StartupForms.Advance", {{"position", std::to_string(++position_)}});
  }
  void ReloadPicture(const std::string& pngPath) override {
    // Only the glowing variant has a picture to reload; for the plain one the call leaves no
    // trace.
    if (glowing_) journal_.Record("StartupForms.Picture", {{"png", pngPath}});
  }
  // There is no window; with handle 0 every taskbar call of SandboxUserInterface returns at once,
  // so nothing sent to this window is journaled.
  WindowHandle ProgressWindow() override { return 0; }
  void Close() override {
    // Close may be called more than once; only the first call is journaled.
    if (closed_) return;
    closed_ = true;
    journal_.Record("StartupForms.Close");
  }

 private:
  Journal& journal_;
  const bool glowing_;
  int position_ = 0;
  bool closed_ = false;
};

// Any state not listed here is journaled as "normal".
const char* TaskbarStateName(TaskbarState state) {
  switch (state) {
    case TaskbarState::kIndeterminate:
      return "indeterminate";
    case TaskbarState::kError:
      return "error";
    case TaskbarState::kPaused:
      return "paused";
    default:
      return "normal";
  }
}

const char* BalloonIconName(BalloonIcon icon) {
  switch (icon) {
    case BalloonIcon::kInfo:
      return "info";
    case BalloonIcon::kWarning:
      return "warning";
    case BalloonIcon::kError:
      return "error";
    default:
      return "none";
  }
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

}  // namespace

// No fonts here: the measures follow the height as a proportional face of
// the usual sizes gives them (MS Sans Serif of height -11: 6 and 13 pixels),
// so that layout decisions are stable across machines.
FontMetrics SandboxUserInterface::MeasureFont(const std::string&, int height, bool bold) {
  // A negative height is taken as the pixel size; a positive one is scaled by 3/4 first. Worked:
  // -11 gives size 11, width (55+5)/10 = 6 and height (66+2)/5 = 13; height 16 gives size 12,
  // width 6 and height 14; bold widens by one pixel and leaves the height alone.
  const int size = height < 0 ? -height : height * 3 / 4;
  return {(size * 5 + 5) / 10 + (bold ? 1 : 0), (size * 6 + 2) / 5};
}

int SandboxUserInterface::MessageBox(WindowHandle, const std::string& text,
                                     const std::string& caption, uint32_t style) {
  // The default comes from bits 8 to 11 of the style, counted from the left; an index past the
  // last button falls back to the first, so a default of 2 on a Yes/No box gives Yes.
  std::vector<int> buttons = ButtonsOf(style);
  size_t defaultIndex = (style >> 8) & 0xF;
  int result = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
  std::string buttonList;
  for (int b : buttons) buttonList += std::string(buttonList.empty() ? "" : ",") + ButtonName(b);
  JournalFields fields = {{"caption", caption}, {"text", text}, {"buttons", buttonList}};
  if (const char* icon = IconName(style)) fields.emplace_back("icon", icon);
  fields.emplace_back("default", ButtonName(result));
  std::string source = "default";
  // The pending answer of the dialogs is tried before the answers file entry keyed by the box's
  // caption and text.
  std::optional<std::string> answer = dialogs_.TakeQuestionAnswer();
  if (!answer) answer = answers_.Take("MessageBox", {caption, text});
  if (answer) {
    auto id = ParseButton(*answer);
    // An answer that parses but names a button the box lacks, such as "Retry" on a Yes/No box,
    // leaves the default in place.
    if (id && std::find(buttons.begin(), buttons.end(), *id) != buttons.end()) {
      result = *id;
      source = "answers";
    } else {
      // A button the box does not have cannot be pressed.
      fields.emplace_back("ignored", *answer);
    }
  }
  // The entry carries both the default and the final answer, so a reader sees what an unanswered
  // run would have chosen.
  fields.emplace_back("answer", ButtonName(result));
  fields.emplace_back("from", source);
  journal_.Record("MessageBox", fields);
  return result;
}

namespace {

// A button caption as an answer names it: without the access key mark.
std::string PlainCaption(const std::string& caption) {
  std::string plain;
  for (char c : caption) {
    if (c != '&') plain += c;
  }
  return plain;
}

}  // namespace

size_t SandboxUserInterface::Choose(const Choice& choice) {
  std::string buttonList;
  for (const std::string& button : choice.buttons) {
    buttonList += (buttonList.empty() ? "" : ",") + PlainCaption(button);
  }
  // An out-of-range defaultButton falls back to the first button.
  size_t result = choice.defaultButton < choice.buttons.size() ? choice.defaultButton : 0;
  JournalFields fields = {
      {"caption", choice.caption}, {"text", choice.text}, {"buttons", buttonList}};
  if (const char* icon = IconName(choice.icon)) fields.emplace_back("icon", icon);
  // Captions are journaled without '&', the form in which answers name them.
  fields.emplace_back("default", PlainCaption(choice.buttons.at(result)));
  std::string source = "default";
  std::optional<std::string> answer = dialogs_.TakeQuestionAnswer();
  // Choices share the "MessageBox" key of the answers file, so one entry serves either kind of
  // question with the same caption and text.
  if (!answer) answer = answers_.Take("MessageBox", {choice.caption, choice.text});
  if (answer) {
    auto found = std::find_if(choice.buttons.begin(), choice.buttons.end(),
                              [&](const std::string& button) {
                                // The answer is trimmed and compared in ASCII without case, so "
                                // yes to all " picks "&Yes to All"; when two captions coincide the
                                // first wins.
                                return SameAscii(PlainCaption(button), Trim(*answer));
                              });
    if (found != choice.buttons.end()) {
      result = static_cast<size_t>(found - choice.buttons.begin());
      source = "answers";
    } else {
      // A button the question does not have cannot be pressed.
      fields.emplace_back("ignored", *answer);
    }
  }
  fields.emplace_back("answer", PlainCaption(choice.buttons.at(result)));
  fields.emplace_back("from", source);
  journal_.Record("MessageBox", fields);
  return result;
}

void SandboxUserInterface::ShowUsage(const std::string&, const std::string& text) {
  // Converted from the journal's code page to UTF-8, with each CR LF turned into a single LF
  // before writing.
  const std::string utf8 = ReplaceAll(journal_.Cp().ToUtf8(text), "\r\n", "\n");
  // Flushed at once so the text reaches standard output before the call returns.
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

std::optional<std::string> SandboxUserInterface::BrowseForFolder(WindowHandle,
                                                                 const std::string& title,
                                                                 const std::string& initialFolder) {
  // Without an answer the picker returns the initial folder unchanged, as if accepted.
  std::optional<std::string> result = initialFolder;
  std::string source = "default";
  std::optional<std::string> answer = dialogs_.TakeQuestionAnswer();
  if (!answer) answer = answers_.Take("BrowseForFolder", {title});
  if (answer) {
    source = "answers";
    // kCancelAnswer in any ASCII case cancels; any other answer is returned as the chosen folder
    // without being checked.
    result = SameAscii(*answer, kCancelAnswer) ? std::nullopt : std::optional(*answer);
  }
  journal_.Record("BrowseForFolder", {{"title", title},
                                      {"initial", initialFolder},
                                      {"answer", result ? *result : kCancelAnswer},
                                      {"from", source}});
  return result;
}

std::unique_ptr<DialogWindow> SandboxUserInterface::CreateDialogWindow(DialogForm& form,
                                                                       DialogEvents& events) {
  // The dialogs object, built with the same answers, journal and clock, owns the window logic;
  // this class only forwards to it.
  return dialogs_.Create(form, events);
}

std::optional<size_t> SandboxUserInterface::PopupMenu(WindowHandle, const std::vector<MenuItem>& items,
                                                      int, int) {
  // Only visible items are journaled; separators among them are then dropped by JoinItemCaptions.
  std::vector<std::string> shown;
  for (const MenuItem& item : items) {
    if (item.visible) shown.push_back(item.caption);
  }
  std::optional<size_t> result;
  JournalFields fields = {{"items", JoinItemCaptions(shown)}};
  std::string source = "default";
  // Menus consult only the pending dialog answer, never the answers file; without one the result
  // stays empty and the menu counts as dismissed.
  if (std::optional<std::string> answer = dialogs_.TakeQuestionAnswer()) {
    for (size_t i = 0; i < items.size() && !result; ++i) {
      // An item matches by its name or by its caption with '&' removed, compared with the answers'
      // code page; the loop stops at the first visible non-separator match, so a hidden item of
      // the same name is passed over.
      const bool named = SameText(*answer, items[i].name, answers_.Codes()) ||
                         SameText(*answer, ReplaceAll(items[i].caption, "&", ""), answers_.Codes());
      if (named && items[i].visible && items[i].caption != "-") result = i;
    }
    if (result) {
      source = "answers";
    } else {
      fields.emplace_back("ignored", *answer);
    }
  }
  // The returned index counts all items, hidden ones included, so it indexes the caller's vector
  // directly.
  fields.emplace_back("answer", result ? items[*result].caption : kCancelAnswer);
  fields.emplace_back("from", source);
  journal_.Record("PopupMenu", fields);
  return result;
}

bool SandboxUserInterface::PlaySound(const std::string& path) {
  // Journaling alone; returning true lets the caller go on as if the sound had played.
  journal_.Record("Sound.Play", {{"path", path}});
  return true;
}

bool SandboxUserInterface::StartProgram(const std::string& commandLine) {
  // Nothing is started; true reports success so the caller takes its normal path.
  journal_.Record("Program.Start", {{"command", commandLine}});
  return true;
}

bool SandboxUserInterface::OpenWithShell(const std::string& target) {
  journal_.Record("Shell.Open", {{"target", target}});
  return true;
}

std::unique_ptr<StartupForms> SandboxUserInterface::CreateStartupForms(const std::string& caption,
                                                                       const std::string& text,
                                                                       const StartupLook& look) {
  // The glowing variant is journaled with a built-in picture, the plain one with an icon; the
  // returned forms keep the variant for ReloadPicture.
  journal_.Record("StartupForms.Create", {{"caption", caption},
                                          {"text", text},
                                          {"variant", look.glowing ? "glowing" : "plain"},
                                          {"picture", look.glowing ? "built-in" : "icon"},
                                          {"alpha", std::to_string(look.alpha)}});
  return std::make_unique<JournaledStartupForms>(journal_, look.glowing);
}

void SandboxUserInterface::ProcessMessages(bool wait) {
  // An action of the answers file is the message a wait receives.
  if (!wait || !dialogs_.Act()) {
    // With wait set, an action of the answers file taken by dialogs_.Act() replaces the wait and
    // leaves any pending wake-up for the next call; otherwise the pending flag is cleared, after a
    // wait of at most kIdleWaitMs when wait is set, or at once when it is not.
    std::unique_lock lock(wakeMutex_);
    if (wait) {
      // The predicate returns at once when WakeUp ran before the wait began, so an early wake-up
      // is not lost.
      wakeSignal_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                           [this] { return wakePending_; });
    }
    wakePending_ = false;
  }
  // Timers run after the lock is released, whatever ended the wait.
  RunDueTimers();
}

void SandboxUserInterface::WakeUp() {
  {
    std::lock_guard lock(wakeMutex_);
    // Setting the flag under the mutex orders it with the waiter's predicate check; the
    // notification follows once the lock is released.
    wakePending_ = true;
  }
  wakeSignal_.notify_all();
}

// Outside the wake-up lock: a tick may wake the main thread itself.
void SandboxUserInterface::RunDueTimers() {
  // One tick count serves the whole pass: every due test and every new due time use it.
  const uint32_t now = clock_.TickCount();
  std::vector<TimerId> due;
  // With now 5 and due 0xFFFFFFFE, now - due is 7, so the timer is due across the wrap; a due time
  // 3 ticks ahead gives -3 and waits.
  for (const Timer& timer : timers_) {
    // Tick counts wrap; the difference does not.
    if (static_cast<int32_t>(now - timer.due) >= 0) due.push_back(timer.id);
  }
  // A tick may start or stop timers, its own included.
  for (TimerId id : due) {
    // Each id is looked up again because an earlier tick may have added or erased timers, moving
    // entries; a timer stopped meanwhile is skipped.
    auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers_.end()) continue;
    // The next due time counts from now, not from the missed one, so a late pass fires each timer
    // once instead of catching up.
    it->due = now + it->interval;
    // The callback is copied before it runs because a tick that stops its own timer destroys the
    // stored function.
    std::function<void()> tick = it->onTick;
    tick();
  }
}

std::optional<size_t> SandboxUserInterface::ChooseLanguage(const LanguageDialog& dialog) {
  std::optional<size_t> result;
  // A selected index outside the list means no default: the journal shows an empty default and,
  // without an answer, kCancelAnswer.
  if (dialog.selected < dialog.languages.size()) result = dialog.selected;
  JournalFields fields = {{"caption", dialog.caption},
                          {"languages", JoinNames(dialog.languages)},
                          {"default", result ? dialog.languages[*result] : ""}};
  std::string source = "default";
  // The language dialog reads only the answers file, keyed by caption and prompt, not the pending
  // dialog answer.
  if (auto answer = answers_.Take("SelectLanguage", {dialog.caption, dialog.prompt})) {
    const int chosen = IndexOfText(dialog.languages, *answer, answers_.Codes());
    // The cancel answer is tested first and empties the result; otherwise IndexOfText, using the
    // answers' code page, gives a negative index for a name not in the list.
    if (SameAscii(*answer, kCancelAnswer)) {
      result.reset();
      source = "answers";
    } else if (chosen >= 0) {
      result = static_cast<size_t>(chosen);
      source = "answers";
    } else {
      // A language the dialog does not offer cannot be chosen.
      fields.emplace_back("ignored", *answer);
    }
  }
  fields.emplace_back("answer", result ? dialog.languages[*result] : kCancelAnswer);
  fields.emplace_back("from", source);
  journal_.Record("SelectLanguage", fields);
  return result;
}

// Nobody clicks on a sandbox's tray icon.
void SandboxUserInterface::ShowTrayIcon(const std::string& tooltip, std::function<void()>) {
  // The click handler is dropped, so no callback ever runs.
  journal_.Record("Tray.Show", {{"tooltip", tooltip}});
}

void SandboxUserInterface::HideTrayIcon() {
  journal_.Record("Tray.Hide");
}

void SandboxUserInterface::ShowBalloon(const Balloon& balloon) {
  // Seconds are truncated: a balloon of 2500 ms is journaled as 2.
  journal_.Record("Tray.Balloon", {{"title", balloon.title},
                                   {"text", balloon.text},
                                   {"icon", BalloonIconName(balloon.icon)},
                                   {"seconds", std::to_string(balloon.milliseconds / 1000)},
                                   {"via", balloon.legacy ? "legacy" : "tray"}});
}

// Without a window there is no taskbar button, as on Windows.
void SandboxUserInterface::SetTaskbarState(WindowHandle window, TaskbarState state) {
  if (window == 0) return;
  // The button shows a state once; the same state again changes nothing.
  std::string& shown = taskbarShown_[window].first;
  // Each window starts with an empty state text, so its first state is always journaled; repeating
  // a state journals nothing.
  if (shown == TaskbarStateName(state)) return;
  shown = TaskbarStateName(state);
  journal_.Record("Taskbar.State",
                  {{"window", std::to_string(window)}, {"state", TaskbarStateName(state)}});
}

void SandboxUserInterface::SetTaskbarProgress(WindowHandle window, uint64_t completed,
                                              uint64_t total) {
  if (window == 0) return;
  // Progress is compared as "completed/total" text, for example "3/10", so only a changed pair is
  // journaled.
  std::string& shown = taskbarShown_[window].second;
  const std::string value = std::to_string(completed) + "/" + std::to_string(total);
  if (shown == value) return;
  shown = value;
  journal_.Record("Taskbar.Progress", {{"window", std::to_string(window)},
                                       {"completed", std::to_string(completed)},
                                       {"total", std::to_string(total)}});
}

void SandboxUserInterface::SetTaskbarOverlay(WindowHandle window, bool on,
                                             const std::string& description) {
  // Overlays are journaled on every call, unlike state and progress.
  if (window == 0) return;
  journal_.Record("Taskbar.Overlay", {{"window", std::to_string(window)},
                                      {"overlay", on ? "on" : "off"},
                                      {"description", description}});
}

void SandboxUserInterface::HideWindow(WindowHandle window) {
  journal_.Record("Window.Hide", {{"window", std::to_string(window)}});
}

void SandboxUserInterface::RestoreWindow(WindowHandle window) {
  journal_.Record("Window.Restore", {{"window", std::to_string(window)}});
}

TimerId SandboxUserInterface::StartTimer(uint32_t milliseconds, std::function<void()> onTick) {
  // Ids start at 1 and grow with each timer; the due time wraps with the tick count, as the signed
  // test in RunDueTimers allows.
  const TimerId id = nextTimer_++;
  timers_.push_back({id, milliseconds, clock_.TickCount() + milliseconds, std::move(onTick)});
  return id;
}

void SandboxUserInterface::StopTimer(TimerId timer) {
  // An unknown id erases nothing.
  std::erase_if(timers_, [timer](const Timer& t) { return t.id == timer; });
}

}  // namespace qm::platform::sandbox
