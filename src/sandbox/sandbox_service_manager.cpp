/*
 * Keeps services in two places: each definition as a key under
 * HKLM\SYSTEM\CurrentControlSet\Services in the Registry, and each state as an Entry mirrored to a
 * line of the profile's [Services] section. Entries start from the profile's services, and
 * EntryFor adds one for a service that so far has only a key. Start, Stop and Delete check
 * existence, the entry's state and the DeleteFlag value. Start and Stop then change the state
 * through SetState, which rewrites the line, and journal the change. Remove drops the key and then
 * the entry with its line; every public call holds mutex_, and the private helpers expect it held.
 */
#include "sandbox/sandbox_service_manager.h"

#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

constexpr RootKey kHklm = RootKey::kLocalMachine;
// The services' keys are not redirected: every view sees the same.
constexpr RegistryView kView = RegistryView::k64;
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
// The service manager's limit on names and display names.
constexpr size_t kMaxServiceName = 256;
// Errors of the service manager that only this machine reports so far.
constexpr uint32_t kErrorServiceDisabled = 1058;
constexpr uint32_t kErrorDuplicateServiceName = 1078;
// A dependency on a load order group, not a service, starts with this.
constexpr char kGroupIdentifier = '+';
// The highest ErrorControl value Validate accepts; errorControl may run from 0 up to this.
constexpr uint32_t kServiceErrorCritical = 3;

// Key path of a service below HKLM: "Foo" gives SYSTEM\CurrentControlSet\Services\Foo.
std::string ServiceKey(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

// The state word of a [Services] line; any state not listed, stopped included, reads "stopped".
const char* StateWord(uint32_t state) {
  switch (state) {
    case kServiceStartPending:
      return "starting";
    case kServiceStopPending:
      return "stopping";
    case kServiceRunning:
      return "running";
    case kServiceContinuePending:
      return "continue_pending";
    case kServicePausePending:
      return "pause_pending";
    case kServicePaused:
      return "paused";
    default:
      return "stopped";
  }
}

// The start-type word: 0 and 1 are boot and system, and any value not listed, demand start
// included, reads "manual".
const char* StartWord(uint32_t start) {
  switch (start) {
    case 0:
      return "boot";
    case 1:
      return "system";
    case kServiceAutoStart:
      return "auto";
    case kServiceDisabled:
      return "disabled";
    default:
      return "manual";
  }
}

// The four transitional states, during which Stop refuses a control.
bool IsPending(uint32_t state) {
  return state == kServiceStartPending || state == kServiceStopPending ||
         state == kServiceContinuePending || state == kServicePausePending;
}

// Puts the separator between items only: {"a","b"} with "|" gives "a|b", and an empty list gives
// "".
std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
  return text;
}

}  // namespace

SandboxServiceManager::SandboxServiceManager(Registry& registry, ProfileFile& profileFile,
                                             const MachineProfile& profile, const CodePage& cp,
                                             Journal& journal)
    : registry_(registry),
      profile_file_(profileFile),
      cp_(cp),
      journal_(journal),
      listed_(profile.ini.Section("Services") != nullptr) {
  // Every service the profile gives becomes an entry, marked as in the file only when the section
  // exists. Without the section these are the defaults, which WriteSection writes out at the first
  // change.
  for (const ServiceProfile& s : profile.services) {
    entries_.push_back({s.name, s.displayName, s.state, s.startType, listed_});
  }
}

bool SandboxServiceManager::HasKey(const std::string& name) {
  // An empty name is refused first, since its key path would be the Services key itself.
  return !name.empty() && registry_.KeyExists(kHklm, ServiceKey(name), kView);
}

bool SandboxServiceManager::MarkedForDeletion(const std::string& name) {
  auto flag = registry_.GetValue(kHklm, ServiceKey(name), "DeleteFlag", kView);
  // Any nonzero DeleteFlag marks the service; a missing value or key reads as not marked.
  return flag && flag->Number() != 0;
}

SandboxServiceManager::Entry* SandboxServiceManager::Find(const std::string& name) {
  for (Entry& entry : entries_) {
    // The first entry whose name matches case-insensitively in the code page.
    if (SameText(entry.name, name, cp_)) return &entry;
  }
  return nullptr;
}

SandboxServiceManager::Entry& SandboxServiceManager::EntryFor(const std::string& name) {
  if (Entry* entry = Find(name)) return *entry;
  // A service known only by its key gets a new entry, stopped and not in the file, so SetState
  // will append its line.
  Entry entry{name, name, kServiceStopped, kServiceDemandStart, false};
  const std::string key = ServiceKey(name);
  if (auto display = registry_.GetValue(kHklm, key, "DisplayName", kView);
      display && display->IsString() && !display->data.empty()) {
    entry.displayName = display->data;
  }
  // A Start value in the key replaces the demand-start default; without one the default stays.
  if (auto start = registry_.GetValue(kHklm, key, "Start", kView)) {
    entry.startType = static_cast<uint32_t>(start->Number());
  }
  entries_.push_back(entry);
  // The reference points into entries_ and is valid only until the vector next grows or shrinks.
  return entries_.back();
}

bool SandboxServiceManager::Exists(const std::string& name) {
  std::lock_guard lock(mutex_);
  return HasKey(name) || Find(name);
}

std::optional<uint32_t> SandboxServiceManager::State(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (const Entry* entry = Find(name)) return entry->state;
  // A key with no entry has not been started in this profile, so it reads as stopped.
  if (HasKey(name)) return kServiceStopped;
  return std::nullopt;
}

// The name of the service that already uses `displayName` as its name or
// display name.
std::optional<std::string> SandboxServiceManager::DisplayNameUser(const std::string& displayName) {
  // Compares against each service key's name and its DisplayName string, both case-insensitively.
  // A key without a string DisplayName is matched by name only.
  for (const std::string& other : registry_.SubKeys(kHklm, kServicesKey, kView)) {
    if (SameText(other, displayName, cp_)) return other;
    auto display = registry_.GetValue(kHklm, ServiceKey(other), "DisplayName", kView);
    if (display && display->IsString() && SameText(display->data, displayName, cp_)) return other;
  }
  return std::nullopt;
}

Outcome SandboxServiceManager::Validate(const ServiceDefinition& service) {
  const std::string& name = service.name;
  if (name.empty() || name.size() > kMaxServiceName ||
      name.find_first_of("\\/") != std::string::npos ||
      service.displayName.size() > kMaxServiceName) {
    return Outcome(kErrorInvalidName);
  }
  // The interactive bit is stripped before the kind test and checked on its own: it is allowed
  // only with LocalSystem, and an empty account counts as LocalSystem.
  const uint32_t kind = service.type & ~static_cast<uint32_t>(kServiceInteractive);
  const bool localSystem = service.account.empty() || SameAscii(service.account, "LocalSystem");
  // Boot and system start types are refused here, as are error control values above critical and
  // an empty binary path.
  if ((kind != kServiceOwnProcess && kind != kServiceShareProcess) ||
      ((service.type & kServiceInteractive) && !localSystem) ||
      (service.start != kServiceAutoStart && service.start != kServiceDemandStart &&
       service.start != kServiceDisabled) ||
      service.errorControl > kServiceErrorCritical || service.binaryPath.empty()) {
    return Outcome(kErrorInvalidParameter);
  }
  // A name already used by a key or by a [Services] line is refused before any display names are
  // compared.
  if (HasKey(name) || Find(name)) return Outcome(kErrorServiceExists);
  const std::string displayName = service.displayName.empty() ? name : service.displayName;
  // Both the effective display name and the service's own name must be unused as any service's
  // name or display name. For example, a new "Foo" fails when another service's display name is
  // "foo".
  if (DisplayNameUser(displayName) || DisplayNameUser(name)) {
    return Outcome(kErrorDuplicateServiceName);
  }
  return Outcome();
}

// The values the service manager writes for a new service; the password
// goes to the system's secrets, not the registry.
Outcome SandboxServiceManager::WriteKey(const ServiceDefinition& service) {
  std::vector<std::string> services, groups;
  // Dependencies are split by a leading '+': {"Tcpip", "+Net", "+", ""} gives DependOnService
  // {Tcpip} and DependOnGroup {Net}. A lone '+' and empty entries are dropped.
  for (const std::string& dependency : service.dependencies) {
    if (dependency.empty()) continue;
    if (dependency[0] == kGroupIdentifier) {
      if (dependency.size() > 1) groups.push_back(dependency.substr(1));
    } else {
      services.push_back(dependency);
    }
  }
  // ImagePath is stored as an expandable string, and an empty display name falls back to the
  // service name.
  std::vector<std::pair<std::string, RegistryValue>> values = {
      {"Type", RegistryValue::Dword(service.type)},
      {"Start", RegistryValue::Dword(service.start)},
      {"ErrorControl", RegistryValue::Dword(service.errorControl)},
      {"ImagePath", RegistryValue::String(service.binaryPath, kRegExpandSz)},
      {"DisplayName",
       RegistryValue::String(service.displayName.empty() ? service.name : service.displayName)},
  };
  if (!services.empty())
    values.emplace_back("DependOnService", RegistryValue::MultiString(services));
  if (!groups.empty()) values.emplace_back("DependOnGroup", RegistryValue::MultiString(groups));
  // An empty account is stored as LocalSystem, matching how Validate reads it.
  values.emplace_back("ObjectName", RegistryValue::String(
                                        service.account.empty() ? "LocalSystem" : service.account));

  const std::string key = ServiceKey(service.name);
  Outcome made = registry_.CreateKey(kHklm, key, kView);
  // Stops at the first failed write, so made holds that failure's outcome.
  for (size_t i = 0; made && i < values.size(); ++i) {
    made = registry_.SetValue(kHklm, key, values[i].first, values[i].second, kView);
  }
  // A service is created whole or not at all.
  if (!made) registry_.DeleteKey(kHklm, key, kView, true);
  return made;
}

Outcome SandboxServiceManager::Create(const ServiceDefinition& service) {
  std::lock_guard lock(mutex_);
  // Validation and the write run under one lock, so no other Create can take the name between
  // them.
  if (Outcome valid = Validate(service); !valid) return valid;
  return WriteKey(service);
}

Outcome SandboxServiceManager::Start(const std::string& name,
                                     const std::vector<std::string>& arguments) {
  std::lock_guard lock(mutex_);
  if (!HasKey(name) && !Find(name)) return Outcome(kErrorServiceDoesNotExist);
  if (MarkedForDeletion(name)) return Outcome(kErrorServiceMarkedForDelete);
  Entry& entry = EntryFor(name);
  if (entry.state != kServiceStopped) return Outcome(kErrorServiceAlreadyRunning);
  auto start = registry_.GetValue(kHklm, ServiceKey(name), "Start", kView);
  // The Start value in the key wins over the entry's start type. The entry's type counts only for
  // a service without that value.
  if ((start ? start->Number() : entry.startType) == kServiceDisabled) {
    return Outcome(kErrorServiceDisabled);
  }
  // There is no pending state: a started service is running at once.
  SetState(entry, kServiceRunning);
  // Arguments are journaled joined by "|", so {"-a","b"} is recorded as "-a|b".
  journal_.Record("Service.Start", {{"name", entry.name}, {"arguments", Joined(arguments, "|")}});
  return Outcome();
}

Outcome SandboxServiceManager::Stop(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!HasKey(name) && !Find(name)) return Outcome(kErrorServiceDoesNotExist);
  Entry& entry = EntryFor(name);
  if (entry.state == kServiceStopped) return Outcome(kErrorServiceNotActive);
  // Only running and stopped are ever set here, so a pending state comes from the profile's line.
  if (IsPending(entry.state)) return Outcome(kErrorServiceCannotAcceptControl);
  // The line is rewritten as stopped before any removal, so Remove then drops that updated line.
  SetState(entry, kServiceStopped);
  journal_.Record("Service.Stop", {{"name", entry.name}});
  // A service marked for deletion goes as it stops.
  if (MarkedForDeletion(name)) return Remove(name);
  return Outcome();
}

Outcome SandboxServiceManager::Delete(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!HasKey(name) && !Find(name)) return Outcome(kErrorServiceDoesNotExist);
  if (MarkedForDeletion(name)) return Outcome(kErrorServiceMarkedForDelete);
  const Entry* entry = Find(name);
  // Without an entry the service has not run here, so it goes at once, like a stopped one.
  if (!entry || entry->state == kServiceStopped) return Remove(name);
  const std::string key = ServiceKey(name);
  // The key is created first, so a service listed only in [Services] gets a key to carry
  // DeleteFlag.
  Outcome marked = registry_.CreateKey(kHklm, key, kView);
  if (marked) marked = registry_.SetValue(kHklm, key, "DeleteFlag", RegistryValue::Dword(1), kView);
  return marked;
}

void SandboxServiceManager::Restart() {
  std::lock_guard lock(mutex_);
  // Only keys are scanned, since DeleteFlag lives in a service's key.
  for (const std::string& name : registry_.SubKeys(kHklm, kServicesKey, kView)) {
    if (MarkedForDeletion(name)) Remove(name);
  }
}

Outcome SandboxServiceManager::Remove(const std::string& name) {
  if (HasKey(name)) {
    // A failed key deletion returns before the entry is touched, leaving the service whole.
    if (Outcome removed = registry_.DeleteKey(kHklm, ServiceKey(name), kView, true); !removed) {
      return removed;
    }
  }
  // Only the first matching entry is removed.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!SameText(it->name, name, cp_)) continue;
    const Entry gone = *it;
    entries_.erase(it);
    // With no section yet, writing it whole from the remaining entries leaves this service out.
    // listed_ becomes true only if that write succeeds.
    if (!listed_) {
      listed_ = WriteSection();
    } else if (gone.inFile) {
      bool dropped = false;
      // Answers the first line keyed by the service name with an empty string and sets dropped;
      // every other line gets nullopt. Keys are converted from UTF-8 before they are compared with
      // the 8-bit name.
      profile_file_.EditSection("Services",
                                [&](const IniEntry& line) -> std::optional<std::string> {
                                  if (dropped || !SameText(cp_.FromUtf8(line.key), gone.name, cp_))
                                    return std::nullopt;
                                  dropped = true;
                                  return std::string();
                                });
    }
    break;
  }
  return Outcome();
}

std::string SandboxServiceManager::Line(const Entry& entry) const {
  // For example, "Foo=Foo Service; running; auto"; the names are converted from the code page to
  // UTF-8 for the file.
  return cp_.ToUtf8(entry.name) + "=" + cp_.ToUtf8(entry.displayName) + "; " +
         StateWord(entry.state) + "; " + StartWord(entry.startType);
}

// The state goes to the service's line of [Services]: the line is
// rewritten, or added for a service the section does not list yet.
void SandboxServiceManager::SetState(Entry& entry, uint32_t state) {
  entry.state = state;
  // Without the section the whole list is written, with this entry already carrying its new state.
  if (!listed_) {
    listed_ = WriteSection();
    return;
  }
  bool replaced = false;
  std::vector<std::string> appended;
  // A service not yet in the file gets its line appended. One already in the file has its first
  // matching line replaced instead.
  if (!entry.inFile) appended.push_back(Line(entry));
  profile_file_.EditSection(
      "Services",
      [&](const IniEntry& line) -> std::optional<std::string> {
        if (!entry.inFile || replaced || !SameText(cp_.FromUtf8(line.key), entry.name, cp_)) {
          return std::nullopt;
        }
        replaced = true;
        return Line(entry);
      },
      appended);
  // From here on the entry's line is replaced, never appended again.
  entry.inFile = true;
}

// The defaults of a profile without the section become its lines.
bool SandboxServiceManager::WriteSection() {
  // The first line is an ini comment naming the fields.
  std::vector<std::string> lines = {"; name = display name; state; start type"};
  for (Entry& entry : entries_) {
    lines.push_back(Line(entry));
    entry.inFile = true;
  }
  // The callback keeps any line already there, and the entries go in as appended lines. The result
  // tells whether the section was written.
  return profile_file_.EditSection(
      "Services", [](const IniEntry&) { return std::nullopt; }, lines);
}

}  // namespace qm::platform::sandbox
