// The native engine's entry: the spooler that runs an install action's
// operation at once on the engine's worker thread or collects it for
// "Apply Changes", runs the collected batch, and replays the undo logs to
// remove a product or to roll back a failed installation.
#ifndef QUILLMARK_ENGINES_NATIVE_SPOOLER_H
#define QUILLMARK_ENGINES_NATIVE_SPOOLER_H

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

class Engine;
class ScriptLine;

// Runs `name` (an install action, or "DELAYEDINSTALL", "UNINSTALL",
// "ROLLBACK", "PIN", "UNPIN") for script line `line`; with `delay` an
// install action is only collected. True on success; false when the work
// failed or was cancelled while ABORTONERROR holds (the caller rolls back).
bool NativeSpooler(Engine& engine, std::string_view name, size_t line, bool delay);

// An install action line in native mode: makes sure the package's sources
// are there (for the operations that copy them), runs or collects the
// operation, and after a failure rolls back (unless NATIVE_ROLLBACK is
// "FALSE") and ends the run.
bool RunNativeCommand(Engine& engine, ScriptLine& line);

// Where this run's undo logs go: NATIVE_LOGGING when it names a location,
// else the product's cache folder and PRODUCTCODE.
std::string UndoLogPrefix(Engine& engine);

// NATIVE_LOGGING names a location of the script's own for the undo logs.
bool LogsAtOwnLocation(Engine& engine);

// Appends the undo entries held in memory to the logs of the location in
// force (before NATIVE_LOGGING changes, and at the end of a run).
void FlushUndoEntries(Engine& engine);

// Ends the run after a failed or cancelled installation: the run's exit
// code says so unless the script set one.
void EndRunAfterFailedInstallation(Engine& engine, bool cancelled);

}  // namespace qm

#endif
