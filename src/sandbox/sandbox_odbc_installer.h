// The ODBC installer on the sandbox machine: a data source is added or
// removed as a driver's setup library does it through the installer, in
// the registry, under SOFTWARE\ODBC\ODBC.INI of HKEY_LOCAL_MACHINE (system
// data sources) or HKEY_CURRENT_USER (the user's). The engine is a 32-bit
// program: on a 64-bit machine it reaches the 32-bit ODBC of
// SOFTWARE\Wow6432Node.
#ifndef QUILLMARK_SANDBOX_SANDBOX_ODBC_INSTALLER_H
#define QUILLMARK_SANDBOX_SANDBOX_ODBC_INSTALLER_H

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/odbc_installer.h"
#include "platform/registry.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxOdbcInstaller : public OdbcInstaller {
 public:
  SandboxOdbcInstaller(Registry& registry, FileSystem& files, const CodePage& cp)
      : registry_(registry), files_(files), cp_(cp) {}

  // Fails as the installer fails when the driver is not registered under
  // ODBCINST.INI or its setup library is not on the machine, and for a
  // missing or invalid data source name.
  Outcome ConfigureDataSource(OdbcRequest request, const std::string& driver,
                              const std::vector<std::string>& attributes) override;

 private:
  // The driver's library ("Driver" of its ODBCINST.INI key), when the
  // installer could load the driver's setup.
  std::optional<std::string> DriverFile(const std::string& driver);
  Outcome Add(RootKey root, const std::string& dsn, const std::string& driver,
              const std::string& driverFile, const std::vector<std::string>& attributes);
  Outcome Remove(RootKey root, const std::string& dsn);

  Registry& registry_;
  FileSystem& files_;
  const CodePage& cp_;
};

// "NAME=value" taken apart: the name trimmed, the value as given; nothing
// for a text without '='.
std::optional<std::pair<std::string, std::string>> OdbcAttribute(const std::string& text);

// Whether a data source name is one the installer takes: at most 32
// characters, none of []{}(),;?*=!@\ and not empty.
bool IsValidDataSourceName(const std::string& name);

}  // namespace qm::platform::sandbox

#endif
