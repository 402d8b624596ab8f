/*
 * Checks that MachinePaths maps Windows paths onto host paths under a machine folder and back
 * again, and tests the helpers around that mapping. Most tests use a machine folder that does not
 * exist, so the mapping is pure text. The on-disk tests use the MachineTest fixture's temporary
 * machine, where case-insensitive lookup, short names and the current folder work against real
 * directories. Redirect, wildcard matching and short-name generation are each tested on their own,
 * with the same code page.
 */
#include "sandbox/machine_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "machine_fixture.h"
#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

// A machine folder that does not exist: nothing to match, so every path maps
// as written.
const char* kMachine = "/nonexistent/qm/m";

// Every test uses Windows-1252 and a C:\Windows system folder; is64 chooses between a 64-bit
// machine, which redirects System32, and a 32-bit one, which does not.
MachinePaths Paths(bool is64 = true) {
  return MachinePaths(kMachine, CodePage::Windows1252(), is64, "C:\\Windows");
}

TEST(MachinePathsTest, MapsWindowsPathsOntoTheMachineFolder) {
  struct Case {
    const char* windows;
    const char* host;
  } cases[] = {
      {"C:\\Windows\\notepad.exe", "/nonexistent/qm/m/drive_c/Windows/notepad.exe"},
      {"c:/a/b", "/nonexistent/qm/m/drive_c/a/b"},
      {"C:\\", "/nonexistent/qm/m/drive_c"},
      {"D:\\", "/nonexistent/qm/m/drive_d"},
      {"C:\\a\\.\\b\\", "/nonexistent/qm/m/drive_c/a/b"},
      {"C:\\a\\\\b", "/nonexistent/qm/m/drive_c/a/b"},
      // ".." never climbs above the drive root.
      {"C:\\a\\..\\..\\..\\b", "/nonexistent/qm/m/drive_c/b"},
      {"C:\\..", "/nonexistent/qm/m/drive_c"},
      // Windows drops trailing dots and blanks of a name.
      {"C:\\a\\b. .", "/nonexistent/qm/m/drive_c/a/b"},
      {"\\\\Server\\Share\\x.txt", "/nonexistent/qm/m/unc/Server/Share/x.txt"},
      {"\\\\Server\\Share\\..\\..\\x", "/nonexistent/qm/m/unc/Server/Share/x"},
      {"//Server/Share", "/nonexistent/qm/m/unc/Server/Share"},
      {"\\\\?\\C:\\long", "/nonexistent/qm/m/drive_c/long"},
      {"\\\\?\\UNC\\s\\sh\\f", "/nonexistent/qm/m/unc/s/sh/f"},
      {"\\\\.\\C:\\dot", "/nonexistent/qm/m/drive_c/dot"},
      {"Z:\\etc\\hosts", "/etc/hosts"},
      {"z:\\", "/"},
      {"Z:\\..\\etc", "/etc"},
      {"C:\\caf\xE9", "/nonexistent/qm/m/drive_c/caf\xC3\xA9"},
  };
  MachinePaths paths = Paths();
  for (const auto& c : cases) {
    EXPECT_EQ(paths.HostPath(c.windows, false).value_or("<none>"), c.host) << c.windows;
  }
}

// A server without a share, a drive letter that is no letter, '<' or '*', a ':' stream suffix, the
// machine's own attribute file name, and the pipe and volume namespaces all give nullopt.
TEST(MachinePathsTest, RefusesTextsThatAreNoPaths) {
  MachinePaths paths = Paths();
  // A device is no file of the machine, nor one beside its current folder.
  for (const char* bad :
       {"", "\\\\server", "\\\\server\\", "1:\\x", "C:\\a<b", "C:\\a*",
        "C:\\x\\.quillmark-attributes", "C:\\x:stream", "\\\\.\\PIPE\\x", "\\\\?\\Volume{1}\\x"}) {
    EXPECT_FALSE(paths.HostPath(bad, false)) << bad;
  }
}

// Only exact drive_<letter> folders and unc paths with both a server and a share map back;
// anything else, even under the machine folder (registry, drive_cx), becomes Z: plus the host
// path. ".." is resolved first, so drive_c/a/../b gives C:\b.
TEST(MachinePathsTest, SeesHostPathsAsWindowsPaths) {
  struct Case {
    const char* host;
    const char* windows;
  } cases[] = {
      {"/nonexistent/qm/m/drive_c", "C:\\"},
      {"/nonexistent/qm/m/drive_c/Program Files/x", "C:\\Program Files\\x"},
      {"/nonexistent/qm/m/drive_d/", "D:\\"},
      {"/nonexistent/qm/m/drive_c/a/../b", "C:\\b"},
      {"/nonexistent/qm/m/unc/srv/share/f", "\\\\srv\\share\\f"},
      {"/nonexistent/qm/m/unc/srv", "Z:\\nonexistent\\qm\\m\\unc\\srv"},
      {"/nonexistent/qm/m/drive_cx/y", "Z:\\nonexistent\\qm\\m\\drive_cx\\y"},
      {"/nonexistent/qm/m/registry", "Z:\\nonexistent\\qm\\m\\registry"},
      {"/etc/hosts", "Z:\\etc\\hosts"},
      {"/", "Z:\\"},
      {"/nonexistent/qm/m/drive_c/caf\xC3\xA9", "C:\\caf\xE9"},
  };
  MachinePaths paths = Paths();
  for (const auto& c : cases) EXPECT_EQ(paths.WindowsPath(c.host), c.windows) << c.host;
}

// On the 64-bit machine, C:\Windows\System32 in any letter case reaches SysWOW64, except for
// drivers\etc, catroot and spool; Sysnative reaches the real System32. D:\Windows and System32x
// are left alone.
TEST(MachinePathsTest, RedirectsSystem32ForTheThirtyTwoBitEngine) {
  struct Case {
    const char* path;
    const char* reached;
  } cases[] = {
      {"C:\\Windows\\System32\\kernel32.dll", "C:\\Windows\\SysWOW64\\kernel32.dll"},
      {"c:\\WINDOWS\\system32", "C:\\Windows\\SysWOW64"},
      {"C:\\Windows\\System32\\drivers\\x.sys", "C:\\Windows\\SysWOW64\\drivers\\x.sys"},
      {"C:\\Windows\\System32\\drivers\\etc\\hosts", "C:\\Windows\\System32\\drivers\\etc\\hosts"},
      {"C:\\Windows\\System32\\catroot\\a", "C:\\Windows\\System32\\catroot\\a"},
      {"C:\\Windows\\System32\\spool\\drivers", "C:\\Windows\\System32\\spool\\drivers"},
      {"C:\\Windows\\Sysnative\\cmd.exe", "C:\\Windows\\System32\\cmd.exe"},
      {"C:\\Windows\\System32x\\a", "C:\\Windows\\System32x\\a"},
      {"D:\\Windows\\System32\\a", "D:\\Windows\\System32\\a"},
      {"C:\\Windows", "C:\\Windows"},
  };
  MachinePaths paths = Paths();
  for (const auto& c : cases) {
    // Redirect works on what Absolute returns, so a refused path stops the loop here.
    auto win = paths.Absolute(c.path);
    ASSERT_TRUE(win) << c.path;
    // Only the redirected folder changes; the rest keeps the caller's case.
    EXPECT_TRUE(SameText(paths.Redirect(*win).Text(), c.reached, paths.Cp())) << c.path;
  }
  MachinePaths thirtyTwo = Paths(false);
  auto win = thirtyTwo.Absolute("C:\\Windows\\System32\\a.dll");
  EXPECT_EQ(thirtyTwo.Redirect(*win).Text(), "C:\\Windows\\System32\\a.dll");
}

// As with FindFirstFile, "*.*" also matches a name without a dot, "*." matches only such names,
// '?' is exactly one character, and letter case is folded through the code page. An empty pattern
// matches nothing.
TEST(MachinePathsTest, MatchesWildcardsAsFindFirstFile) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"setup.exe", "*", true},
      {"setup", "*.*", true},
      {"Setup.EXE", "*.exe", true},
      {"setup.exe.bak", "*.exe", false},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {"readme", "*.", true},
      {"readme.txt", "*.", false},
      {"data1.bin", "data*1*.bin", true},
      {"abc", "a*b*c*d", false},
      {"\xC9T\xC9", "\xE9t\xE9", true},  // letter case of the code page
      {"x", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern, CodePage::Windows1252()), c.matches)
        << c.name << " " << c.pattern;
  }
}

// Names that already fit 8.3 stay as they are. Other names lose their blanks and leading dots, are
// upper-cased, cut to six characters and numbered in the order given: the three "Program..."
// entries become ~1 to ~3, and "Long Name.html" keeps a three-letter extension.
TEST(MachinePathsTest, GeneratesShortNamesInListingOrder) {
  MachinePaths paths = Paths();
  std::vector<std::string> entries = {"Program Files",
                                      "Program Files (x86)",
                                      "ProgramData",
                                      "readme.txt",
                                      "Long Name.html",
                                      ".profile",
                                      "a b"};
  std::vector<std::string> expected = {"PROGRA~1",     "PROGRA~2", "PROGRA~3", "readme.txt",
                                       "LONGNA~1.HTM", "PROFIL~1", "AB~1"};
  EXPECT_EQ(paths.ShortNames(entries), expected);
}

class MachinePathsOnDisk : public MachineTest {};

TEST_F(MachinePathsOnDisk, FindsExistingNamesWhateverTheirCase) {
  std::filesystem::create_directories(Drive("Program Files/Acme Tools"));
  WriteHost(Drive("Program Files/Acme Tools/ReadMe.TXT"), "x");
  MachinePaths paths(machine_.string(), CodePage::Windows1252(), true, "C:\\Windows");
  std::string base = Drive().string();
  // Each existing part is matched whatever its case, and the result keeps the host's spelling.
  EXPECT_EQ(*paths.HostPath("c:\\PROGRAM FILES\\acme tools\\readme.txt", false),
            base + "Program Files/Acme Tools/ReadMe.TXT");
  // A missing name keeps the case it is given, and so does all below it.
  EXPECT_EQ(*paths.HostPath("C:\\program files\\New\\Sub", false), base + "Program Files/New/Sub");
  // Short names resolve to the entries they stand for, with PROGRA~1 numbered as ShortNames would
  // number it.
  EXPECT_EQ(*paths.HostPath("C:\\PROGRA~1\\ACMETO~1\\readme.txt", false),
            base + "Program Files/Acme Tools/ReadMe.TXT");
}

// Relative paths resolve against the process's current folder, which the test moves into the drive
// and puts back at the end.
TEST_F(MachinePathsOnDisk, TakesRelativePathsFromTheCurrentFolder) {
  std::filesystem::create_directories(Drive("work/sub"));
  MachinePaths paths(machine_.string(), CodePage::Windows1252(), true, "C:\\Windows");
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(Drive("work/sub"));
  std::string base = Drive().string();
  EXPECT_EQ(*paths.HostPath("x.txt", false), base + "work/sub/x.txt");
  EXPECT_EQ(*paths.HostPath("..\\y.txt", false), base + "work/y.txt");
  // A leading backslash starts at the root of the current drive. "C:z.txt" uses the current folder
  // because the current folder is on C:, while "D:z.txt" falls back to the root of D:.
  EXPECT_EQ(*paths.HostPath("\\top.txt", false), base + "top.txt");
  EXPECT_EQ(*paths.HostPath("C:z.txt", false), base + "work/sub/z.txt");
  EXPECT_EQ(*paths.HostPath("D:z.txt", false), machine_.string() + "/drive_d/z.txt");
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace qm::platform::sandbox
