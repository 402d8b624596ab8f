// What the native engine keeps for a run: the undo entries not yet written,
// the operations collected for "Apply Changes", and whether the run needs a
// restart of the computer.
#ifndef QUILLMARK_ENGINES_NATIVE_STATE_H
#define QUILLMARK_ENGINES_NATIVE_STATE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engines/native_operation.h"
#include "engines/undo_log.h"

namespace qm {

struct NativeState {
  UndoLog undo;
  // The location the undo logs of this run go to, once known, and how many
  // entries they held before this run added its own: a rollback undoes this
  // run's entries only.
  std::string logPrefix;
  std::optional<size_t> entriesBeforeRun;

  // DELAYUNTIL_APPLYCHANGES: the operations collected, with the sum of
  // their estimated weights.
  std::vector<NativeOperation> delayed;
  uint64_t delayedTotal = 0;

  // A file in use was scheduled for replacement when the computer restarts
  // ("Apply Changes" then answers "REBOOT").
  bool restartNeeded = false;

  // The last worker's result (1 done, 0 failed or cancelled, -1 an
  // exception) and failure text.
  int result = 1;
  std::string failure;

  // Folders and files the engine keeps of replaced files, numbered so that
  // each name is new.
  uint32_t nextBackup = 0;
};

}  // namespace qm

#endif
