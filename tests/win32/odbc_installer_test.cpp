// The ODBC installer's data source configuration. The installer hands a
// request to the setup library that the driver's key names; this program is
// that library for a driver the test registers, so the request is seen as
// the driver gets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "this_program.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <odbcinst.h>

namespace {

// What the setup library was asked, and whether it agrees. The installer
// turns a request for a system data source into the plain request with the
// configuration mode set to system data sources.
struct SetupCall {
  int calls = 0;
  WORD request = 0;
  UWORD mode = 0;
  std::string driver;
  std::vector<std::string> attributes;
};
SetupCall seen;
bool agree = true;

}  // namespace

// The entry point of a driver's setup library, exported by this program.
extern "C" __declspec(dllexport) BOOL WINAPI
    ConfigDSNW(HWND, WORD request, LPCWSTR driver, LPCWSTR attributes) {
  ++seen.calls;
  seen.request = request;
  SQLGetConfigMode(&seen.mode);
  seen.driver = qm::platform::win32::Narrow(driver ? driver : L"");
  seen.attributes.clear();
  for (const wchar_t* item = attributes; item && *item; item += wcslen(item) + 1) {
    seen.attributes.push_back(qm::platform::win32::Narrow(item));
  }
  return agree ? TRUE : FALSE;
}

namespace qm::platform {
namespace {

constexpr char kDriversKey[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\";

class Win32OdbcInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = {};
    agree = true;
    const std::string key = kDriversKey + driver_;
    ASSERT_TRUE(Registry().CreateKey(RootKey::kLocalMachine, key, RegistryView::kDefault).Ok());
    for (const char* name : {"Driver", "Setup"}) {
      ASSERT_TRUE(Registry()
                      .SetValue(RootKey::kLocalMachine, key, name,
                                RegistryValue::String(ThisProgramPath()), RegistryView::kDefault)
                      .Ok());
    }
  }
  void TearDown() override {
    Registry().DeleteKey(RootKey::kLocalMachine, kDriversKey + driver_, RegistryView::kDefault,
                         true);
  }

  platform::Registry& Registry() { return platform_->Registry(); }
  OdbcInstaller& Odbc() { return platform_->OdbcInstaller(); }

  std::unique_ptr<Platform> platform_ = CreatePlatform();
  std::string driver_ = "Quillmark Test Driver " + std::to_string(GetCurrentProcessId());
};

TEST_F(Win32OdbcInstallerTest, TheDriversSetupGetsTheRequestAndItsAttributes) {
  struct Case {
    OdbcRequest request;
    std::vector<std::string> attributes;
    WORD setupRequest;
    UWORD mode;
  };
  const Case cases[] = {
      {kOdbcAddUserDsn,
       {"DSN=Quillmark Orders", "Description=The orders, kept locally",
        "Database=C:\\Data\\orders.db", "Options=a=b;c"},
       ODBC_ADD_DSN,
       ODBC_USER_DSN},
      {kOdbcRemoveUserDsn, {"DSN=Quillmark Orders"}, ODBC_REMOVE_DSN, ODBC_USER_DSN},
      {kOdbcAddSystemDsn,
       {"DSN=Quillmark Stock", "Server=stock.example"},
       ODBC_ADD_DSN,
       ODBC_SYSTEM_DSN},
      {kOdbcRemoveSystemDsn, {"DSN=Quillmark Stock"}, ODBC_REMOVE_DSN, ODBC_SYSTEM_DSN},
  };
  for (const Case& c : cases) {
    seen = {};
    EXPECT_TRUE(Odbc().ConfigureDataSource(c.request, driver_, c.attributes).Ok()) << c.request;
    EXPECT_EQ(seen.calls, 1) << c.request;
    EXPECT_EQ(seen.request, c.setupRequest) << c.request;
    EXPECT_EQ(seen.mode, c.mode) << c.request;
    EXPECT_EQ(seen.driver, driver_) << c.request;
    EXPECT_EQ(seen.attributes, c.attributes) << c.request;
  }
}

TEST_F(Win32OdbcInstallerTest, ARefusedRequestGivesTheInstallersError) {
  agree = false;
  const Outcome refused =
      Odbc().ConfigureDataSource(kOdbcAddSystemDsn, driver_, {"DSN=Quillmark Refused"});
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(refused.Error(), static_cast<uint32_t>(ODBC_ERROR_REQUEST_FAILED));
}

TEST_F(Win32OdbcInstallerTest, AnUnknownDriverIsRefused) {
  const Outcome refused = Odbc().ConfigureDataSource(kOdbcAddUserDsn, "Quillmark Missing Driver",
                                                     {"DSN=Quillmark Nowhere"});
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(refused.Error(), static_cast<uint32_t>(ODBC_ERROR_COMPONENT_NOT_FOUND));
}

}  // namespace
}  // namespace qm::platform
