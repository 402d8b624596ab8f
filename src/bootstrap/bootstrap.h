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

// The codes the system ends a program with whose import cannot be loaded:
// tul.lib missing (STATUS_DLL_NOT_FOUND) or damaged
// (STATUS_INVALID_IMAGE_FORMAT). On the sandbox the engine starts and ends
// with them itself; the host keeps their low 8 bits (53 and 123).
inline constexpr int kExitArchiveLibraryMissing = static_cast<int>(0xC0000135u);
inline constexpr int kExitArchiveLibraryDamaged = static_cast<int>(0xC000007Bu);

// Runs the whole program and returns the process exit code (unless the run
// ends the process itself).
int RunBootstrap(Engine& engine);

}  // namespace qm

#endif
