#ifndef QUILLMARK_SCRIPT_RUN_START_H
#define QUILLMARK_SCRIPT_RUN_START_H

namespace qm {

class Engine;

enum class RunStartResult { kReady, kEndRun };

// Prepares the run before the first line: resets, the variable table, the
// instance bootstrap, the label index, the command-line assignments.
RunStartResult RunStart(Engine& engine);

// Product and revision codes and the instance's folders and flags; run at
// start and again when the instance changes.
void InstanceBootstrap(Engine& engine);

}  // namespace qm

#endif
