// The sandbox's shell folders, answered from the machine's profile:
// [Folders] of machine.ini.
#ifndef QUILLMARK_SANDBOX_SANDBOX_SHELL_H
#define QUILLMARK_SANDBOX_SANDBOX_SHELL_H

#include <string>

#include "platform/file_system.h"
#include "sandbox/journal.h"
#include "sandbox/machine_profile.h"
#include "platform/shell_folders.h"

namespace qm::platform::sandbox {

class SandboxShellFolders : public ShellFolders {
 public:
  SandboxShellFolders(const MachineProfile& profile, FileSystem& files, Journal& journal)
      : profile_(profile), files_(files), journal_(journal) {}
  std::string FolderPath(int csidl) override;
  std::string WindowsFolder() override { return profile_.Folder("Windows"); }
  std::string SystemFolder() override { return profile_.Folder("System"); }
  std::string SystemWow64Folder() override {
    return profile_.is64Bit ? profile_.Folder("SystemX86") : std::string();
  }
  // Journaled for a shortcut file that exists.
  bool SetStartPinOption(const std::string& linkPath, uint32_t option) override;
  // Journaled for a shortcut file that exists.
  bool PinShortcut(const std::string& linkPath, PinPlace place, bool pin) override;

 private:
  const MachineProfile& profile_;
  FileSystem& files_;
  Journal& journal_;
};

}  // namespace qm::platform::sandbox

#endif
