// The program's entry: folders, command line, payload, resource archive,
// dialog preloading, the script run, and the cleanup after it.
#ifndef QUILLMARK_BOOTSTRAP_BOOTSTRAP_H
#define QUILLMARK_BOOTSTRAP_BOOTSTRAP_H

#include "script/engine.h"

namespace qm {

// Exit codes of the bootstrap's own failures.
enum BootstrapExitCode : int {
  kExitRuntimeError = 11,
  kExitNoPayload = 13,
  kExitNoResource = 14,
  kExitExtractionFailed = 15,
};

// Runs the whole program and returns the process exit code (unless the run
// ends the process itself).
int RunBootstrap(Engine& engine);

}  // namespace qm

#endif
