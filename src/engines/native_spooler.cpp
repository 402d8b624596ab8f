#include "engines/native_spooler.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "dialogs/dialog_run_state.h"
#include "dialogs/worker_wait.h"
#include "engines/installer_cache.h"
#include "engines/native_context.h"
#include "engines/native_operations.h"
#include "engines/native_state.h"
#include "engines/shortcut_pinning.h"
#include "localization/engine_messages.h"
#include "platform/delete_folder_tree.h"
#include "script/bitness.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "script/worker_thread.h"
#include "text/comma_text.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr int kMsgSourcesPrompt = 16;
constexpr int kMsgSourcesMissing = 17;
constexpr int kMsgGeneralFailure = 18;
// The exit codes of a failed and of a cancelled installation, as
// deployment tools read them.
constexpr int kExitInstallFailure = 1603;
constexpr int kExitUserCancel = 1602;

bool IsSpoolWord(std::string_view name, std::string_view word) { return name == word; }

ReplayMode ModeOf(std::string_view name) {
  if (name == kSpoolRollback) return ReplayMode::kRollback;
  if (name == kSpoolUninstall) return ReplayMode::kRemoval;
  return ReplayMode::kNone;
}

// Writes the four logs anew with these entries (after a rollback took its
// own entries back out).
bool RewriteUndoLogs(platform::FileSystem& files, const std::string& prefix,
                     const std::vector<UndoEntry>& entries) {
  const UndoLogTexts texts = FormatUndoEntries(entries);
  const std::string* parts[] = {&texts.elements, &texts.data, &texts.weights, &texts.bitness};
  for (size_t f = 0; f < 4; ++f) {
    if (!platform::WriteWholeFile(files, prefix + kNativeLogSuffixes[f], *parts[f])) return false;
  }
  return true;
}

// The native engine's worker: runs one operation, the collected batch, or
// a replay of the undo logs.
class NativeWorker : public WorkerThread {
 public:
  NativeWorker(Engine& engine, std::string name, std::vector<NativeOperation> operations,
               uint64_t batchTotal)
      : engine_(engine),
        name_(std::move(name)),
        operations_(std::move(operations)),
        batchTotal_(batchTotal) {}

  int result = 1;
  std::string failure;

 protected:
  void Execute() override {
    NativeContext context(engine_, engine_.native, *this, ModeOf(name_));
    try {
      if (name_ == kSpoolUninstall || name_ == kSpoolRollback) {
        Replay(context);
      } else {
        const bool batch = name_ == kSpoolDelayedInstall;
        const std::string tag = batch ? "DELAYEDINSTALL" : "INSTALL";
        engine_.Trace("      <NATIVE " + tag + ">");
        RunOperations(context, batch);
        engine_.Trace("      </NATIVE " + tag + ">");
      }
    } catch (const std::exception&) {
      result = -1;
      failure = engine_.messages.Get(kMsgGeneralFailure);
    }
    // Every change made has its undo entry on disk before the worker ends,
    // whatever becomes of the run afterwards.
    const platform::Outcome flushed =
        engine_.native.undo.Flush(engine_.FileSystem(), engine_.native.logPrefix);
    if (!flushed && result == 1) {
      result = -1;
      failure = engine_.Machine().SystemInfo().ErrorText(flushed.Error()) + "\r\r" +
                engine_.native.logPrefix + kNativeLogSuffixes[0];
    }
  }

 private:
  void RunOperations(NativeContext& context, bool batch) {
    context.SetInBatch(batch);
    uint64_t total = batchTotal_;
    if (!batch) {
      total = 0;
      for (const NativeOperation& operation : operations_) {
        total += EstimatedWeight(engine_, operation);
      }
    }
    context.BeginProgress(total);
    for (const NativeOperation& operation : operations_) {
      const CommandInfo* row = engine_.commands.Find(operation.name);
      if (!row || !row->native.execute) continue;
      context.SetPlatformWord(operation.platformWord);
      FileRedirectionGuard redirection(engine_.FileSystem(), context.SixtyFourBit());
      engine_.Trace("        <" + operation.name + ">");
      const bool done = row->native.execute(context, operation);
      engine_.Trace("        </" + operation.name + ">");
      if (!done) {
        result = 0;
        return;
      }
    }
  }

  void Replay(NativeContext& context) {
    engine_.Trace("      <NATIVE " + name_ + ">");
    platform::FileSystem& files = engine_.FileSystem();
    NativeState& state = engine_.native;
    const std::string folder = ExtractFilePath(state.logPrefix);
    const bool folderNew = !folder.empty() && !platform::DirectoryExists(files, folder);
    if (platform::Outcome flushed = state.undo.Flush(files, state.logPrefix); !flushed) {
      throw std::runtime_error("the undo logs cannot be written");
    }
    const bool rollback = name_ == kSpoolRollback;
    if (UndoLogsExist(files, state.logPrefix)) {
      auto read = ReadUndoLogs(files, state.logPrefix, engine_.commands);
      if (const UndoLogDamage* damage = std::get_if<UndoLogDamage>(&read)) {
        // Damaged logs change nothing: nothing is undone from them.
        result = -1;
        failure = damage->Text();
        engine_.Trace("        < " + failure + " >");
        engine_.Trace("      </NATIVE " + name_ + ">");
        return;
      }
      const std::vector<UndoEntry>& entries = std::get<std::vector<UndoEntry>>(read);
      // A rollback takes back this run's changes only; a removal all.
      const size_t from = rollback ? std::min(state.entriesBeforeRun.value_or(0), entries.size())
                                   : 0;
      const size_t remaining = ReplayEntries(context, entries, from);
      // What was undone leaves the logs, so that a later removal does not
      // undo it again: a complete removal empties them, a rollback keeps
      // the earlier runs' entries, an aborted replay what it did not reach.
      if (remaining < entries.size()) {
        const std::vector<UndoEntry> kept(entries.begin(), entries.begin() + remaining);
        RewriteUndoLogs(files, state.logPrefix, kept);
      }
      if (remaining > from && !rollback) result = 0;
      // A product removed whole leaves no logs in its cache folder, which
      // would still count it as installed; logs at a location of the
      // script's own stay, emptied, since that location needs all four, and
      // so do those of a modify run, which removes in order to install again
      // and keeps the product installed and its cache.
      if (!rollback && remaining == 0 && !LogsAtOwnLocation(engine_) &&
          !IsTrue(engine_.variables.GetVariable("MODIFY"))) {
        DeleteUndoLogs(files, state.logPrefix);
        files.RemoveDirectory(folder);
      }
    }
    if (folderNew) {
      DeleteUndoLogs(files, state.logPrefix);
      files.RemoveDirectory(folder);
    }
    if (rollback) result = 1;
    engine_.Trace("      </NATIVE " + name_ + ">");
  }

  // From the last entry back to `from`; the number of entries left undone
  // at the front (`from` when every one was undone, more when an undo was
  // aborted).
  size_t ReplayEntries(NativeContext& context, const std::vector<UndoEntry>& entries,
                     size_t from) {
    uint64_t total = 0;
    for (size_t i = from; i < entries.size(); ++i) total += entries[i].weight;
    VariableStore& v = engine_.variables;
    const std::string progress = v.GetVariable("NATIVE_PROGRESS");
    const std::string platformWord = context.PlatformWord();
    v.AssignVariable("NATIVE_PROGRESS", "0", "Native Engine");
    context.BeginProgress(total);
    size_t remaining = entries.size();
    for (size_t i = entries.size(); i > from; --i) {
      const UndoEntry& entry = entries[i - 1];
      const std::string data = ToCommaText(entry.data);
      engine_.Trace("        <" + entry.inverse + ">");
      engine_.Trace("        < " + data + " >");
      context.SetPlatformWord(entry.bitness);
      FileRedirectionGuard redirection(engine_.FileSystem(), context.SixtyFourBit());
      const UndoPartner* partner = engine_.commands.FindInverse(entry.inverse);
      const ChangeResult undone = context.Attempt(
          entry.data.empty() ? entry.inverse : entry.data.front(),
          [&] { return partner->undo(context, entry.data); });
      if (undone == ChangeResult::kAborted) break;
      remaining = i - 1;
      if (!context.Report(entry.inverse + ": " + data, entry.weight)) break;
    }
    v.AssignVariable("NATIVE_PROGRESS", progress, "Native Engine");
    context.SetPlatformWord(platformWord);
    return remaining;
  }

  Engine& engine_;
  std::string name_;
  std::vector<NativeOperation> operations_;
  uint64_t batchTotal_;
};

// The operation a line makes now: its data from the line's parameters.
NativeOperation OperationOf(Engine& engine, std::string_view name, size_t line) {
  NativeOperation operation{std::string(name), line, {}, engine.run.choices.platformWord};
  const CommandInfo* row = engine.commands.Find(name);
  if (row && row->native.data) {
    ScriptLine context(engine, line, row);
    operation.data = row->native.data(context);
  }
  return operation;
}

// The entries the logs hold before this run adds its own: what a rollback
// leaves in place.
void RememberEntriesBeforeRun(Engine& engine) {
  NativeState& state = engine.native;
  if (state.entriesBeforeRun) return;
  platform::FileSystem& files = engine.FileSystem();
  size_t count = 0;
  if (UndoLogsExist(files, state.logPrefix)) {
    auto read = ReadUndoLogs(files, state.logPrefix, engine.commands);
    if (auto* entries = std::get_if<std::vector<UndoEntry>>(&read)) count = entries->size();
  }
  state.entriesBeforeRun = count;
}

bool IsFileGroupOperation(std::string_view name) {
  return name == "Install Files" || name == "Install Assembly" || name == "Install Service" ||
         name == "Install ODBC Driver";
}

// A maintenance run started from the installer cache finds the package's
// files where the user says, when the cache has none.
bool AcquireSources(Engine& engine) {
  VariableStore& v = engine.variables;
  const std::string product = v.GetVariable("PRODUCTCODE");
  platform::FileSystem& files = engine.FileSystem();
  StartupState& s = engine.startup;
  if (platform::FileExists(files, s.PackageDataFolder + product)) return true;
  if (!IsTrue(v.GetVariable("MAINTENANCE")) || engine.payload.buildMode == 2) return true;
  while (!s.SilentMode) {
    auto folder = engine.Machine().Questions().BrowseForFolder(
        engine.dialogRun.modelessWindow, engine.messages.Get(kMsgSourcesPrompt), "");
    if (!folder) break;
    const std::string chosen = IncludeTrailingBackslash(*folder);
    for (const std::string& candidate : {chosen, chosen + "data\\"}) {
      if (!platform::FileExists(files, candidate + product)) continue;
      s.PackageDataFolder = candidate;
      return true;
    }
  }
  v.AssignVariable("LASTERROR", engine.messages.Get(kMsgSourcesMissing),
                   "Native Engine Source Acquisition");
  return false;
}

}  // namespace

bool LogsAtOwnLocation(Engine& engine) {
  const std::string location = engine.variables.GetVariable("NATIVE_LOGGING");
  return !location.empty() && !SameText(location, "FALSE", engine.Codes());
}

std::string UndoLogPrefix(Engine& engine) {
  if (LogsAtOwnLocation(engine)) return engine.variables.GetVariable("NATIVE_LOGGING");
  const bool allUsers = IsTrue(engine.variables.GetVariable("ALLUSERS"));
  return CacheFolder(engine, allUsers) + engine.variables.GetVariable("PRODUCTCODE");
}

void FlushUndoEntries(Engine& engine) {
  NativeState& state = engine.native;
  if (state.undo.Empty()) return;
  if (state.logPrefix.empty()) state.logPrefix = UndoLogPrefix(engine);
  state.undo.Flush(engine.FileSystem(), state.logPrefix);
}

bool NativeSpooler(Engine& engine, std::string_view name, size_t line, bool delay) {
  NativeState& state = engine.native;
  if (IsSpoolWord(name, kSpoolPin) || IsSpoolWord(name, kSpoolUnpin)) {
    PinShortcuts(engine, name == kSpoolPin);
    return true;
  }
  if (delay) {
    NativeOperation operation = OperationOf(engine, name, line);
    state.delayedTotal += EstimatedWeight(engine, operation);
    state.delayed.push_back(std::move(operation));
    return true;
  }
  state.logPrefix = UndoLogPrefix(engine);
  RememberEntriesBeforeRun(engine);

  std::vector<NativeOperation> operations;
  uint64_t batchTotal = 0;
  if (name == kSpoolDelayedInstall) {
    operations = std::move(state.delayed);
    state.delayed.clear();
    batchTotal = state.delayedTotal;
    state.delayedTotal = 0;
  } else if (name != kSpoolUninstall && name != kSpoolRollback) {
    operations.push_back(OperationOf(engine, name, line));
  }

  // A rollback runs to its end even after a cancel: the cancel is held
  // back meanwhile.
  VariableStore& v = engine.variables;
  const bool rollback = name == kSpoolRollback;
  const bool heldCancel = rollback && IsTrue(v.GetVariable("ZELK_IsCancelled"));
  if (heldCancel) v.AssignVariable("ZELK_IsCancelled", "FALSE", "Native Spooler");

  auto worker =
      std::make_shared<NativeWorker>(engine, std::string(name), std::move(operations), batchTotal);
  WorkerWaitOptions options;
  options.cancelTag = "Cancel at Native Engine Time";
  options.watchdog = "spoolTimer";
  options.copyDelegateTick = true;
  options.uncancellable = rollback;
  const WaitOutcome outcome = WaitForWorker(engine, *worker, options);
  if (heldCancel) v.AssignVariable("ZELK_IsCancelled", "TRUE", "Native Spooler");

  state.result = worker->result;
  state.failure = worker->failure;
  if (worker->Failure()) {
    state.result = -1;
    state.failure = engine.messages.Get(kMsgGeneralFailure);
  }
  if (outcome == WaitOutcome::kRunEnded) return false;
  if (outcome == WaitOutcome::kCancelled) return true;
  return state.result == 1;
}

bool RunNativeCommand(Engine& engine, ScriptLine& line) {
  VariableStore& v = engine.variables;
  const bool delay = IsTrue(v.GetVariable("DELAYUNTIL_APPLYCHANGES"));
  bool done = true;
  if (!delay && IsFileGroupOperation(line.command) && !AcquireSources(engine)) {
    done = false;
  } else {
    done = NativeSpooler(engine, line.command, line.index, delay);
  }
  if (done) return true;
  if (!SameText(v.GetVariable("NATIVE_ROLLBACK"), "FALSE", engine.Codes())) {
    NativeSpooler(engine, kSpoolRollback, line.index, false);
  }
  EndRunAfterFailedInstallation(engine, IsTrue(v.GetVariable("ZELK_IsCancelled")));
  return false;
}

void EndRunAfterFailedInstallation(Engine& engine, bool cancelled) {
  engine.run.ended = true;
  if (engine.startup.ExitCode == 0) {
    engine.startup.ExitCode = cancelled ? kExitUserCancel : kExitInstallFailure;
  }
}

}  // namespace qm
