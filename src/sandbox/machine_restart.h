// A restart of the sandbox machine, as Windows does it while it starts: the
// delayed moves and deletes of PendingFileRenameOperations carried out in
// order, and the services marked for deletion removed. The tool
// quillmark-machine runs it ("quillmark-machine restart").
#ifndef QUILLMARK_SANDBOX_MACHINE_RESTART_H
#define QUILLMARK_SANDBOX_MACHINE_RESTART_H

#include "sandbox/sandbox_platform.h"

namespace qm::platform::sandbox {

struct RestartResult {
  int done = 0;    // operations carried out
  int failed = 0;  // operations that failed (each journaled)
};

// Carries out every pending operation, each as the session manager does:
// a move with an empty target deletes the source (a file, or an empty
// folder), a move replaces an existing target only when it was recorded so,
// and one that fails is journaled and skipped. The value is removed
// afterwards. Journals Machine.Restarted with the counts.
RestartResult RestartMachine(SandboxPlatform& machine);

}  // namespace qm::platform::sandbox

#endif
