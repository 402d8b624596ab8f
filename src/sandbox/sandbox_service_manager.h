// The system's services on the sandbox machine. A service's definition is
// its key HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NAME with the
// values the service manager writes; what runs is the [Services] section of
// machine.ini, which the service manager keeps as it starts and stops
// services. Starting and stopping are journaled: nothing runs for real.
#ifndef QUILLMARK_SANDBOX_SANDBOX_SERVICE_MANAGER_H
#define QUILLMARK_SANDBOX_SANDBOX_SERVICE_MANAGER_H

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/programs.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "sandbox/journal.h"
#include "sandbox/machine_profile.h"
#include "sandbox/profile_file.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxServiceManager : public ServiceManager {
 public:
  // `profile` is machine.ini as read at start, `profileFile` the file.
  SandboxServiceManager(Registry& registry, ProfileFile& profileFile, const MachineProfile& profile,
                        const CodePage& cp, Journal& journal);

  // A service exists when it has a key, or when [Services] lists it.
  bool Exists(const std::string& name) override;
  Outcome Create(const ServiceDefinition& service) override;
  // A stopped service goes at once; a running one gets the DeleteFlag
  // value and goes when it stops or the machine restarts.
  Outcome Delete(const std::string& name) override;
  Outcome Start(const std::string& name, const std::vector<std::string>& arguments) override;
  Outcome Stop(const std::string& name) override;
  // The state [Services] gives; stopped for a service it does not list.
  std::optional<uint32_t> State(const std::string& name) override;

  // What a restart of the machine does to the services: those marked for
  // deletion go.
  void Restart();

 private:
  // A service's line of [Services], as read or as the manager wrote it.
  struct Entry {
    std::string name;  // 8-bit, as spelled in the file or created
    std::string displayName;
    uint32_t state = kServiceStopped;
    uint32_t startType = kServiceDemandStart;
    bool inFile = false;  // [Services] has its line
  };

  bool HasKey(const std::string& name);
  bool MarkedForDeletion(const std::string& name);
  Entry* Find(const std::string& name);
  // The line a service has in [Services] now, or a new one taking its
  // display name and start type from its key.
  Entry& EntryFor(const std::string& name);
  Outcome Validate(const ServiceDefinition& service);
  std::optional<std::string> DisplayNameUser(const std::string& displayName);
  Outcome WriteKey(const ServiceDefinition& service);
  // Removes the key and the line of a stopped service.
  Outcome Remove(const std::string& name);
  void SetState(Entry& entry, uint32_t state);
  // Writes [Services] whole, for a profile that has no such section yet.
  bool WriteSection();
  std::string Line(const Entry& entry) const;

  Registry& registry_;
  ProfileFile& profile_file_;
  const CodePage& cp_;
  Journal& journal_;
  // A profile without [Services] has the default services; the section is
  // written whole the first time a state changes.
  bool listed_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace qm::platform::sandbox

#endif
