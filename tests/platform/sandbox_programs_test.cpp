/*
 * Tests RunAndWait of the sandbox's program runner. The runner answers only registration commands:
 * regsvr32 of the system in silent mode for an existing DLL, or an existing exe given one
 * /regserver or /unregserver switch. An answered command returns an exit code and is journaled as
 * Program.Run; any other command returns nullopt and is journaled as Program.NotRun.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace qm::platform::sandbox {
namespace {

class RunAndWaitTest : public MachineTest {};

TEST_F(RunAndWaitTest, OnlyRegistrationsAreAnsweredAsDone) {
  FileSystem& files = Machine().FileSystem();
  ASSERT_TRUE(ForceDirectories(files, "C:\\Program Files\\Acme"));
  ASSERT_TRUE(WriteWholeFile(files, "C:\\Program Files\\Acme\\acme.dll", "MZ"));
  ASSERT_TRUE(WriteWholeFile(files, "C:\\Program Files\\Acme\\server.exe", "MZ"));
  // regsvr32 counts only when it is bare or in the system32 or SysWOW64 folder. Switches match
  // with '/' or '-' in any case; /u is allowed, /s is required and /i is refused. A missing DLL
  // gives 3. For an exe, the file must exist and its only argument must be a single registration
  // switch.
  struct Case {
    const char* command;
    std::optional<uint32_t> exit;
  } cases[] = {
      {"C:\\Windows\\system32\\regsvr32.exe \"C:\\Program Files\\Acme\\acme.dll\" /s", 0},
      {"\"C:\\Windows\\SysWOW64\\regsvr32.exe\" /u /s \"C:\\Program Files\\Acme\\acme.dll\"", 0},
      {"regsvr32.exe -S \"C:\\Program Files\\Acme\\acme.dll\"", 0},
      {"C:\\Windows\\system32\\regsvr32.exe /s \"C:\\Program Files\\Acme\\missing.dll\"", 3},
      {"\"C:\\Program Files\\Acme\\server.exe\" /regserver", 0},
      {"\"C:\\Program Files\\Acme\\server.exe\" -UnregServer", 0},
      // Not the system's tool, not silent, other switches, other programs.
      {"C:\\Tools\\regsvr32.exe /s \"C:\\Program Files\\Acme\\acme.dll\"", std::nullopt},
      {"C:\\Windows\\system32\\regsvr32.exe \"C:\\Program Files\\Acme\\acme.dll\"", std::nullopt},
      {"C:\\Windows\\system32\\regsvr32.exe /s /i \"C:\\Program Files\\Acme\\acme.dll\"",
       std::nullopt},
      {"C:\\Windows\\system32\\regsvr32.exe /s", std::nullopt},
      {"\"C:\\Program Files\\Acme\\missing.exe\" /regserver", std::nullopt},
      {"\"C:\\Program Files\\Acme\\server.exe\" /regserver /x", std::nullopt},
      {"\"C:\\Program Files\\Acme\\server.exe\"", std::nullopt},
      {"C:\\Windows\\notepad.exe", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Machine().Programs().RunAndWait(c.command), c.exit) << c.command;
  }
  const std::string journal = ReadHost(machine_ / "journal.log");
  // The journal writes the command with a backslash before each quote and backslash.
  EXPECT_NE(journal.find("Program.Run command=\"\\\"C:\\\\Program Files\\\\Acme\\\\server.exe\\\" "
                         "/regserver\" exit=\"0\""),
            std::string::npos);
  EXPECT_NE(journal.find("Program.NotRun command=\"C:\\\\Windows\\\\notepad.exe\""),
            std::string::npos);
}

}  // namespace
}  // namespace qm::platform::sandbox
