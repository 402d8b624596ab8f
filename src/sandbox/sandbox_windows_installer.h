// The sandbox's Windows Installer, answered from the machine's profile:
// [Products] of machine.ini.
#ifndef QUILLMARK_SANDBOX_SANDBOX_WINDOWS_INSTALLER_H
#define QUILLMARK_SANDBOX_SANDBOX_WINDOWS_INSTALLER_H

#include <optional>
#include <string>
#include <vector>

#include "platform/windows_installer.h"
#include "sandbox/machine_profile.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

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

  const CodePage& cp_;
  std::vector<Product> products_;
};

}  // namespace qm::platform::sandbox

#endif
