/*
 * Keeps ODBC data sources in the sandbox registry in the installer's layout: a value per source
 * under ODBC Data Sources naming the driver, and a key per source with Driver (the driver's file)
 * and the other attributes. ConfigureDataSource checks the request kind, resolves the driver
 * through ODBCINST.INI and takes the DSN attribute. It then calls Add or Remove under
 * HKEY_LOCAL_MACHINE for system sources or HKEY_CURRENT_USER for user ones. Add removes an
 * existing source first and undoes a partial write with Remove.
 */
#include "sandbox/sandbox_odbc_installer.h"

#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

// ODBC of a 32-bit program: SOFTWARE is its view of HKEY_LOCAL_MACHINE.
constexpr RegistryView kView = RegistryView::kDefault;
constexpr const char* kDrivers = "SOFTWARE\\ODBC\\ODBCINST.INI";
constexpr const char* kSources = "SOFTWARE\\ODBC\\ODBC.INI";
constexpr const char* kSourceList = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
// Longer names are refused by IsValidDataSourceName.
constexpr size_t kMaxDataSourceName = 32;

std::string SourceKey(const std::string& dsn) { return std::string(kSources) + "\\" + dsn; }

}  // namespace

// Only the name is trimmed: " Server = db " gives "Server" and " db ". "=x" gives an empty name.
std::optional<std::pair<std::string, std::string>> OdbcAttribute(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return std::make_pair(Trim(text.substr(0, equals)), text.substr(equals + 1));
}

bool IsValidDataSourceName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxDataSourceName &&
         name.find_first_of("[]{}(),;?*=!@\\") == std::string::npos;
}

std::optional<std::string> SandboxOdbcInstaller::DriverFile(const std::string& driver) {
  // A backslash in the name would make the key path reach a deeper key.
  if (driver.empty() || driver.find('\\') != std::string::npos) return std::nullopt;
  const std::string key = std::string(kDrivers) + "\\" + driver;
  auto file = registry_.GetValue(RootKey::kLocalMachine, key, "Driver", kView);
  if (!file || !file->IsString() || file->data.empty()) return std::nullopt;
  // The installer loads the driver's setup library, which is the driver's
  // own library when none is named.
  std::string setup = file->data;
  auto named = registry_.GetValue(RootKey::kLocalMachine, key, "Setup", kView);
  if (named && named->IsString() && !named->data.empty()) setup = named->data;
  // The setup library must exist, but the Driver file is what is returned and recorded.
  if (!FileExists(files_, setup)) return std::nullopt;
  return file->data;
}

Outcome SandboxOdbcInstaller::ConfigureDataSource(OdbcRequest request, const std::string& driver,
                                                  const std::vector<std::string>& attributes) {
  const bool add = request == kOdbcAddUserDsn || request == kOdbcAddSystemDsn;
  const bool system = request == kOdbcAddSystemDsn || request == kOdbcRemoveSystemDsn;
  if (!add && request != kOdbcRemoveUserDsn && request != kOdbcRemoveSystemDsn) {
    return Outcome(kErrorInvalidParameter);
  }
  auto driverFile = DriverFile(driver);
  // The driver must resolve even for a removal.
  if (!driverFile) return Outcome(kErrorFileNotFound);
  std::optional<std::string> dsn;
  std::vector<std::string> others;
  for (const std::string& text : attributes) {
    auto attribute = OdbcAttribute(text);
    // Attributes without '=' are dropped entirely.
    if (!attribute) continue;
    // Only the first DSN is taken; a later "DSN=" stays among the others and is written as a
    // value.
    if (!dsn && SameText(attribute->first, "DSN", cp_)) {
      dsn = Trim(attribute->second);
    } else {
      others.push_back(text);
    }
  }
  if (!dsn || !IsValidDataSourceName(*dsn)) return Outcome(kErrorInvalidName);
  const RootKey root = system ? RootKey::kLocalMachine : RootKey::kCurrentUser;
  return add ? Add(root, *dsn, driver, *driverFile, others) : Remove(root, *dsn);
}

// The driver's setup writes the data source anew: an old one of the name
// goes first.
Outcome SandboxOdbcInstaller::Add(RootKey root, const std::string& dsn, const std::string& driver,
                                  const std::string& driverFile,
                                  const std::vector<std::string>& attributes) {
  const std::string key = SourceKey(dsn);
  if (registry_.KeyExists(root, key, kView)) {
    // If the old key cannot be deleted, the add stops with that outcome.
    if (Outcome removed = registry_.DeleteKey(root, key, kView, true); !removed) return removed;
  }
  Outcome made = registry_.CreateKey(root, kSourceList, kView);
  if (made) made = registry_.SetValue(root, kSourceList, dsn, RegistryValue::String(driver), kView);
  if (made) made = registry_.CreateKey(root, key, kView);
  if (made)
    made = registry_.SetValue(root, key, "Driver", RegistryValue::String(driverFile), kView);
  for (size_t i = 0; made && i < attributes.size(); ++i) {
    // Dereferencing is sound because `others` holds only texts with '='.
    auto [name, value] = *OdbcAttribute(attributes[i]);
    if (name.empty()) continue;
    made = registry_.SetValue(root, key, name, RegistryValue::String(value), kView);
  }
  // A data source is added whole or not at all.
  if (!made) Remove(root, dsn);
  return made;
}

// A data source that is not there counts as removed.
Outcome SandboxOdbcInstaller::Remove(RootKey root, const std::string& dsn) {
  const std::string key = SourceKey(dsn);
  if (registry_.KeyExists(root, key, kView)) {
    if (Outcome removed = registry_.DeleteKey(root, key, kView, true); !removed) return removed;
  }
  // The key goes first, then the list entry; a failure deleting the key leaves the entry.
  if (registry_.GetValue(root, kSourceList, dsn, kView)) {
    return registry_.DeleteValue(root, kSourceList, dsn, kView);
  }
  return Outcome();
}

}  // namespace qm::platform::sandbox
