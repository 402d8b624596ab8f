// The native operations that set up services and ODBC: "Install Service",
// "Control Service", "Install ODBC Driver" and "Create ODBC DSN", with their
// inverses.
#include "engines/native_files.h"
#include "engines/native_operations.h"
#include "engines/native_registry.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::Outcome;
using platform::RegistryValue;
using platform::RootKey;

// Milliseconds that WaitWhile sleeps between two reads of a service's state.
constexpr uint32_t kServicePollMs = 1000;
// Progress weight that each "Control Service" line passes to Report before it acts.
constexpr uint64_t kServiceControlWeight = 2097152;
// Path under HKEY_LOCAL_MACHINE that holds one key per driver and the "ODBC Drivers" list that
// names the installed drivers.
constexpr std::string_view kOdbcDrivers = "SOFTWARE\\ODBC\\ODBCINST.INI";

// An index past the end of the data yields the static empty string, so a short data list reads as
// empty trailing fields and the returned reference stays valid after the call.
const std::string& Field(const StringList& data, size_t i) {
  static const std::string kNone;
  return i < data.size() ? data[i] : kNone;
}

// Plain concatenation, so PackageDataFolder must already end with a backslash, as AcquireSources
// leaves it when it sets the folder.
std::string SourceOf(const Engine& engine, const std::string& archivePath) {
  return engine.startup.PackageDataFolder + archivePath;
}

// "$NULL$" separates a service's dependencies.
std::vector<std::string> Dependencies(const std::string& text) {
  std::vector<std::string> names;
  // Empty pieces are dropped: "A$NULL$$NULL$B" and "A$NULL$B$NULL$" both give {"A", "B"}.
  for (std::string& name : Split(text, "$NULL$")) {
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// Only "0" and "1" are recognised; any other word, the empty field included, disables the service.
uint32_t StartOf(const std::string& word) {
  if (word == "0") return platform::kServiceAutoStart;
  if (word == "1") return platform::kServiceDemandStart;
  return platform::kServiceDisabled;
}

// Only "0" and "1" are recognised; any other word, the empty field included, gives severe error
// control.
uint32_t ErrorControlOf(const std::string& word) {
  if (word == "0") return platform::kServiceErrorIgnore;
  if (word == "1") return platform::kServiceErrorNormal;
  return platform::kServiceErrorSevere;
}

// The attribute lines of an ODBC entry: "name=value" each.
std::vector<std::string> AttributeLines(const std::string& text) {
  std::vector<std::string> lines;
  // Lines that are blank after trimming are dropped; the lines kept are not trimmed themselves.
  for (std::string& line : TextLines(text)) {
    if (!Trim(line).empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Waits while a service is in `pending` state, checking every second.
void WaitWhile(NativeContext& context, const std::string& name, uint32_t pending) {
  platform::ServiceManager& services = context.engine.Machine().ServiceManager();
  // No timeout: the loop ends only when the state leaves `pending` or a terminate is requested.
  while (services.State(name) == pending && !context.TerminateRequested()) {
    context.engine.Machine().Clock().Sleep(kServicePollMs);
  }
}

// The driver's registration after its first file was copied: the usage
// count, the driver's values, and its line among the installed drivers.
// These writes stay when the product goes; the driver's undo entry counts
// the usage down instead.
// The writes of one registration, each checked.
Outcome WriteOdbcDriverKey(platform::Registry& registry, platform::RegistryView view,
                           const std::string& driver, uint32_t usage, const std::string& driverPath,
                           const std::string& setupPath, const std::string& attributes) {
  const std::string key = std::string(kOdbcDrivers) + "\\" + driver;
  if (Outcome made = registry.CreateKey(RootKey::kLocalMachine, key, view); !made) return made;
  // Clears the key's default value; a key that has none reports file-not-found, which is not a
  // failure.
  Outcome cleared = registry.DeleteValue(RootKey::kLocalMachine, key, "", view);
  if (!cleared && cleared.Error() != platform::kErrorFileNotFound) return cleared;
  // UsageCount is written first and Driver and Setup last, so an attribute line named "Driver" or
  // "Setup" is overwritten by the paths.
  std::vector<std::pair<std::string, RegistryValue>> values = {
      {"UsageCount", RegistryValue::Dword(usage)}};
  for (const std::string& line : AttributeLines(attributes)) {
    const size_t equals = line.find('=');
    // A line without '=' is skipped; only the first '=' splits, so "A=b=c" sets A to "b=c".
    if (equals == std::string::npos) continue;
    values.emplace_back(line.substr(0, equals), RegistryValue::String(line.substr(equals + 1)));
  }
  values.emplace_back("Driver", RegistryValue::String(driverPath));
  if (!setupPath.empty()) values.emplace_back("Setup", RegistryValue::String(setupPath));
  // Stops at the first refused write and returns its outcome, leaving earlier values written for
  // RegisterOdbcDriver to take back.
  for (const auto& [name, value] : values) {
    if (Outcome set = registry.SetValue(RootKey::kLocalMachine, key, name, value, view); !set) {
      return set;
    }
  }
  const std::string list = std::string(kOdbcDrivers) + "\\ODBC Drivers";
  if (Outcome made = registry.CreateKey(RootKey::kLocalMachine, list, view); !made) return made;
  return registry.SetValue(RootKey::kLocalMachine, list, driver,
                           RegistryValue::String("Installed"), view);
}

// Registers the driver as the ODBC installer does, all or nothing: a
// registration that fails half way takes back what it wrote, so that a
// refused write leaves no driver key that no undo entry names.
Outcome RegisterOdbcDriver(NativeContext& context, const std::string& driver,
                           const std::string& driverPath, const std::string& setupPath,
                           const std::string& attributes) {
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  const std::string key = std::string(kOdbcDrivers) + "\\" + driver;
  // Read before writing, so that a failed write knows whether to delete the key or only put back
  // the count.
  const bool existed = registry.KeyExists(RootKey::kLocalMachine, key, view);
  std::optional<RegistryValue> count;
  if (existed) count = registry.GetValue(RootKey::kLocalMachine, key, "UsageCount", view);
  // A new key gives 0 and writes 1; an existing DWORD count of 3 writes 4; an existing key without
  // a DWORD count is taken as 1 and writes 2.
  const uint32_t usage = !existed ? 0
                         : count && count->type == platform::kRegDword
                             ? static_cast<uint32_t>(count->Number())
                             : 1;
  const Outcome written =
      WriteOdbcDriverKey(registry, view, driver, usage + 1, driverPath, setupPath, attributes);
  // Success returns at once; below is the rollback of a failed registration, whose own outcomes
  // are ignored so the first error is the one returned.
  if (written) return written;
  if (!existed) {
    registry.DeleteKey(RootKey::kLocalMachine, key, view, true);
  } else if (count) {
    registry.SetValue(RootKey::kLocalMachine, key, "UsageCount", *count, view);
  }
  return written;
}

}  // namespace

// Returns false only when Report refuses or a step is aborted; a skipped copy or an ignored
// failure still lets the run go on.
bool ExecuteInstallService(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& name = Field(data, 1);
  const std::string& displayName = Field(data, 2);
  const std::string& description = Field(data, 3);
  const std::string& folder = Field(data, 6);
  // The group's files go into the folder; the service runs the last one.
  InstallResult last = InstallResult::kSkipped;
  std::string program;
  for (const GroupFile& file : GroupFiles(context.engine, Field(data, 0))) {
    const std::string source = SourceOf(context.engine, file.archivePath);
    const std::string target = IncludeTrailingBackslash(folder) + ExtractFileName(source);
    if (!context.Report(target, 0)) return false;
    last = InstallFile(context, {source, target, FileUndo::kLog});
    if (last == InstallResult::kAborted) return false;
    program = target;
  }
  // The service is created only when the last file was copied now or at restart.
  if (last != InstallResult::kCopied && last != InstallResult::kCopiedAtRestart) return true;

  const std::string object = name + ", " + displayName + ", " + description;
  if (!context.Report(object, 0)) return false;
  platform::ServiceDefinition service;
  service.name = name;
  service.displayName = displayName;
  // "0" gives an own-process service; any other word a shared-process one.
  service.type = Field(data, 7) == "0" ? platform::kServiceOwnProcess
                                       : platform::kServiceShareProcess;
  if (IsTrue(Field(data, 8))) service.type |= platform::kServiceInteractive;
  service.start = StartOf(Field(data, 9));
  service.errorControl = ErrorControlOf(Field(data, 10));
  const std::string& arguments = Field(data, 13);
  // The program path is quoted so spaces in the folder survive; arguments follow after one space
  // only when present.
  service.binaryPath = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  service.dependencies = Dependencies(Field(data, 5));
  service.account = Field(data, 11);
  service.password = Field(data, 12);
  // The undo entry is logged before the create so that a service that exists always has its
  // inverse; it is withdrawn when the failure is ignored.
  context.LogUndo(NativeChange::kCreateService, {name});
  const ChangeResult created = context.Attempt(
      object, [&] { return context.engine.Machine().ServiceManager().Create(service); });
  if (created != ChangeResult::kMade) {
    if (created == ChangeResult::kIgnored) context.WithdrawUndo();
    return created != ChangeResult::kAborted;
  }
  if (!description.empty()) {
    // WriteRegistryValue logs its own inverse; only an abort there fails the line.
    RegistryWrite write{RootKey::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\" + name,
                        "Description", RegistryValue::String(description), false};
    if (WriteRegistryValue(context, write, object) == ChangeResult::kAborted) return false;
  }
  context.Trace("        < " + object + " >");
  return true;
}

bool ExecuteControlService(NativeContext& context, const NativeOperation& operation) {
  const std::string& name = Field(operation.data, 0);
  const std::string& argument = Field(operation.data, 1);
  // A missing or unparseable number gives 0, which starts the service.
  const int64_t number = ParseInteger(Field(operation.data, 2)).value_or(0);
  const bool wait = IsTrue(Field(operation.data, 3));
  if (!context.Report(name, kServiceControlWeight)) return false;
  platform::ServiceManager& services = context.engine.Machine().ServiceManager();
  ChangeResult result = ChangeResult::kMade;
  // Folds any number into 0..2, negatives included: 4 gives 1 (stop), -1 gives (-1 + 3) % 3 = 2
  // (stop and delete).
  switch (((number % 3) + 3) % 3) {
    case 0:
      result = context.Attempt(name, [&] {
        return services.Start(name, argument.empty() ? std::vector<std::string>()
                                                     : std::vector<std::string>{argument});
      });
      // Waiting happens only after a successful request, until the service leaves its
      // start-pending state.
      if (result == ChangeResult::kMade && wait) {
        WaitWhile(context, name, platform::kServiceStartPending);
      }
      break;
    case 1:
      result = context.Attempt(name, [&] { return services.Stop(name); });
      if (result == ChangeResult::kMade && wait) WaitWhile(context, name, platform::kServiceStopPending);
      break;
    default:
      // Stops, then deletes; the delete is tried only when the stop succeeded or the service was
      // not running.
      result = context.Attempt(name, [&]() -> Outcome {
        Outcome stopped = services.Stop(name);
        // A service that does not run is as good as stopped.
        if (!stopped && stopped.Error() != platform::kErrorServiceNotActive) return stopped;
        return services.Delete(name);
      });
      break;
  }
  if (result == ChangeResult::kMade) context.Trace("        < " + name + " >");
  return result != ChangeResult::kAborted;
}

bool ExecuteInstallOdbcDriver(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& driver = Field(data, 1);
  const std::string folder = IncludeTrailingBackslash(Field(data, 2));
  // The driver is registered once, for the first file actually copied; later files of the group
  // are only copied.
  bool registered = false;
  for (const GroupFile& file : GroupFiles(context.engine, Field(data, 0))) {
    const std::string source = SourceOf(context.engine, file.archivePath);
    const std::string target = folder + ExtractFileName(source);
    if (!context.Report(target, 0)) return false;
    // Checked before the copy so that a file this line brought can be removed when registration
    // fails.
    const bool existed = platform::FileExists(context.engine.FileSystem(), target);
    // No file undo is logged here; the driver's undo entry removes the driver and setup files
    // itself.
    const InstallResult copied = InstallFile(context, {source, target, FileUndo::kNone});
    if (copied == InstallResult::kAborted) return false;
    if (registered || (copied != InstallResult::kCopied &&
                       copied != InstallResult::kCopiedAtRestart)) {
      continue;
    }
    registered = true;
    // `file.second` names the setup file within the same folder; empty means no Setup value is
    // written.
    const std::string setupPath = file.second.empty() ? std::string() : folder + file.second;
    const ChangeResult made = context.Attempt(target, [&] {
      return RegisterOdbcDriver(context, driver, target, setupPath, Field(data, 3));
    });
    // The driver's file is undone with its registration; a file this line
    // brought that never got registered goes again at once.
    if (made != ChangeResult::kMade && !existed) RemoveFile(context, target);
    if (made == ChangeResult::kAborted) return false;
    if (made == ChangeResult::kMade) {
      // Logged only after a successful registration; the undo reads driver name, driver path and
      // setup path in that order.
      context.LogUndo(NativeChange::kInstallOdbcDriver, {driver, target, setupPath});
      context.Trace("        < " + driver + " >");
    }
  }
  return true;
}

bool ExecuteCreateOdbcDsn(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& name = Field(data, 0);
  const std::string& driver = Field(data, 1);
  const bool system = IsTrue(Field(data, 2));
  // 5120 is the progress weight this line reports.
  if (!context.Report(name, 5120)) return false;
  // "DSN=name" comes first, followed by the non-blank attribute lines of field 3.
  std::vector<std::string> attributes = {"DSN=" + name};
  for (std::string& line : AttributeLines(Field(data, 3))) attributes.push_back(std::move(line));
  // A data source the installer refuses is let go without a word.
  const Outcome added = context.engine.Machine().OdbcInstaller().ConfigureDataSource(
      system ? platform::kOdbcAddSystemDsn : platform::kOdbcAddUserDsn, driver, attributes);
  // A refused data source returns true, so the run goes on, unless a terminate was requested; no
  // undo entry is logged for it.
  if (!added) return !context.TerminateRequested();
  // The system flag is stored as text so the undo chooses between system and user removal.
  context.LogUndo(NativeChange::kCreateOdbcDsn, {name, driver, BoolText(system)});
  context.Trace("        < " + name + " >");
  return true;
}

// ---- inverses -----------------------------------------------------------

Outcome UndoDeleteService(NativeContext& context, const StringList& data) {
  Outcome deleted = context.engine.Machine().ServiceManager().Delete(Field(data, 0));
  // A service that no longer exists counts as deleted.
  return deleted || deleted.Error() == platform::kErrorServiceDoesNotExist ? Outcome() : deleted;
}

Outcome UndoDeleteOdbcDriver(NativeContext& context, const StringList& data) {
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  const std::string& driver = Field(data, 0);
  const std::string key = std::string(kOdbcDrivers) + "\\" + driver;
  auto count = registry.GetValue(RootKey::kLocalMachine, key, "UsageCount", view);
  // A missing count reads as 0, which leads to full removal, as does a count of 1.
  const uint64_t usage = count ? count->Number() : 0;
  // A count above 1 is only decremented, e.g. 3 becomes 2, and files and keys stay for the other
  // users.
  if (usage > 1) {
    context.Trace("          < " + key + "\\UsageCount\\" + std::to_string(usage - 1) + " >");
    return registry.SetValue(RootKey::kLocalMachine, key, "UsageCount",
                             RegistryValue::Dword(static_cast<uint32_t>(usage - 1)), view);
  }
  // Fields 1 and 2 are the driver and setup paths; an empty setup path is skipped, and the first
  // failed removal stops the undo.
  for (size_t i : {size_t{1}, size_t{2}}) {
    if (Field(data, i).empty()) continue;
    if (Outcome removed = RemoveFile(context, Field(data, i)); !removed) return removed;
  }
  if (registry.KeyExists(RootKey::kLocalMachine, key, view)) {
    if (Outcome deleted = registry.DeleteKey(RootKey::kLocalMachine, key, view, true); !deleted) {
      return deleted;
    }
  }
  Outcome listed = registry.DeleteValue(RootKey::kLocalMachine,
                                        std::string(kOdbcDrivers) + "\\ODBC Drivers", driver, view);
  // A list entry that is already gone counts as removed.
  return listed || listed.Error() == platform::kErrorFileNotFound ? Outcome() : listed;
}

Outcome UndoRemoveOdbcDsn(NativeContext& context, const StringList& data) {
  const bool system = IsTrue(Field(data, 2));
  const Outcome removed = context.engine.Machine().OdbcInstaller().ConfigureDataSource(
      system ? platform::kOdbcRemoveSystemDsn : platform::kOdbcRemoveUserDsn, Field(data, 1),
      {"DSN=" + Field(data, 0)});
  // A data source that is gone already is as removal leaves it.
  return removed || removed.Error() == platform::kErrorFileNotFound ? Outcome() : removed;
}

}  // namespace qm
