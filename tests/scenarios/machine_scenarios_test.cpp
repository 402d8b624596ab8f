// The machine a package runs on, seen from outside: a profile whose folders
// lead out of the machine changes nothing on the host, and a disk that runs
// full leaves a journal that says which write failed.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;

constexpr const char* kExitScript = "Set Variable | CODE | 7\nTerminate with Exit Code | $CODE$\n";

// Folders that are empty, relative or off the machine's drives.
constexpr const char* kMalformedProfile =
    "[Folders]\n"
    "Windows=\n"
    "System=relative\\path\n"
    "Temp=\\Temp\n"
    "CommonAppData=Z:\\tmp\n"
    "Fonts=C:Fonts\n";

using MachineScenario = PackageScenario;

// What the engine could have made on the host from those folders.
const char* const kHostLeaks[] = {"/Temp", "/Installer", "/System32", "/inf", "/path"};

TEST_F(MachineScenario, AMalformedProfileCreatesNothingOnTheHost) {
  Project(kExitScript);
  Pack();
  for (const char* leak : kHostLeaks) ASSERT_FALSE(fs::exists(leak)) << leak;
  WriteFile(machine_ / "machine.ini", kMalformedProfile);
  const fs::path cwd = root_ / "cwd";
  fs::create_directories(cwd);
  // As the user running the tests (root, when it is: a leak would show).
  EXPECT_EQ(Run("cd " + Quote(cwd.string()) + " && QUILLMARK_MACHINE=" + Quote(machine_.string()) +
                " " + Quote((package_ / "setup.exe").string()) + " /s > /dev/null 2>&1"),
            7);
  EXPECT_TRUE(fs::is_empty(cwd));
  for (const char* leak : kHostLeaks) EXPECT_FALSE(fs::exists(leak)) << leak;
  std::string journal = Journal();
  EXPECT_NE(journal.find("Profile.Refused section=\"Folders\" key=\"Windows\" value=\"\" "
                         "reason=\"empty\" default=\"C:\\\\Windows\""),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("key=\"Temp\" value=\"\\\\Temp\" reason=\"relative\""), std::string::npos);
  EXPECT_EQ(journal.find("File.Refused"), std::string::npos) << journal;
  EXPECT_TRUE(fs::exists(machine_ / "drive_c" / "Windows" / "System32" / "winver.exe"));

  // As an unprivileged user, so that an attempt on the host would show as a
  // refused call rather than as a file: the run creates nothing and is
  // refused nothing.
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root to drop";
  fs::remove_all(machine_);
  WriteFile(machine_ / "machine.ini", kMalformedProfile);
  ASSERT_EQ(Run("chown -R 65534:65534 " + Quote(root_.string())), 0);
  EXPECT_EQ(Run("cd " + Quote(cwd.string()) +
                " && setpriv --reuid=65534 --regid=65534 --clear-groups -- env HOME=/nonexistent "
                "QUILLMARK_MACHINE=" +
                Quote(machine_.string()) + " " + Quote((package_ / "setup.exe").string()) +
                " /s > /dev/null 2>&1"),
            7);
  EXPECT_TRUE(fs::is_empty(cwd));
  journal = Journal();
  EXPECT_NE(journal.find("Profile.Refused"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("File.Refused"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("File.WriteFailed"), std::string::npos) << journal;
}

// The machine on a small file system of its own that the package fills.
class FullDiskScenario : public PackageScenario {
 protected:
  void SetUp() override {
    PackageScenario::SetUp();
    disk_ = root_ / "disk";
    fs::create_directories(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=4m") != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    mounted_ = true;
    machine_ = disk_ / "machine";
  }
  void TearDown() override {
    if (mounted_) ::umount(disk_.c_str());
    PackageScenario::TearDown();
  }
  fs::path disk_;
  bool mounted_ = false;
};

TEST_F(FullDiskScenario, TheJournalNamesTheWriteThatFailed) {
  // About 6.5 MB of text, written to a file on a disk with 4 MB.
  std::string script = "Set Variable | T | 0123456789abcdef0123456789abcdef0123456789abcdef01234567"
                       "89abcdef0123456789abcdef\n";
  for (int i = 0; i < 16; ++i) script += "Set Variable | T | $T$$T$\n";
  script += "Write to Text File | C:\\big.txt | $T$\n";
  script += "Terminate with Exit Code | 3\n";
  Project(script);
  Pack();
  // The trace log on another disk, which has room.
  fs::create_directories(root_ / "logs");
  WriteFile(machine_ / "machine.ini", "[Host]\nWritable=" + (root_ / "logs").string() + "\n");
  const std::string log = "Z:" + (root_ / "logs" / "setup.log").string();
  EXPECT_EQ(Start("/s " + Quote("/l=" + log)), 3);
  const std::string trace = NarrowUtf16(ReadFile(root_ / "logs" / "setup.log"));
  EXPECT_NE(trace.find("      <WriteFailed> C:\\big.txt: There is not enough space on the disk.\r\n"),
            std::string::npos)
      << trace;
  const std::string journal = Journal();
  const std::string expected =
      " File.WriteFailed operation=\"Write\" path=\"C:\\\\big.txt\" error=\"112\" "
      "text=\"There is not enough space on the disk.\" host=\"No space left on device\"\n";
  EXPECT_NE(journal.find(expected), std::string::npos) << journal;
  EXPECT_FALSE(SupportFoldersLeft());
}

}  // namespace

namespace {

// A REG_MULTI_SZ in the export's text form: UTF-16LE items, each ending in
// a zero, then one more zero (ASCII items only).
std::string MultiSzHex(const std::vector<std::string>& items) {
  std::string bytes;
  for (const std::string& item : items) {
    for (char c : item) bytes += std::string(1, c) + '\0';
    bytes += std::string(2, '\0');
  }
  bytes += std::string(2, '\0');
  std::string hex;
  for (unsigned char b : bytes) {
    char piece[4];
    std::snprintf(piece, sizeof piece, "%02x,", b);
    hex += piece;
  }
  hex.pop_back();
  return "hex(7):" + hex;
}

// Delayed moves an author (or a run) left in the registry in Windows' own
// form are carried out by "quillmark-machine restart", as Windows does
// while it starts.
TEST_F(MachineScenario, TheMachineToolRestartsTheMachine) {
  Project(kExitScript);
  Pack();
  ASSERT_EQ(Start("/s"), 7);  // the machine exists
  WriteFile(machine_ / "drive_c" / "Acme" / "new.dll", "new");
  WriteFile(machine_ / "drive_c" / "Acme" / "old.dll", "old");
  WriteFile(machine_ / "drive_c" / "Acme" / "stale.log", "stale");
  WriteFile(machine_ / "registry" / "HKEY_LOCAL_MACHINE.changes.reg",
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager]\n"
            "\"PendingFileRenameOperations\"=" +
                MultiSzHex({"\\??\\C:\\Acme\\new.dll", "!\\??\\C:\\Acme\\old.dll",
                            "\\??\\C:\\Acme\\stale.log", ""}) +
                "\n");
  EXPECT_EQ(Run(Quote(QM_MACHINE_TOOL) + " restart " + Quote(machine_.string()) + " > /dev/null"),
            0);
  EXPECT_EQ(ReadFile(machine_ / "drive_c" / "Acme" / "old.dll"), "new");
  EXPECT_FALSE(fs::exists(machine_ / "drive_c" / "Acme" / "new.dll"));
  EXPECT_FALSE(fs::exists(machine_ / "drive_c" / "Acme" / "stale.log"));
  EXPECT_EQ(ReadFile(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg").find("PendingFileRename"),
            std::string::npos);
  EXPECT_NE(Journal().find(" Machine.Restarted done=\"2\" failed=\"0\"\n"), std::string::npos);
  EXPECT_EQ(Run(Quote(QM_MACHINE_TOOL) + " reboot > /dev/null 2>&1"), 2);
}

}  // namespace
