/*
 * Runs the "Apply Changes" line. In native mode it resets the shared native state and drives the
 * spooler through its unpin, uninstall, delayed-install or rollback phases. The result code and
 * restart flag are then turned into the word written to result variable 2. LASTERROR,
 * REBOOTCOMPUTER and the installer cache are updated to match. Outside native mode, the line
 * records an error.
 */
#include "engines/apply_changes.h"

#include "engines/cache_keeping.h"
#include "integration/identification_tags.h"

#include "engines/native_operation.h"
#include "engines/native_spooler.h"
#include "engines/native_state.h"
#include "localization/engine_messages.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr std::string_view kTag = "Apply Changes Action";

// 1 is success (REBOOT when a restart is needed) and 0 is a cancel; any other value, for example
// 2, gives ERROR.
const char* ResultWord(int result, bool restart) {
  if (result == 1) return restart ? "REBOOT" : "COMPLETE";
  return result == 0 ? "CANCEL" : "ERROR";
}

void ApplyNatively(ScriptLine& line) {
  Engine& engine = line.engine;
  VariableStore& v = engine.variables;
  NativeState& state = engine.native;
  const bool install = line.Flag(3);
  const bool uninstall = line.Flag(4);
  const bool delay = IsTrue(v.GetVariable("DELAYUNTIL_APPLYCHANGES"));
  // The result starts as success and is read only after the spooler phases, which may change it.
  state.result = 1;
  state.failure.clear();
  // Unpinning is skipped only for an uninstall whose undo logs are kept at a location of their
  // own.
  if (!(uninstall && LogsAtOwnLocation(engine))) {
    NativeSpooler(engine, kSpoolUnpin, line.index, false);
  }
  if (uninstall) {
    // The tags sit in folders the undo logs remove: they go first, so that
    // their folders can go with the rest.
    if (!install) RemoveIdentificationTags(engine);
    NativeSpooler(engine, kSpoolUninstall, line.index, false);
  } else if (install && delay) {
    if (!NativeSpooler(engine, kSpoolDelayedInstall, line.index, false) &&
        !SameText(v.GetVariable("NATIVE_ROLLBACK"), "FALSE", engine.Codes())) {
      // The failed install's result and message are saved around the rollback, so the outcome
      // reported is the install's and not the rollback's.
      const int result = state.result;
      const std::string failure = state.failure;
      NativeSpooler(engine, kSpoolRollback, line.index, false);
      state.result = result;
      state.failure = failure;
    }
  }
  std::string failure = state.failure;
  // A cancel with no message of its own still puts the cancelled message in LASTERROR.
  if (failure.empty() && state.result == 0) failure = engine.messages.Get(kMsgSetupCancelled);
  if (!failure.empty()) v.AssignVariable("LASTERROR", failure, std::string(kTag));
  const std::string word = ResultWord(state.result, state.restartNeeded);
  if (word == "REBOOT") v.AssignVariable("REBOOTCOMPUTER", "TRUE", std::string(kTag));
  // With both flags set, the line is neither a pure install nor a pure uninstall, so the cache is
  // left alone.
  if (state.result == 1 && install && !uninstall) {
    NativeSpooler(engine, kSpoolPin, line.index, false);
    FlushUndoEntries(engine);
    KeepInstallerCache(engine);
  } else if (state.result == 1 && uninstall && !install) {
    DropInstallerCache(engine);
  }
  line.SetResult(2, word);
}

}  // namespace

void ApplyChangesCommand(ScriptLine& line) {
  line.EnsureResult(2);
  if (IsTrue(line.engine.variables.GetVariable("NATIVE_ENGINE"))) {
    ApplyNatively(line);
    return;
  }
  // Windows Installer's driver is not part of this engine yet: the line
  // fails visibly instead of passing as done.
  Engine& engine = line.engine;
  const std::string failure =
      "Windows Installer mode of \"Apply Changes\" is not supported by this engine";
  engine.Trace("      <Apply Changes> " + failure);
  engine.variables.AssignVariable("LASTERROR", failure, std::string(kTag));
  engine.Machine().Process().Note("Command.NotRun",
                                  {{"command", "Apply Changes"}, {"status", "not built"}});
  line.SetResult(2, "ERROR");
}

}  // namespace qm
