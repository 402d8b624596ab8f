/*
 * Tests a sandbox machine's OdbcInstaller: adding and removing system and user data sources for a
 * driver registered in the registry, and the error codes of the requests it refuses. Drivers are
 * registered through the fixture's registry in the default view, and their library is written
 * through the machine's file system.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace qm::platform::sandbox {
namespace {

constexpr RootKey kHklm = RootKey::kLocalMachine;
constexpr RootKey kHkcu = RootKey::kCurrentUser;

class OdbcInstallerTest : public MachineTest {
 protected:
  // A driver registered as "Install ODBC Driver" registers one, in the
  // engine's (32-bit) view.
  void RegisterDriver(const std::string& name, const std::string& file) {
    Registry& reg = Machine().Registry();
    const std::string key = "SOFTWARE\\ODBC\\ODBCINST.INI\\" + name;
    reg.CreateKey(kHklm, key, RegistryView::kDefault);
    reg.SetValue(kHklm, key, "Driver", RegistryValue::String(file), RegistryView::kDefault);
    // The library gets a two-byte content only so that it exists; the "Gone Driver" case shows
    // that a missing file is refused.
    WriteWholeFile(Machine().FileSystem(), file, "MZ");
  }
  // Gives only the data of a value, or nullopt when the value is missing.
  std::optional<std::string> Value(RootKey root, const std::string& key, const std::string& name,
                                   RegistryView view = RegistryView::kDefault) {
    auto value = Machine().Registry().GetValue(root, key, name, view);
    if (!value) return std::nullopt;
    return value->data;
  }
};

// A system data source goes under HKLM and a user one under HKCU. Each gets its own key, with the
// Driver copied from the driver's registration, and an entry in "ODBC Data Sources" naming the
// driver.
TEST_F(OdbcInstallerTest, AddAndRemoveDataSourcesAsTheDriversSetupDoes) {
  RegisterDriver("Acme Driver", "C:\\Windows\\SysWOW64\\acmeodbc.dll");
  OdbcInstaller& odbc = Machine().OdbcInstaller();
  struct Case {
    OdbcRequest add, remove;
    RootKey root;
  } cases[] = {{kOdbcAddSystemDsn, kOdbcRemoveSystemDsn, kHklm},
               {kOdbcAddUserDsn, kOdbcRemoveUserDsn, kHkcu}};
  for (const auto& c : cases) {
    ASSERT_TRUE(odbc.ConfigureDataSource(
        c.add, "Acme Driver", {"DSN=Acme Data", "Database=C:\\data\\acme.db", "Port=5"}));
    const std::string key = "SOFTWARE\\ODBC\\ODBC.INI\\Acme Data";
    EXPECT_EQ(Value(c.root, key, "Driver"), "C:\\Windows\\SysWOW64\\acmeodbc.dll");
    EXPECT_EQ(Value(c.root, key, "Database"), "C:\\data\\acme.db");
    EXPECT_EQ(Value(c.root, key, "Port"), "5");
    EXPECT_EQ(Value(c.root, "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", "Acme Data"),
              "Acme Driver");
    // Added again, the data source is written anew.
    ASSERT_TRUE(odbc.ConfigureDataSource(c.add, "Acme Driver", {"DSN=Acme Data", "Port=6"}));
    // Database is gone, so the key was replaced rather than merged with the new attributes.
    EXPECT_EQ(Value(c.root, key, "Database"), std::nullopt);
    EXPECT_EQ(Value(c.root, key, "Port"), "6");

    ASSERT_TRUE(odbc.ConfigureDataSource(c.remove, "Acme Driver", {"DSN=Acme Data"}));
    EXPECT_FALSE(Machine().Registry().KeyExists(c.root, key, RegistryView::kDefault));
    EXPECT_EQ(Value(c.root, "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", "Acme Data"),
              std::nullopt);
    // Removing a data source that no longer exists still succeeds.
    EXPECT_TRUE(odbc.ConfigureDataSource(c.remove, "Acme Driver", {"DSN=Acme Data"}));
  }
  // The 32-bit engine's system data sources are the 32-bit ODBC's.
  odbc.ConfigureDataSource(kOdbcAddSystemDsn, "Acme Driver", {"DSN=Wow"});
  // In the 64-bit view, the same HKLM key sits under Wow6432Node.
  EXPECT_EQ(Value(kHklm, "SOFTWARE\\Wow6432Node\\ODBC\\ODBC.INI\\Wow", "Driver", RegistryView::k64),
            "C:\\Windows\\SysWOW64\\acmeodbc.dll");
}

// A driver that is not registered, or whose file is missing, gives kErrorFileNotFound, even for a
// removal. A missing DSN, one with brackets or one 33 characters long gives kErrorInvalidName. A
// request that is no add or remove gives kErrorInvalidParameter.
TEST_F(OdbcInstallerTest, RequestsTheInstallerRefuses) {
  RegisterDriver("Acme Driver", "C:\\Windows\\SysWOW64\\acmeodbc.dll");
  Registry& reg = Machine().Registry();
  reg.CreateKey(kHklm, "SOFTWARE\\ODBC\\ODBCINST.INI\\Gone Driver", RegistryView::kDefault);
  reg.SetValue(kHklm, "SOFTWARE\\ODBC\\ODBCINST.INI\\Gone Driver", "Driver",
               RegistryValue::String("C:\\nowhere\\gone.dll"), RegistryView::kDefault);
  struct Case {
    const char* what;
    OdbcRequest request;
    const char* driver;
    std::vector<std::string> attributes;
    uint32_t error;
  } cases[] = {
      {"unregistered driver", kOdbcAddSystemDsn, "Other Driver", {"DSN=x"}, kErrorFileNotFound},
      {"driver without its library", kOdbcAddUserDsn, "Gone Driver", {"DSN=x"}, kErrorFileNotFound},
      {"removal for an unregistered driver",
       kOdbcRemoveUserDsn,
       "Other Driver",
       {"DSN=x"},
       kErrorFileNotFound},
      {"no data source name", kOdbcAddUserDsn, "Acme Driver", {"Database=x"}, kErrorInvalidName},
      {"a name with a bracket", kOdbcAddUserDsn, "Acme Driver", {"DSN=a[b]"}, kErrorInvalidName},
      {"a long name",
       kOdbcAddUserDsn,
       "Acme Driver",
       {"DSN=" + std::string(33, 'x')},
       kErrorInvalidName},
      {"another request",
       static_cast<OdbcRequest>(2),
       "Acme Driver",
       {"DSN=x"},
       kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        Machine().OdbcInstaller().ConfigureDataSource(c.request, c.driver, c.attributes).Error(),
        c.error)
        << c.what;
  }
  // No refused user request may leave the HKCU "ODBC Data Sources" key behind.
  EXPECT_FALSE(
      reg.KeyExists(kHkcu, "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", RegistryView::kDefault));
}

}  // namespace
}  // namespace qm::platform::sandbox
