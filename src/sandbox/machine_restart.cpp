/*
 * Carries out the delayed moves and deletes recorded in the session manager's registry value, then
 * restarts the machine's services and journals the counts. RestartMachine reads the value from the
 * 64-bit view and turns redirection off while Carry performs each operation. It then restores
 * redirection and deletes the value, so a second restart finds nothing left to do.
 */
#include "sandbox/machine_restart.h"

#include <string>

namespace qm::platform::sandbox {

namespace {

// One operation, as the session manager carries it out.
Outcome Carry(FileSystem& files, const PendingRename& rename) {
  // An empty target means delete: a folder goes through RemoveDirectory and anything else through
  // DeleteFile. A source that is not there fails as file not found.
  if (rename.to.empty()) {
    auto attributes = files.GetAttributes(rename.from);
    if (!attributes) return Outcome(kErrorFileNotFound);
    return (*attributes & kAttrDirectory) ? files.RemoveDirectory(rename.from)
                                          : files.DeleteFile(rename.from);
  }
  // The existing target is deleted first only when the operation carries the replace flag;
  // otherwise MoveFile is given the target as it is.
  if (rename.replace && FileExists(files, rename.to)) {
    if (Outcome removed = files.DeleteFile(rename.to); !removed) return removed;
  }
  return files.MoveFile(rename.from, rename.to);
}

}  // namespace

RestartResult RestartMachine(SandboxPlatform& machine) {
  RestartResult result;
  machine.ReleaseFilesInUse();
  Registry& registry = machine.Registry();
  FileSystem& files = machine.FileSystem();
  Journal& journal = machine.MachineJournal();
  auto value = registry.GetValue(RootKey::kLocalMachine, kSessionManagerKey, kPendingRenamesValue,
                                 RegistryView::k64);
  if (value) {
    // The paths were recorded as reached: nothing is redirected again.
    const bool redirection = files.SetRedirection(false);
    for (const PendingRename& rename : ParsePendingRenames(*value)) {
      const Outcome carried = Carry(files, rename);
      JournalFields fields = {{"from", rename.from}};
      if (!rename.to.empty()) fields.emplace_back("to", rename.to);
      fields.emplace_back("result", carried ? "done" : std::to_string(carried.Error()));
      journal.Record(rename.to.empty() ? "Restart.Delete" : "Restart.Move", fields);
      // Each operation counts once, as done or failed, and a failure does not stop the operations
      // after it.
      ++(carried ? result.done : result.failed);
    }
    files.SetRedirection(redirection);
    registry.DeleteValue(RootKey::kLocalMachine, kSessionManagerKey, kPendingRenamesValue,
                         RegistryView::k64);
  }
  machine.MachineServices().Restart();
  journal.Record("Machine.Restarted",
                 {{"done", std::to_string(result.done)}, {"failed", std::to_string(result.failed)}});
  machine.Flush();
  return result;
}

}  // namespace qm::platform::sandbox
