#ifndef QUILLMARK_RUN_RUN_START_H
#define QUILLMARK_RUN_RUN_START_H

#include <string>

namespace qm {

class Engine;

enum class RunStartResult {
  kReady,
  // A second instance of a single-instance package, or the language dialog
  // cancelled: no line runs.
  kEndRun,
};

// Prepares the run before the first line: resets, the compilation check
// (a failure ends the process with exit code 314), the predefined
// variables, the instance bootstrap, the label index, the single-instance
// marker, stale resume entries, the install-action properties, the language
// and the command-line assignments.
RunStartResult RunStart(Engine& engine);

// Product and revision codes, the instance's folders and its maintenance
// and upgrade flags; run at start and again when the instance changes.
void InstanceBootstrap(Engine& engine);

// Every ending of a run: the single-instance marker, the dialog pool, the
// run's property lists.
void RunTeardown(Engine& engine);

// The empty file that marks a running single-instance package.
std::string SingleInstanceMarker(Engine& engine);

// Exit code of a script the compilation check rejects.
inline constexpr int kExitScriptRejected = 314;

}  // namespace qm

#endif
