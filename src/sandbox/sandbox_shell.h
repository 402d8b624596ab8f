// The sandbox's shell folders and Windows Installer, both answered from the
// machine's profile: [Folders] and [Products] of machine.ini.
#ifndef QUILLMARK_SANDBOX_SANDBOX_SHELL_H
#define QUILLMARK_SANDBOX_SANDBOX_SHELL_H

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "sandbox/journal.h"
#include "sandbox/machine_profile.h"
#include "platform/shell_folders.h"
#include "platform/windows_installer.h"
#include "text/code_page.h"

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

 private:
  const MachineProfile& profile_;
  FileSystem& files_;
  Journal& journal_;
};

// [Products]: `{PRODUCT-CODE}=name; version; package code; state`, the
// state `installed`, `advertised` or `absent`.
class SandboxWindowsInstaller : public WindowsInstaller {
 public:
  SandboxWindowsInstaller(const MachineProfile& profile, const CodePage& cp);
  int ProductState(const std::string& productCode) override;
  std::optional<std::string> ProductInfo(const std::string& productCode,
                                         const std::string& property) override;

 private:
  struct Product {
    std::string code, name, version, packageCode;
    int state = kProductUnknown;
  };
  const Product* Find(const std::string& code) const;

  std::vector<Product> products_;
};

}  // namespace qm::platform::sandbox

#endif
