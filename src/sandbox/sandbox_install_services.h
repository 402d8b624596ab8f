// The install engine's services on the sandbox machine, not kept yet: each
// refuses its change, so that nothing passes as done.
#ifndef QUILLMARK_SANDBOX_SANDBOX_INSTALL_SERVICES_H
#define QUILLMARK_SANDBOX_SANDBOX_INSTALL_SERVICES_H

#include "platform/assembly_cache.h"
#include "platform/odbc_installer.h"
#include "platform/service_manager.h"
#include "platform/shell_links.h"

namespace qm::platform::sandbox {

// Reports no service of any name: creation is refused, and every other call answers as it would
// for a service that does not exist.
class SandboxServiceManager : public ServiceManager {
 public:
  bool Exists(const std::string&) override { return false; }
  Outcome Create(const ServiceDefinition&) override { return Outcome(kErrorInvalidFunction); }
  Outcome Delete(const std::string&) override { return Outcome(kErrorServiceDoesNotExist); }
  Outcome Start(const std::string&, const std::vector<std::string>&) override {
    return Outcome(kErrorServiceDoesNotExist);
  }
  Outcome Stop(const std::string&) override { return Outcome(kErrorServiceDoesNotExist); }
  std::optional<uint32_t> State(const std::string&) override { return std::nullopt; }
};

// Saves no shortcut and loads none, so a caller never sees a link as written.
class SandboxShellLinks : public ShellLinks {
 public:
  Outcome Save(const std::string&, const ShellLink&) override {
    return Outcome(kErrorInvalidFunction);
  }
  std::optional<ShellLink> Load(const std::string&) override { return std::nullopt; }
};

// Every request, add or remove, is refused before the driver or the attributes are looked at.
class SandboxOdbcInstaller : public OdbcInstaller {
 public:
  Outcome ConfigureDataSource(OdbcRequest, const std::string&,
                              const std::vector<std::string>&) override {
    return Outcome(kErrorInvalidFunction);
  }
};

// Neither installs nor removes an assembly; both calls fail the same way whatever they are given.
class SandboxAssemblyCache : public AssemblyCache {
 public:
  Outcome Install(const std::string&, const std::string&, bool) override {
    return Outcome(kErrorInvalidFunction);
  }
  Outcome Uninstall(const std::string&) override { return Outcome(kErrorInvalidFunction); }
};

}  // namespace qm::platform::sandbox

#endif
