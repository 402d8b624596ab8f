// What an operation of the native engine works with on the worker thread:
// the machine, the undo log, the progress display, and the two questions
// the engine asks the user (what to do about an error, whether to replace
// an existing file). Every change goes through Attempt, which retries,
// ignores or aborts as the error processor answers.
#ifndef QUILLMARK_ENGINES_NATIVE_CONTEXT_H
#define QUILLMARK_ENGINES_NATIVE_CONTEXT_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engines/native_state.h"
#include "platform/platform.h"
#include "script/command_info.h"

namespace qm {

class Engine;
class WorkerThread;

// How a change went in the end.
enum class ChangeResult {
  kMade,
  kIgnored,  // it failed and the error processor answered "ignore"
  kAborted,  // it failed and the answer was to abort, or the run was cancelled
};

enum class OverwriteAnswer { kCopy, kSkip, kAbort };

// The error processor's answer to a failed change.
enum class FailureAnswer { kRetry, kIgnore, kAbort };

// Whether replay undoes a failed installation or removes an installed one.
enum class ReplayMode { kNone, kRollback, kRemoval };

class NativeContext {
 public:
  NativeContext(Engine& engine, NativeState& state, WorkerThread& worker, ReplayMode mode);

  Engine& engine;
  NativeState& state;
  const ReplayMode mode;

  platform::FileSystem& Files();
  platform::Registry& Registry();

  // The 64-bit mode of the operation or undo entry at hand: the registry
  // view and the file-system redirection follow it.
  void SetPlatformWord(const std::string& word);
  const std::string& PlatformWord() const { return platformWord_; }
  platform::RegistryView View() const;
  // Whether file operations see the file system without the 32-bit
  // redirection (the operation's mode is 64-bit on a 64-bit Windows).
  bool SixtyFourBit() const;

  // ---- progress -------------------------------------------------------
  // Starts a progress run of `total` weight; NATIVE_PROGRESS counts on
  // from where it stands.
  void BeginProgress(uint64_t total);
  uint64_t Total() const { return total_; }
  // Adds `weight` to NATIVE_PROGRESS and shows `text` (unless empty) at the
  // new position; a rollback's bar runs backwards. False once the thread
  // is asked to terminate: the operation stops.
  bool Report(const std::string& text, uint64_t weight);
  // A copy's bytes as they are copied, with the same answer.
  bool AddBytes(uint64_t bytes);
  // NATIVE_PROGRESS_BACKUP := NATIVE_PROGRESS, and back after a failed copy.
  void SaveProgress();
  void RestoreProgress();
  bool TerminateRequested() const;
  // Inside a "DELAYEDINSTALL" batch: copies count their bytes.
  bool InBatch() const { return inBatch_; }
  void SetInBatch(bool inBatch) { inBatch_ = inBatch; }

  // ---- undo log ---------------------------------------------------------
  // Whether undo entries are recorded (NATIVE_LOGGING is not "FALSE").
  bool Logging() const { return logging_; }
  // Records the inverse of a change before it is made, with the weight of
  // the undo table (times `units` for changes that count keys or folders).
  void LogUndo(NativeChange change, StringList data, uint64_t weight);
  void LogUndo(NativeChange change, StringList data) {
    LogUndo(change, std::move(data), PartnerOf(change).weight);
  }
  // The change failed for good: its entry goes again.
  void WithdrawUndo() { state.undo.WithdrawLast(); }
  const UndoPartner& PartnerOf(NativeChange change) const;

  // ---- changes ----------------------------------------------------------
  // Makes a change, asking the error processor while it fails with the
  // system's message, two CR and `object`.
  ChangeResult Attempt(const std::string& object, const std::function<platform::Outcome()>& change);
  // The same for a change that words its failure itself: it answers
  // nothing when made, else the message.
  ChangeResult AttemptWithMessage(const std::function<std::optional<std::string>()>& change);
  // The error processor, once: what to do about a failure with this
  // message. An automatic retry (NATIVE_ERROR "RETRY") waits a moment first.
  FailureAnswer AskAboutFailure(const std::string& message);
  // Whether `source` is to be copied over `target`: the overwrite rules of
  // NATIVE_OVERWRITE and NATIVE_OVERWRITE_OLDER, asking the user where they
  // say so.
  OverwriteAnswer ShouldCopy(const std::string& source, const std::string& target);

  void Trace(std::string_view text);

 private:
  FailureAnswer ProcessError(const std::string& message);
  // Asks on the main thread: the answer's index, or `fallback` when the
  // question could not be shown.
  size_t Ask(platform::Choice choice, size_t fallback);
  std::string VariableOf(std::string_view name) const;
  void SetVariable(std::string_view name, std::string_view value, std::string_view tag);
  void Cancel(std::string_view tag);
  std::string FileFacts(const std::string& path);

  WorkerThread& worker_;
  std::string platformWord_;
  bool logging_ = true;
  bool inBatch_ = false;
  uint64_t total_ = 0;
  int64_t base_ = 0;  // NATIVE_PROGRESS when the progress run began
};

}  // namespace qm

#endif
