/*
 * Implements NativeContext, the worker-thread view of the engine that native operations use. It
 * reads and writes script variables, drives the progress bar through NATIVE_PROGRESS, records undo
 * entries, and asks the user questions on the main thread. A change runs through
 * AttemptWithMessage, which calls it again and again while it fails, taking each answer from
 * ProcessError. ProcessError answers from NATIVE_ERROR or else from a five-button dialog, whose
 * "to all" buttons write their answer back into NATIVE_ERROR. ShouldCopy decides overwrites the
 * same way with NATIVE_OVERWRITE. BeginProgress must run before Report, which measures the bar
 * from the base it saves.
 */
#include "engines/native_context.h"

#include <array>
#include <cstdlib>

#include "dialogs/dialog_run_state.h"
#include "dialogs/host_state.h"
#include "dialogs/taskbar.h"
#include "localization/engine_messages.h"
#include "script/bitness.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/progress.h"
#include "script/worker_thread.h"
#include "text/text.h"

namespace qm {
namespace {

// Tag under which the progress variables NATIVE_PROGRESS and NATIVE_PROGRESS_BACKUP are set.
constexpr std::string_view kProgressTag = "Native Engine";
// Pause before a retry, taken only when NATIVE_ERROR already said RETRY before the failure was
// processed.
constexpr uint32_t kAutomaticRetryMs = 1000;

// Message line numbers of the engine's texts the questions use.
enum : int {
  // Indexes passed to engine.messages.Get: ProcessError uses the first two, ShouldCopy and
  // FileFacts the rest.
  kMsgError = 43,
  kMsgTryAgain = 116,
  kMsgOldFileDate = 118,
  kMsgOldFileVersion = 119,
  kMsgNewFileDate = 120,
  kMsgNewFileVersion = 121,
  kMsgOverwrite = 122,
  kMsgOverwriteQuestion = 123,
  kMsgUnknownDate = 124,
  kMsgNoVersion = 125,
};

// The five answers of both questions, in their buttons' order.
enum Button : size_t { kYes, kNo, kCancel, kYesToAll, kNoToAll };
// Indexes match the Button enum, so the index Ask returns can be switched on directly.
const std::vector<std::string> kButtons = {"&Yes", "&No", "Cancel", "Yes to &All", "N&o to All"};

using FileVersion = std::array<uint32_t, 4>;

// Splits the two 32-bit halves of the version into four 16-bit parts, high word first; e.g.
// fileVersionMs 0x00020005 and fileVersionLs 0x00010000 give 2.5.1.0.
std::optional<FileVersion> VersionOf(platform::FileSystem& files, const std::string& path) {
  auto info = files.VersionInfo(path);
  if (!info) return std::nullopt;
  FileVersion v = {info->fileVersionMs >> 16, info->fileVersionMs & 0xFFFF,
                   info->fileVersionLs >> 16, info->fileVersionLs & 0xFFFF};
  // An all-zero version counts as none, so ShouldCopy falls back to dates and FileFacts shows the
  // no-version text.
  if (v == FileVersion{}) return std::nullopt;
  return v;
}

}  // namespace

// platformWord_ starts as the run's choice and can be switched per operation or undo entry with
// SetPlatformWord.
NativeContext::NativeContext(Engine& e, NativeState& s, WorkerThread& worker, ReplayMode m)
    : engine(e), state(s), mode(m), worker_(worker), platformWord_(e.run.choices.platformWord) {
  // Read once here: logging stays on for any value of NATIVE_LOGGING that does not equal FALSE
  // under SameText, and later changes to the variable do not reach this context.
  logging_ = !SameText(VariableOf("NATIVE_LOGGING"), "FALSE", e.Codes());
}

platform::FileSystem& NativeContext::Files() { return engine.FileSystem(); }
platform::Registry& NativeContext::Registry() { return engine.Machine().Registry(); }

void NativeContext::SetPlatformWord(const std::string& word) { platformWord_ = word; }

// On 32-bit Windows this is false whatever the word says; on 64-bit Windows it is false only for
// the Win32 word.
bool NativeContext::SixtyFourBit() const {
  return platformWord_ != kPlatformWin32 && engine.Machine().SystemInfo().Is64BitWindows();
}

platform::RegistryView NativeContext::View() const {
  // On 32-bit Windows only the default view is used; otherwise the view follows SixtyFourBit,
  // 64-bit or 32-bit.
  if (!engine.Machine().SystemInfo().Is64BitWindows()) return platform::RegistryView::kDefault;
  return SixtyFourBit() ? platform::RegistryView::k64 : platform::RegistryView::k32;
}

std::string NativeContext::VariableOf(std::string_view name) const {
  return engine.variables.GetVariable(name);
}

void NativeContext::SetVariable(std::string_view name, std::string_view value,
                                std::string_view tag) {
  // Defines the variable first when missing, so AssignVariable always finds it; the tag records
  // who set the value.
  if (!engine.variables.Exists(name)) engine.variables.DefineVariable(name, "", std::string(tag));
  engine.variables.AssignVariable(name, value, std::string(tag));
}

// Marks the whole run as cancelled through ZELK_IsCancelled; ProcessError and ShouldCopy call this
// on every abort.
void NativeContext::Cancel(std::string_view tag) { SetVariable("ZELK_IsCancelled", "TRUE", tag); }

bool NativeContext::TerminateRequested() const { return worker_.TerminateRequested(); }

void NativeContext::Trace(std::string_view text) { engine.Trace(text); }

// ---- progress -----------------------------------------------------------

void NativeContext::BeginProgress(uint64_t total) {
  total_ = total;
  // base_ keeps where NATIVE_PROGRESS stood, so this run's bar starts at zero while the variable
  // goes on counting across runs; a value that does not parse counts as 0.
  base_ = ParseInteger(VariableOf("NATIVE_PROGRESS")).value_or(0);
}

bool NativeContext::Report(const std::string& text, uint64_t weight) {
  // The running count lives in a variable rather than a field, so SaveProgress and RestoreProgress
  // can rewind it.
  const int64_t progress =
      ParseInteger(VariableOf("NATIVE_PROGRESS")).value_or(0) + static_cast<int64_t>(weight);
  SetVariable("NATIVE_PROGRESS", std::to_string(progress), kProgressTag);
  const int64_t total = static_cast<int64_t>(total_);
  // Position is measured from base_ and clamped to the run's total; e.g. base 500, total 1000 and
  // the variable now at 1700 give 1200, clamped to 1000.
  int64_t position = std::clamp<int64_t>(progress - base_, 0, total);
  // A rollback drains the bar: with total 1000 and 300 done it shows 700.
  if (mode == ReplayMode::kRollback) position = total - position;
  // Empty text is sent as the $IGNORE$ marker rather than as an empty string.
  ReportProgress(engine, text.empty() ? "$IGNORE$" : text, 0, total, position);
  return !TerminateRequested();
}

bool NativeContext::AddBytes(uint64_t bytes) { return Report("", bytes); }

void NativeContext::SaveProgress() {
  SetVariable("NATIVE_PROGRESS_BACKUP", VariableOf("NATIVE_PROGRESS"), kProgressTag);
}

// Rewinds the count to the backup, taking back weight that a failed copy had already reported.
void NativeContext::RestoreProgress() {
  SetVariable("NATIVE_PROGRESS", VariableOf("NATIVE_PROGRESS_BACKUP"), kProgressTag);
}

// ---- undo log -------------------------------------------------------------

const UndoPartner& NativeContext::PartnerOf(NativeChange change) const {
  return engine.commands.Undo(change);
}

void NativeContext::LogUndo(NativeChange change, StringList data, uint64_t weight) {
  // With logging off nothing is recorded, so replay has nothing to undo for these changes.
  if (!logging_) return;
  // Each entry stores the inverse operation's name, the data, the weight and the current platform
  // word, so replay can restore the same 64-bit mode.
  state.undo.Record({std::string(PartnerOf(change).inverse), std::move(data), weight,
                     platformWord_});
}

// ---- questions -----------------------------------------------------------

size_t NativeContext::Ask(platform::Choice choice, size_t fallback) {
  // Keeps the fallback unless the lambda runs and assigns the chosen index.
  size_t answer = fallback;
  const bool error = choice.icon == platform::kMbIconError;
  // On the main thread: the owner is the open modeless dialog or else the host's taskbar window,
  // and the taskbar asks for attention (as an error for the error icon) only while the question is
  // up.
  const std::function<void()> ask = [&] {
    choice.owner = engine.dialogRun.modelessWindow ? engine.dialogRun.modelessWindow
                                             : engine.host.taskbarWindow;
    SetTaskbarAttention(engine, true, error);
    answer = engine.Machine().Questions().Choose(choice);
    SetTaskbarAttention(engine, false, false);
  };
  worker_.CallOnMainThread(ask);
  return answer;
}

FailureAnswer NativeContext::ProcessError(const std::string& message) {
  Trace("        <NATIVE ERROR>");
  Trace("          < " + message + " >");
  Trace("        </NATIVE ERROR>");
  const std::string setting = VariableOf("NATIVE_ERROR");
  const CodePage& cp = engine.Codes();
  // A stored answer in NATIVE_ERROR decides without asking; ABORT also sets the cancel flag.
  if (SameText(setting, "RETRY", cp)) return FailureAnswer::kRetry;
  if (SameText(setting, "IGNORE", cp)) return FailureAnswer::kIgnore;
  if (SameText(setting, "ABORT", cp)) {
    Cancel("Native Error Processor");
    return FailureAnswer::kAbort;
  }
  // In silent mode with no stored answer every failure is ignored.
  if (engine.startup.SilentMode) return FailureAnswer::kIgnore;
  platform::Choice choice;
  choice.caption = engine.messages.Get(kMsgError);
  choice.text = message + "\r\r" + engine.messages.Get(kMsgTryAgain);
  choice.icon = platform::kMbIconError;
  choice.buttons = kButtons;
  choice.defaultButton = kYes;
  choice.cancelButton = kCancel;
  // Cancel is both the fallback and the cancel button, so closing the question, or failing to show
  // it, lands in default and aborts.
  switch (Ask(choice, kCancel)) {
    // Yes to All stores RETRY, so later failures retry without asking and AskAboutFailure adds its
    // pause to them.
    case kYesToAll:
      SetVariable("NATIVE_ERROR", "RETRY", "Native Error Processor");
      [[fallthrough]];
    case kYes:
      return FailureAnswer::kRetry;
    // No to All stores IGNORE, so later failures are skipped without asking.
    case kNoToAll:
      SetVariable("NATIVE_ERROR", "IGNORE", "Native Error Processor");
      [[fallthrough]];
    case kNo:
      return FailureAnswer::kIgnore;
    default:
      Cancel("Native Error Processor");
      return FailureAnswer::kAbort;
  }
}

ChangeResult NativeContext::Attempt(const std::string& object,
                                    const std::function<platform::Outcome()>& change) {
  // Turns a failed Outcome into the system's text for its error code, two CRs and the object name;
  // a successful one into no message.
  return AttemptWithMessage([&]() -> std::optional<std::string> {
    const platform::Outcome outcome = change();
    if (outcome) return std::nullopt;
    return engine.Machine().SystemInfo().ErrorText(outcome.Error()) + "\r\r" + object;
  });
}

ChangeResult NativeContext::AttemptWithMessage(
    const std::function<std::optional<std::string>()>& change) {
  // Loops until the change succeeds or the answer is ignore or abort; each retry runs the change
  // again from the start.
  for (;;) {
    const std::optional<std::string> failure = change();
    if (!failure) return ChangeResult::kMade;
    // A terminate request ends the loop before any question is asked.
    if (TerminateRequested()) return ChangeResult::kAborted;
    switch (AskAboutFailure(*failure)) {
      case FailureAnswer::kIgnore:
        return ChangeResult::kIgnored;
      case FailureAnswer::kAbort:
        return ChangeResult::kAborted;
      case FailureAnswer::kRetry:
        // A terminate request that arrived while the question was open ends the loop instead of
        // retrying.
        if (TerminateRequested()) return ChangeResult::kAborted;
        break;
    }
  }
}

FailureAnswer NativeContext::AskAboutFailure(const std::string& message) {
  // Read before ProcessError, because a Yes to All inside it stores RETRY; only a retry that was
  // already automatic waits, not the one the user just chose.
  const bool automatic = SameText(VariableOf("NATIVE_ERROR"), "RETRY", engine.Codes());
  const FailureAnswer answer = ProcessError(message);
  // A retry nobody asked for waits a moment for what holds the file or key
  // to let go.
  if (answer == FailureAnswer::kRetry && automatic) {
    engine.Machine().Clock().Sleep(kAutomaticRetryMs);
  }
  return answer;
}

std::string NativeContext::FileFacts(const std::string& path) {
  // Returns version and date joined by one newline; ShouldCopy splits the two parts at the first
  // newline.
  std::string version = engine.messages.Get(kMsgNoVersion);
  if (auto v = VersionOf(Files(), path)) {
    version = std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." +
              std::to_string((*v)[2]) + "." + std::to_string((*v)[3]);
  }
  std::string date = engine.messages.Get(kMsgUnknownDate);
  // A file that cannot be read, or a write time of 0, keeps the unknown-date text.
  if (auto stat = Files().Stat(path); stat && stat->lastWriteTime != 0) {
    platform::Clock& clock = engine.Machine().Clock();
    const platform::LocalTime local = clock.LocalTimeOf(stat->lastWriteTime);
    date = clock.FormatShortDate(local) + " " + clock.FormatLongTime(local);
  }
  return version + "\n" + date;
}

OverwriteAnswer NativeContext::ShouldCopy(const std::string& source, const std::string& target) {
  platform::FileSystem& files = Files();
  // Nothing to replace: copy without consulting any setting.
  if (!platform::FileExists(files, target)) return OverwriteAnswer::kCopy;
  const CodePage& cp = engine.Codes();
  const std::string overwrite = VariableOf("NATIVE_OVERWRITE");
  const bool older = SameText(VariableOf("NATIVE_OVERWRITE_OLDER"), "TRUE", cp);
  // NEVER skips every existing target, whatever the versions.
  if (SameText(overwrite, "NEVER", cp)) return OverwriteAnswer::kSkip;
  const bool always = SameText(overwrite, "ALWAYS", cp);
  // ALWAYS together with NATIVE_OVERWRITE_OLDER TRUE copies whatever the versions or dates.
  if (always && older) return OverwriteAnswer::kCopy;

  const auto oldVersion = VersionOf(files, target);
  const auto newVersion = VersionOf(files, source);
  bool newer = false;
  if (oldVersion && newVersion) {
    newer = *newVersion > *oldVersion;
  } else if (!oldVersion) {
    auto oldStat = files.Stat(target);
    auto newStat = files.Stat(source);
    newer = oldStat && newStat && newStat->lastWriteTime > oldStat->lastWriteTime;
  }
  if (always && newer) return OverwriteAnswer::kCopy;
  // Skips silently when the source is not newer and NATIVE_OVERWRITE_OLDER is not TRUE; the
  // question appears for a newer file unless ALWAYS, and for any file when NATIVE_OVERWRITE_OLDER
  // is TRUE.
  if (!newer && !older) return OverwriteAnswer::kSkip;

  const std::string oldFacts = FileFacts(target);
  const std::string newFacts = FileFacts(source);
  const size_t oldBreak = oldFacts.find('\n');
  const size_t newBreak = newFacts.find('\n');
  const EngineMessages& m = engine.messages;
  platform::Choice choice;
  choice.caption = m.Get(kMsgOverwrite);
  choice.text = target + "\r\r" + m.Get(kMsgOldFileVersion) + oldFacts.substr(0, oldBreak) +
                "\r" + m.Get(kMsgOldFileDate) + oldFacts.substr(oldBreak + 1) + "\r\r" +
                m.Get(kMsgNewFileVersion) + newFacts.substr(0, newBreak) + "\r" +
                m.Get(kMsgNewFileDate) + newFacts.substr(newBreak + 1) + "\r\r" +
                m.Get(kMsgOverwriteQuestion);
  choice.icon = platform::kMbIconQuestion;
  choice.buttons = kButtons;
  choice.defaultButton = kYes;
  choice.cancelButton = kCancel;
  switch (Ask(choice, kCancel)) {
    // Yes to All stores ALWAYS: later newer files then copy without asking, and with
    // NATIVE_OVERWRITE_OLDER TRUE every file does.
    case kYesToAll:
      SetVariable("NATIVE_OVERWRITE", "ALWAYS", "Native Overwrite Processor");
      [[fallthrough]];
    case kYes:
      return OverwriteAnswer::kCopy;
    // No to All stores NEVER, so every later existing target is skipped.
    case kNoToAll:
      SetVariable("NATIVE_OVERWRITE", "NEVER", "Native Overwrite Processor");
      [[fallthrough]];
    case kNo:
      return OverwriteAnswer::kSkip;
    default:
      // Cancel, a closed question or an unknown index sets the cancel flag and aborts.
      Cancel("Native Overwrite Processor");
      return OverwriteAnswer::kAbort;
  }
}

}  // namespace qm
