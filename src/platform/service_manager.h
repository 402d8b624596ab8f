// The system's services, as a setup installs, controls and removes them:
// the service control manager on Windows; on the sandbox machine the
// services' keys under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services.
#ifndef QUILLMARK_PLATFORM_SERVICE_MANAGER_H
#define QUILLMARK_PLATFORM_SERVICE_MANAGER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace qm::platform {

// Service types, start types and error controls with the values the service
// manager uses.
enum ServiceType : uint32_t {
  kServiceOwnProcess = 0x10,
  kServiceShareProcess = 0x20,
  kServiceInteractive = 0x100,
};
enum ServiceStart : uint32_t {
  kServiceAutoStart = 2,
  kServiceDemandStart = 3,
  kServiceDisabled = 4,
};
enum ServiceErrorControl : uint32_t {
  kServiceErrorIgnore = 0,
  kServiceErrorNormal = 1,
  kServiceErrorSevere = 2,
};

struct ServiceDefinition {
  std::string name;
  std::string displayName;
  uint32_t type = kServiceOwnProcess;
  uint32_t start = kServiceDemandStart;
  uint32_t errorControl = kServiceErrorNormal;
  // The command line the service runs: the program's path in quotes, then
  // its arguments.
  std::string binaryPath;
  std::vector<std::string> dependencies;
  // Empty: the local system account, and no password.
  std::string account;
  std::string password;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual bool Exists(const std::string& name) = 0;
  // kErrorServiceExists when a service of that name exists.
  virtual Outcome Create(const ServiceDefinition& service) = 0;
  // Marks the service for deletion; it goes once it has stopped.
  virtual Outcome Delete(const std::string& name) = 0;
  // Starts the service with these arguments; does not wait.
  virtual Outcome Start(const std::string& name, const std::vector<std::string>& arguments) = 0;
  // Sends the stop control; does not wait.
  virtual Outcome Stop(const std::string& name) = 0;
  // The current state (ServiceState of programs.h); nothing for a service
  // that does not exist.
  virtual std::optional<uint32_t> State(const std::string& name) = 0;
};

}  // namespace qm::platform

#endif
