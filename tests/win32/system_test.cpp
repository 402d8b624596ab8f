/*
 * Checks the platform's system services against the machine the tests run on: shell folder paths,
 * Windows Installer's answer for an unknown product, the system drive's type, version and bitness,
 * environment variables and the clock. The fixture gives each test its own platform from
 * CreatePlatform. Answers are compared either with fixed expectations or with the same Win32 call
 * made directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "win32/windows_api.h"

namespace qm::platform {
namespace {

class Win32SystemTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform_ = CreatePlatform();
};

TEST_F(Win32SystemTest, ShellFoldersComeWithoutTrailingBackslash) {
  ShellFolders& shell = platform_->ShellFolders();
  // Each of these four folders must resolve and must not end in a backslash, so joining with "\\"
  // gives exactly one separator.
  for (int csidl : {kCsidlProgramFiles, kCsidlWindows, kCsidlCommonAppData, kCsidlPersonal}) {
    std::string folder = shell.FolderPath(csidl);
    ASSERT_FALSE(folder.empty()) << csidl;
    EXPECT_NE(folder.back(), '\\') << folder;
  }
  // An id that no folder answers to gives an empty string rather than a failure.
  EXPECT_EQ(shell.FolderPath(0x7FFF), "");
}

TEST_F(Win32SystemTest, AnUnknownProductIsUnknownToWindowsInstaller) {
  WindowsInstaller& installer = platform_->WindowsInstaller();
  // A made-up product code: its state must be unknown and its info absent.
  const std::string product = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  EXPECT_EQ(installer.ProductState(product), kProductUnknown);
  EXPECT_FALSE(installer.ProductInfo(product, "PackageCode"));
}

TEST_F(Win32SystemTest, TheSystemDriveIsAFixedDisk) {
  EXPECT_EQ(platform_->FileSystem().DriveType("C:\\Windows\\"), kDriveFixed);
}

TEST_F(Win32SystemTest, VersionAndBitnessDescribeThisMachine) {
  SystemInfo& system = platform_->SystemInfo();
  WindowsVersion version = system.Version();
  EXPECT_TRUE(version.IsNT());
  EXPECT_TRUE(version.AtLeast(5, 0)) << version.major << "." << version.minor;
  EXPECT_GT(version.build, 0u);
  EXPECT_GE(version.productType, kWorkstation);
  EXPECT_LE(version.productType, kServer);
  // A 64-bit process implies 64-bit Windows, but a 32-bit process proves nothing either way, so
  // only that one direction is checked.
  EXPECT_EQ(system.Is64BitProcess(), sizeof(void*) == 8);
  if (system.Is64BitProcess()) {
    EXPECT_TRUE(system.Is64BitWindows());
  }
  EXPECT_EQ(system.AnsiCodePage(), static_cast<int>(GetACP()));
  EXPECT_FALSE(system.UserName().empty());
  EXPECT_FALSE(system.ComputerName().empty());
  system.IsAdministrator();  // must answer without failing; either answer is right here
}

TEST_F(Win32SystemTest, EnvironmentRoundTrip) {
  Environment& env = platform_->Environment();
  const std::string name = "QUILLMARK_TEST_VARIABLE";
  ASSERT_TRUE(env.Set(name, "value"));
  // A lookup with the name in lower case must find the value stored under the upper-case name.
  EXPECT_EQ(env.Get("quillmark_test_variable"), "value") << "names ignore letter case";
  // An undefined variable stays in the text with its percent signs.
  EXPECT_EQ(env.ExpandStrings("[%QUILLMARK_TEST_VARIABLE%] %QUILLMARK_NO_SUCH%"),
            "[value] %QUILLMARK_NO_SUCH%");

  // A 1000-character value, expanded twice back to back, must give exactly 2000 characters.
  std::string longValue(1000, 'x');
  ASSERT_TRUE(env.Set(name, longValue));
  EXPECT_EQ(env.Get(name), longValue);
  EXPECT_EQ(env.ExpandStrings("%" + name + "%%" + name + "%"), longValue + longValue);

  // Setting an empty value keeps the variable defined, unlike Remove below.
  ASSERT_TRUE(env.Set(name, ""));
  auto empty = env.Get(name);
  ASSERT_TRUE(empty) << "an empty value is still a value";
  EXPECT_EQ(*empty, "");

  EXPECT_TRUE(env.Remove(name));
  EXPECT_FALSE(env.Get(name));
  EXPECT_EQ(env.ExpandStrings(""), "");
}

TEST_F(Win32SystemTest, ClockAdvancesAndReadsAPlausibleDate) {
  Clock& clock = platform_->Clock();
  uint32_t before = clock.TickCount();
  clock.Sleep(20);
  // Only a change is required, not a 20 ms difference.
  EXPECT_NE(clock.TickCount(), before);
  LocalTime now = clock.Now();
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_GE(now.dayOfWeek, 0);
  EXPECT_LE(now.dayOfWeek, 6);
  EXPECT_LT(now.hour, 24);
}

}  // namespace
}  // namespace qm::platform
