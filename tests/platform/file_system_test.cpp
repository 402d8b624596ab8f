/*
 * Drives the sandbox machine's file system with Windows paths, through FileSystem and its helper
 * functions, and checks the result both through those calls and in the host folders behind them
 * via the fixture's Drive, ReadHost and WriteHost. Names are matched regardless of case.
 * Attributes and file times are checked again after Reopen starts a new engine run on the same
 * machine. Delayed moves are checked as the multi-string value stored in the registry, then
 * carried out by RestartMachine on a reopened machine, with their results journaled. The last test
 * parses and formats that registry value directly.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "machine_fixture.h"
#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

class SandboxFileSystemTest : public MachineTest {
 protected:
  // Tests fetch this again after Reopen so they act on the reopened machine.
  FileSystem& Fs() { return Machine().FileSystem(); }
};

TEST_F(SandboxFileSystemTest, WritesReadsCopiesMovesAndDeletes) {
  FileSystem& fs = Fs();
  // Every missing level of the path is created in one call.
  ASSERT_TRUE(ForceDirectories(fs, "C:\\Program Files\\Acme\\Bin"));
  EXPECT_TRUE(std::filesystem::is_directory(Drive("Program Files/Acme/Bin")));
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\Program Files\\Acme\\Bin\\Tool.cfg", "one"));
  // The path differs only in case, so the append reaches the same host file, giving "one+two".
  EXPECT_TRUE(AppendToFile(fs, "c:\\program files\\acme\\bin\\TOOL.CFG", "+two"));
  EXPECT_EQ(ReadHost(Drive("Program Files/Acme/Bin/Tool.cfg")), "one+two");
  // Reading starts at offset 3 of "one+two". A count past the end just stops at the end, returning
  // "+two".
  EXPECT_EQ(ReadFileRange(fs, "C:\\Program Files\\Acme\\Bin\\Tool.cfg", 3, 100).value(), "+two");

  EXPECT_TRUE(fs.CopyFile("C:\\Program Files\\Acme\\Bin\\Tool.cfg", "C:\\copy.cfg", true));
  // With the third argument true, copying onto an existing name fails. "COPY.CFG" matches the
  // "copy.cfg" made just before, while false lets the copy overwrite it.
  EXPECT_FALSE(fs.CopyFile("C:\\Program Files\\Acme\\Bin\\Tool.cfg", "C:\\COPY.CFG", true));
  EXPECT_TRUE(fs.CopyFile("C:\\Program Files\\Acme\\Bin\\Tool.cfg", "C:\\COPY.CFG", false));
  EXPECT_FALSE(fs.CopyFile("C:\\missing.cfg", "C:\\other.cfg", false));
  EXPECT_EQ(ReadHost(Drive("copy.cfg")), "one+two");

  // The target matches the existing Tool.cfg regardless of case, so the move fails rather than
  // replacing it.
  EXPECT_FALSE(fs.MoveFile("C:\\copy.cfg", "C:\\Program Files\\Acme\\Bin\\tool.cfg"));
  EXPECT_TRUE(fs.MoveFile("C:\\copy.cfg", "C:\\Moved.cfg"));
  // Renaming a file to its own name in another case succeeds, and the host file takes the new
  // spelling.
  EXPECT_TRUE(fs.MoveFile("C:\\moved.cfg", "C:\\MOVED.cfg"));  // a change of case only
  EXPECT_TRUE(std::filesystem::exists(Drive("MOVED.cfg")));
  EXPECT_TRUE(fs.MoveFile("C:\\Program Files\\Acme", "C:\\Acme"));  // folders move too
  EXPECT_TRUE(FileExists(fs, "C:\\Acme\\Bin\\Tool.cfg"));

  // Each call must fail without changing anything: a folder that already exists, a folder whose
  // parent is missing, a folder that is not empty, a folder passed to DeleteFile, a second delete,
  // a drive root, a folder opened as a file, and a missing file opened read-write.
  EXPECT_FALSE(fs.CreateDirectory("C:\\Acme"));
  EXPECT_FALSE(fs.CreateDirectory("C:\\No\\Parent"));
  EXPECT_FALSE(fs.RemoveDirectory("C:\\Acme\\Bin"));  // not empty
  EXPECT_FALSE(fs.DeleteFile("C:\\Acme\\Bin"));
  EXPECT_TRUE(fs.DeleteFile("C:\\Acme\\Bin\\Tool.cfg"));
  EXPECT_FALSE(fs.DeleteFile("C:\\Acme\\Bin\\Tool.cfg"));
  EXPECT_TRUE(fs.RemoveDirectory("C:\\Acme\\Bin"));
  EXPECT_FALSE(fs.RemoveDirectory("C:\\"));
  EXPECT_FALSE(fs.Open("C:\\Acme", OpenMode::kRead));
  EXPECT_FALSE(fs.Open("C:\\nothing.txt", OpenMode::kReadWrite));
}

TEST_F(SandboxFileSystemTest, AttributesRoundTripAndReadOnlyIsEnforced) {
  ASSERT_TRUE(WriteWholeFile(Fs(), "C:\\a.txt", "x"));
  EXPECT_EQ(Fs().GetAttributes("C:\\a.txt"), kAttrArchive);  // a new file
  EXPECT_EQ(Fs().GetAttributes("C:\\Windows"), kAttrDirectory);
  EXPECT_FALSE(Fs().GetAttributes("C:\\none"));

  // Each case gives the mask passed to SetAttributes and the mask read back. Bits that cannot be
  // set are dropped, and 0 reads back as normal.
  struct Case {
    uint32_t set;
    uint32_t read;
  } cases[] = {
      {kAttrHidden | kAttrSystem, kAttrHidden | kAttrSystem},
      {kAttrNormal, kAttrNormal},
      {kAttrReadOnly | kAttrArchive, kAttrReadOnly | kAttrArchive},
      {kAttrHidden | kAttrDirectory | kAttrCompressed, kAttrHidden},  // not settable bits
      {0, kAttrNormal},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Fs().SetAttributes("C:\\a.txt", c.set));
    // The attributes are read with a different case of the name, then again from a reopened
    // machine, so both the lookup and the stored record are checked.
    EXPECT_EQ(Fs().GetAttributes("C:\\A.TXT"), c.read) << c.set;
    // The next run of the engine sees the same.
    EXPECT_EQ(Reopen().FileSystem().GetAttributes("C:\\a.txt"), c.read) << c.set;
  }

  FileSystem& again = Fs();
  ASSERT_TRUE(again.SetAttributes("C:\\a.txt", kAttrReadOnly | kAttrHidden));
  struct stat st;
  ASSERT_EQ(::stat(Drive("a.txt").c_str(), &st), 0);
  // No write bit is left in the host mode (0222 masks them), so the host file is read-only as
  // well.
  EXPECT_EQ(st.st_mode & 0222, 0u);  // the host sees it read-only too
  EXPECT_FALSE(again.Open("C:\\a.txt", OpenMode::kWrite));
  EXPECT_FALSE(again.Open("C:\\a.txt", OpenMode::kAppend));
  EXPECT_FALSE(again.DeleteFile("C:\\a.txt"));
  ASSERT_TRUE(WriteWholeFile(again, "C:\\src.txt", "src"));
  // A read-only file blocks writing, appending, deleting and being overwritten by a copy, but can
  // still be opened for reading.
  EXPECT_FALSE(again.CopyFile("C:\\src.txt", "C:\\a.txt", false));
  EXPECT_TRUE(again.Open("C:\\a.txt", OpenMode::kRead));
  // A copy carries the attributes; a move keeps them.
  ASSERT_TRUE(again.CopyFile("C:\\a.txt", "C:\\b.txt", true));
  EXPECT_EQ(again.GetAttributes("C:\\b.txt"), kAttrReadOnly | kAttrHidden);
  ASSERT_TRUE(again.MoveFile("C:\\b.txt", "C:\\Users\\c.txt"));
  EXPECT_EQ(again.GetAttributes("C:\\Users\\c.txt"), kAttrReadOnly | kAttrHidden);
  // The read-only bit must be cleared before the delete can succeed.
  ASSERT_TRUE(again.SetAttributes("C:\\a.txt", kAttrNormal));
  EXPECT_TRUE(again.DeleteFile("C:\\a.txt"));
  // A deleted file's attributes do not come back with a new file of that name.
  ASSERT_TRUE(WriteWholeFile(again, "C:\\a.txt", "new"));
  EXPECT_EQ(again.GetAttributes("C:\\a.txt"), kAttrArchive);

  ASSERT_TRUE(again.SetAttributes("C:\\Users\\Public", kAttrReadOnly));
  // A folder keeps its directory bit alongside the read-only bit that was set.
  EXPECT_EQ(again.GetAttributes("C:\\Users\\Public"), kAttrDirectory | kAttrReadOnly);
}

TEST_F(SandboxFileSystemTest, FileTimesCanBeSetAndRead) {
  FileSystem& fs = Fs();
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\t.bin", "x"));
  const FileTime creation = 130000000000000000ULL;  // 2012-12-13
  const FileTime access = 131000000000000000ULL;
  const FileTime write = 132000000000000000ULL;
  // The times are set through an upper-case name, then read back from a reopened machine.
  ASSERT_TRUE(fs.SetTimes("C:\\T.BIN", creation, access, write));
  auto e = Reopen().FileSystem().Stat("C:\\t.bin");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->creationTime, creation);
  EXPECT_EQ(e->lastAccessTime, access);
  EXPECT_EQ(e->lastWriteTime, write);
  EXPECT_EQ(e->size, 1u);
  // Zero leaves a time alone.
  ASSERT_TRUE(Fs().SetTimes("C:\\t.bin", 0, 0, write + 10000000));
  e = Fs().Stat("C:\\t.bin");
  EXPECT_EQ(e->creationTime, creation);
  EXPECT_EQ(e->lastWriteTime, write + 10000000);
  EXPECT_FALSE(Fs().SetTimes("C:\\none", creation, access, write));
}

TEST_F(SandboxFileSystemTest, ListsWithWildcardsInWindowsOrder) {
  FileSystem& fs = Fs();
  ASSERT_TRUE(ForceDirectories(fs, "C:\\L\\Sub"));
  for (const char* name : {"b.TXT", "a.txt", "C.log", "readme"}) {
    ASSERT_TRUE(WriteWholeFile(fs, std::string("C:\\L\\") + name, "x"));
  }
  ASSERT_TRUE(fs.SetAttributes("C:\\L\\a.txt", kAttrHidden));  // writes the attribute file
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto& e : fs.List("c:\\l\\", pattern)) out.push_back(e.name);
    return out;
  };
  // Names are sorted regardless of case, and folders are listed among the files. The hidden
  // attribute's record does not appear as an entry.
  EXPECT_EQ(names("*"), (std::vector<std::string>{"a.txt", "b.TXT", "C.log", "readme", "Sub"}));
  EXPECT_EQ(names("*.txt"), (std::vector<std::string>{"a.txt", "b.TXT"}));
  EXPECT_EQ(names("?.LOG"), (std::vector<std::string>{"C.log"}));
  // "*." matches only names with no extension, which here means readme and the Sub folder.
  EXPECT_EQ(names("*."), (std::vector<std::string>{"readme", "Sub"}));
  EXPECT_TRUE(names("*.none").empty());
  EXPECT_TRUE(fs.List("C:\\missing").empty());
  auto all = fs.List("C:\\L");
  // In the full listing, index 0 is a.txt, made hidden above, and index 4 is the Sub folder.
  EXPECT_EQ(all[0].attributes, kAttrHidden);
  EXPECT_EQ(all[4].attributes, kAttrDirectory);
}

TEST_F(SandboxFileSystemTest, DriveTypesComeFromTheProfile) {
  EXPECT_EQ(Machine().FileSystem().DriveType("C:\\Program Files\\"), kDriveFixed);
  EXPECT_EQ(Machine().FileSystem().DriveType("d:\\setup.exe"), kDriveCdRom);
  // A share is a network drive while its folder exists, as Windows finds it.
  EXPECT_EQ(Machine().FileSystem().DriveType("\\\\server\\share\\x"), kDriveNoRoot);
  std::filesystem::create_directories(machine_ / "unc" / "server" / "share");
  EXPECT_EQ(Machine().FileSystem().DriveType("\\\\server\\share\\x"), kDriveRemote);
  // Z: stands for the host and counts as fixed, while a letter the profile does not define has no
  // root.
  EXPECT_EQ(Machine().FileSystem().DriveType("Z:\\tmp\\x"), kDriveFixed);
  EXPECT_EQ(Machine().FileSystem().DriveType("Q:\\x"), kDriveNoRoot);

  // The profile's [Disks] section assigns each drive a type. The letter "e" matches E: regardless
  // of case, and the profile is only read when the machine is reopened.
  WriteHost(machine_ / "machine.ini",
            "[Disks]\nC=fixed, 1, 1\ne=removable, 1, 1\nF=network, 0, 0\n");
  FileSystem& files = Reopen().FileSystem();
  EXPECT_EQ(files.DriveType("E:\\package\\setup.exe"), kDriveRemovable);
  EXPECT_EQ(files.DriveType("F:\\"), kDriveRemote);
  EXPECT_EQ(files.DriveType("C:\\"), kDriveFixed);
}

TEST_F(SandboxFileSystemTest, RedirectionIsPerThreadAndOffOnRequest) {
  FileSystem& fs = Fs();
  // With redirection on, a write to System32 lands in the host's SysWOW64 folder.
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\Windows\\System32\\thirty-two.dll", "32"));
  EXPECT_TRUE(std::filesystem::exists(Drive("Windows/SysWOW64/thirty-two.dll")));
  // The value returned is the previous setting: true when turning redirection off here, false when
  // turning it back on below.
  EXPECT_TRUE(fs.SetRedirection(false));
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\Windows\\System32\\native.dll", "64"));
  EXPECT_TRUE(std::filesystem::exists(Drive("Windows/System32/native.dll")));
  // With redirection off, System32 is the native folder, so the file written through redirection
  // is not found.
  EXPECT_FALSE(FileExists(fs, "C:\\Windows\\System32\\thirty-two.dll"));
  bool otherThreadSees = false;
  std::thread([&] {
    // The setting belongs to the thread that changed it, so a new thread still sees through
    // redirection.
    otherThreadSees = FileExists(fs, "C:\\Windows\\System32\\thirty-two.dll");
  }).join();
  EXPECT_TRUE(otherThreadSees);  // its redirection is still on
  EXPECT_FALSE(fs.SetRedirection(true));
  // Sysnative reaches the native System32 while redirection is on, and NativePath applies the same
  // redirection to a System32 path.
  EXPECT_TRUE(FileExists(fs, "C:\\Windows\\Sysnative\\native.dll"));
  EXPECT_EQ(fs.NativePath("C:\\Windows\\System32\\x"), Drive("Windows/SysWOW64/x").string());
}

TEST_F(SandboxFileSystemTest, NoRedirectionOnAThirtyTwoBitMachine) {
  // A 32-bit release in the profile turns redirection off entirely: the file lands under system32,
  // and no SysWOW64 folder appears.
  WriteHost(machine_ / "machine.ini", "[Windows]\nRelease=Windows XP\n");
  FileSystem& fs = Fs();
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\WINDOWS\\system32\\a.dll", "x"));
  EXPECT_TRUE(std::filesystem::exists(Drive("WINDOWS/system32/a.dll")) ||
              std::filesystem::exists(Drive("WINDOWS/System32/a.dll")));
  EXPECT_FALSE(std::filesystem::exists(Drive("WINDOWS/SysWOW64")));
}

TEST_F(SandboxFileSystemTest, ShortPathsTempAndCurrentFolder) {
  FileSystem& fs = Fs();
  ASSERT_TRUE(ForceDirectories(fs, "C:\\Program Files (x86)\\Acme Tools"));
  // Each long name is shortened to the expected 8.3 form. A path that does not exist, or whose
  // names are already short, comes back unchanged.
  EXPECT_EQ(fs.ShortPath("C:\\Program Files (x86)\\Acme Tools\\"), "C:\\PROGRA~2\\ACMETO~1\\");
  EXPECT_EQ(fs.ShortPath("c:\\windows\\notes"), "c:\\windows\\notes");  // missing: unchanged
  EXPECT_EQ(fs.ShortPath("C:\\Users"), "C:\\Users");
  EXPECT_EQ(fs.TempFolder(), "C:\\Users\\User\\AppData\\Local\\Temp\\");
  EXPECT_TRUE(DirectoryExists(fs, fs.TempFolder()));
  // The folder the engine was started in.
  auto previous = std::filesystem::current_path();
  // The engine takes its current folder from the host's working folder at start-up, so the host
  // folder is changed before Reopen and restored afterwards.
  std::filesystem::current_path(Drive("Users"));
  EXPECT_EQ(Reopen().FileSystem().CurrentDirectory(), "C:\\Users\\");
  std::filesystem::current_path(previous);
}

TEST_F(SandboxFileSystemTest, HostPathsOutsideTheMachineAreDriveZ) {
  FileSystem& fs = Fs();
  std::string outside = (root_ / "Outside.txt").string();
  WriteHost(outside, "host");
  // Any host path outside the machine is reached as Z: plus the host path with slashes turned into
  // backslashes.
  std::string windows = "Z:" + outside;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  // The upper-cased name still finds the host file, so Z: lookups also match regardless of case.
  // NativePath maps the Windows form back to the original host path.
  EXPECT_EQ(ReadWholeFile(fs, UpperCase(windows, CodePage::Windows1252())).value_or(""), "host");
  EXPECT_EQ(fs.NativePath(windows), outside);
}

}  // namespace
}  // namespace qm::platform::sandbox

#include "sandbox/machine_restart.h"

namespace qm::platform::sandbox {
namespace {

// Delayed moves are kept where Windows keeps them and carried out by the
// machine's restart, in order, as the session manager does.
TEST_F(SandboxFileSystemTest, DelayedMovesWaitInTheRegistryForTheRestart) {
  FileSystem& fs = Fs();
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\new.dll", "new"));
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\old.dll", "old"));
  ASSERT_TRUE(WriteWholeFile(fs, "C:\\gone.txt", "gone"));
  ASSERT_TRUE(fs.CreateDirectory("C:\\Empty"));
  ASSERT_TRUE(fs.MoveAtRestart("C:\\new.dll", "C:\\old.dll"));
  // An empty target marks a deletion, for files and empty folders alike. A missing source is
  // accepted now and only fails at the restart.
  ASSERT_TRUE(fs.MoveAtRestart("c:\\gone.txt", ""));
  ASSERT_TRUE(fs.MoveAtRestart("C:\\Empty", ""));
  ASSERT_TRUE(fs.MoveAtRestart("C:\\missing.txt", "C:\\nowhere.txt"));
  // The 32-bit engine's System32 is SysWOW64 on a 64-bit Windows.
  ASSERT_TRUE(fs.MoveAtRestart("C:\\Windows\\System32\\tool.dll", ""));
  // A path on the host's Z: drive is refused with access denied and is not recorded.
  EXPECT_EQ(fs.MoveAtRestart("Z:\\etc\\hosts", "").Error(), kErrorAccessDenied);

  // The value is read from the 64-bit registry view.
  auto value = Machine().Registry().GetValue(RootKey::kLocalMachine, kSessionManagerKey,
                                             kPendingRenamesValue, RegistryView::k64);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, kRegMultiSz);
  static constexpr char kExpected[] =
      "\\??\\C:\\new.dll\0!\\??\\C:\\old.dll\0"
      "\\??\\C:\\gone.txt\0\0"
      "\\??\\C:\\Empty\0\0"
      "\\??\\C:\\missing.txt\0!\\??\\C:\\nowhere.txt\0"
      "\\??\\C:\\Windows\\SysWOW64\\tool.dll\0\0";
  // Subtracting one drops the literal's own terminating NUL, so the data ends with the last
  // entry's empty target.
  EXPECT_EQ(value->data, std::string(kExpected, sizeof kExpected - 1));
  // Nothing moves before the restart.
  EXPECT_EQ(ReadWholeFile(fs, "C:\\old.dll"), "old");

  // The next start of the machine reads the value back from its file.
  SandboxPlatform& m = Reopen();
  const RestartResult result = RestartMachine(m);
  // Three entries succeed: the replacing move, the file deletion and the folder deletion. The
  // missing source and the redirected DLL, which was never written, fail.
  EXPECT_EQ(result.done, 3);
  EXPECT_EQ(result.failed, 2);
  EXPECT_EQ(ReadWholeFile(m.FileSystem(), "C:\\old.dll"), "new");
  EXPECT_FALSE(FileExists(m.FileSystem(), "C:\\new.dll"));
  EXPECT_FALSE(FileExists(m.FileSystem(), "C:\\gone.txt"));
  EXPECT_FALSE(DirectoryExists(m.FileSystem(), "C:\\Empty"));
  // After the restart the value is gone, so the moves are not carried out a second time.
  EXPECT_FALSE(m.Registry().GetValue(RootKey::kLocalMachine, kSessionManagerKey,
                                     kPendingRenamesValue, RegistryView::k64));
  const std::string journal = ReadHost(machine_ / "journal.log");
  EXPECT_NE(journal.find(" Restart.Move from=\"C:\\\\new.dll\" to=\"C:\\\\old.dll\" result=\"done\"\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" Restart.Delete from=\"C:\\\\gone.txt\" result=\"done\"\n"),
            std::string::npos);
  EXPECT_NE(journal.find(" Restart.Move from=\"C:\\\\missing.txt\" to=\"C:\\\\nowhere.txt\" "
                         "result=\"2\"\n"),
            std::string::npos);
  EXPECT_NE(journal.find(" Machine.Restarted done=\"3\" failed=\"2\"\n"), std::string::npos);
}

TEST(PendingRenames, ReadWindowsOwnFormAndWriteItBack) {
  // The 30 bytes hold a deletion of C:\a, a replacing move from C:\b to C:\c, and a final extra
  // NUL that ends the list.
  const RegistryValue value{kRegMultiSz, std::string("\\??\\C:\\a\0\0\\??\\C:\\b\0!\\??\\C:\\c\0\0", 30)};
  const auto renames = ParsePendingRenames(value);
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames[0].from, "C:\\a");
  EXPECT_EQ(renames[0].to, "");
  EXPECT_EQ(renames[1].from, "C:\\b");
  EXPECT_EQ(renames[1].to, "C:\\c");
  EXPECT_TRUE(renames[1].replace);
  // Formatting writes the entries back without that final extra NUL, so the output equals the
  // first 29 bytes of the input.
  EXPECT_EQ(FormatPendingRenames(renames).data, value.data.substr(0, 29));
}

}  // namespace
}  // namespace qm::platform::sandbox
