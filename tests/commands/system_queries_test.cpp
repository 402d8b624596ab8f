// The system queries on sandbox machines of different releases: every
// "Get System Settings" setting, the name words, the folder table and the
// process, service, disk, environment and product questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "script/script_error.h"
#include "script_fixture.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryValue;
using platform::RegistryView;
using platform::RootKey;

class SystemQueryTest : public ScriptTest {
 protected:
  // Every query stores into the variable R, which is read back after the line runs.
  std::string Query(const std::string& command, std::vector<std::string> parameters) {
    RunLine(command, parameters);
    return Get("R");
  }
  std::string Setting(int n) { return Query("Get System Settings", {"R", std::to_string(n)}); }
  std::string Folder(int n, bool allUsers) {
    // The target given as $R$ still stores into R; the third parameter picks the all-users or the
    // current-user folder.
    return Query("Get Folder Location", {"$R$", std::to_string(n), allUsers ? "TRUE" : "FALSE"});
  }

  // A value in both registry views, as a 64-bit Windows keeps many of them.
  void PutValue(RootKey root, const std::string& key, const std::string& name,
                const RegistryValue& value) {
    // The value goes into both views, so it is found whichever view the engine reads, in 32-bit or
    // 64-bit mode.
    for (RegistryView view : {RegistryView::k32, RegistryView::k64}) {
      engine().Machine().Registry().CreateKey(root, key, view);
      engine().Machine().Registry().SetValue(root, key, name, value, view);
    }
  }
  // IIS is seen through the DWORD MajorVersion and MinorVersion values under InetStp.
  void InstallIis(uint32_t major, uint32_t minor) {
    PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "MajorVersion",
             RegistryValue::Dword(major));
    PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "MinorVersion",
             RegistryValue::Dword(minor));
  }
};

// The machines of the settings table, one column each.
struct MachineColumn {
  const char* name;
  // The machine.ini text that UseMachine loads for this column.
  const char* profile;
  uint32_t iisMajor, iisMinor;  // 0: no IIS
};

// The order must match the answer columns of kSettings. Anything a profile leaves out takes the
// sandbox's default, as the answers of the sparser columns show: user User, computer SANDBOX,
// locale 1033, 96 dpi and a 1920x1080 screen.
constexpr MachineColumn kMachines[] = {
    {"98 SE",
     "[Windows]\nRelease=Windows 98 SE\n"
     "[User]\nName=Mary\nOrganization=Acme\nComputer=ACCOUNTING-WORKSTATION-7\n"
     "[Locale]\nLocaleId=1031\nLanguage=Deutsch (Deutschland)\n"
     "[Hardware]\nMemoryBytes=33554432\nScreenWidth=800\nScreenHeight=600\nColorDepth=16\n",
     0, 0},
    {"XP",
     "[Windows]\nRelease=Windows XP\n"
     "[User]\nName=Bob\nAdministrator=no\nGroups=Power Users, Users\n"
     "[Hardware]\nMemoryBytes=536870912\nScreenWidth=1024\nScreenHeight=768\nColorDepth=24\n"
     "Dpi=120\nTabletPC=yes\nVirtualMachine=VMware\n",
     5, 1},
    {"Vista",
     "[Windows]\nRelease=Windows Vista\n"
     "[User]\nElevated=no\n"
     "[Hardware]\nMemoryBytes=2147483648\nScreenWidth=600\nScreenHeight=800\n"
     "MediaCenter=yes\nVirtualMachine=VirtualPC\n",
     7, 0},
    {"Server 2008",
     "[Windows]\nRelease=Windows Server 2008\n"
     "[Hardware]\nVirtualMachine=Hyper-V\nProcessorArchitecture=IA64\n",
     7, 0},
    {"8",
     "[Windows]\nRelease=Windows 8\n"
     "[User]\nDomain=CORP\n"
     "[Hardware]\nMemoryBytes=17179869184\nScreenWidth=2560\nScreenHeight=1600\nDpi=144\n",
     8, 0},
    {"Server 2012",
     "[Windows]\nRelease=Windows Server 2012\n"
     "[User]\nAdministrator=no\nElevated=no\nGroups=Guests\n",
     0, 0},
};

// One setting number and its expected answer on each machine of kMachines, column by column.
struct SettingRow {
  int setting;
  std::array<const char*, 6> answers;  // "T" and "F" stand for TRUE and FALSE
};

// clang-format off
const SettingRow kSettings[] = {
    //        98 SE       XP         Vista      2008       8          2012
    {0,  {"T",        "F",       "T",       "T",       "T",       "F"}},
    {1,  {"T",        "T",       "T",       "T",       "T",       "T"}},
    {2,  {"F",        "T",       "T",       "T",       "T",       "T"}},
    {5,  {"F",        "T",       "T",       "T",       "T",       "T"}},
    {6,  {"F",        "F",       "T",       "T",       "T",       "T"}},
    {7,  {"F",        "F",       "T",       "T",       "T",       "T"}},
    {8,  {"T",        "T",       "T",       "T",       "T",       "T"}},
    {9,  {"F",        "T",       "F",       "T",       "T",       "T"}},
    {10, {"F",        "F",       "F",       "T",       "T",       "T"}},
    {11, {"F",        "F",       "F",       "F",       "T",       "F"}},
    {12, {"F",        "F",       "F",       "F",       "T",       "F"}},
    {13, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {14, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {15, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {16, {"F",        "F",       "T",       "T",       "T",       "T"}},
    {17, {"T",        "F",       "F",       "F",       "F",       "F"}},
    {18, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {19, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {20, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {21, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {22, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {23, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {24, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {25, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {26, {"F",        "F",       "T",       "T",       "T",       "T"}},
    {27, {"F",        "T",       "T",       "T",       "F",       "F"}},
    {28, {"F",        "T",       "T",       "T",       "F",       "F"}},
    {29, {"F",        "T",       "F",       "F",       "F",       "F"}},
    {32, {"F",        "F",       "F",       "F",       "F",       "F"}},
    {33, {"1031",     "1033",    "1033",    "1033",    "1033",    "1033"}},
    {34, {"Deutsch (Deutschland)", "English (United States)", "English (United States)",
          "English (United States)", "English (United States)", "English (United States)"}},
    {35, {"Mary",     "Bob",     "User",    "User",    "User",    "User"}},
    {36, {"Acme",     "",        "",        "",        "",        ""}},
    {37, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {41, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {44, {"F",        "T",       "T",       "T",       "T",       "T"}},
    {45, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {52, {"T",        "T",       "T",       "T",       "T",       "T"}},
    {53, {"F",        "F",       "T",       "T",       "T",       "F"}},
    {54, {"F",        "T",       "T",       "T",       "T",       "F"}},
    {58, {"F",        "T",       "T",       "T",       "T",       "F"}},
    {59, {"",         "",        "",        "",        "",        ""}},
    {60, {"Mary",     "Bob",     "User",    "User",    "User",    "User"}},
    {61, {"ACCOUNTING-WORK", "SANDBOX", "SANDBOX", "SANDBOX", "SANDBOX", "SANDBOX"}},
    {62, {"",         "SANDBOX", "SANDBOX", "SANDBOX", "CORP",    "SANDBOX"}},
    {63, {"ADMIN",    "POWER",   "ADMIN",   "ADMIN",   "ADMIN",   "GUEST"}},
    {64, {"96",       "120",     "96",      "96",      "144",     "96"}},
    {65, {"F",        "F",       "T",       "T",       "T",       "T"}},
    {66, {"F",        "T",       "F",       "F",       "F",       "F"}},
    {67, {"F",        "F",       "T",       "F",       "F",       "F"}},
    {68, {"F",        "F",       "F",       "T",       "F",       "T"}},
    {69, {"F",        "F",       "T",       "T",       "T",       "T"}},
    {70, {"F",        "T",       "F",       "F",       "F",       "F"}},
    {71, {"F",        "F",       "T",       "F",       "F",       "F"}},
    {72, {"F",        "F",       "T",       "T",       "T",       "T"}},
    {73, {"F",        "F",       "T",       "T",       "T",       "F"}},
    {74, {"T",        "F",       "F",       "F",       "T",       "T"}},
    {75, {"X86",      "X86",     "AMD64",   "IA64",    "AMD64",   "AMD64"}},
    {76, {"F",        "F",       "F",       "T",       "F",       "T"}},
    {77, {"F",        "F",       "F",       "T",       "T",       "F"}},
    {78, {"F",        "F",       "F",       "F",       "T",       "T"}},
    {79, {"F",        "F",       "F",       "F",       "T",       "T"}},
    {80, {"F",        "F",       "F",       "F",       "T",       "F"}},
    {81, {"F",        "F",       "F",       "F",       "F",       "T"}},
    {82, {"800",      "1024",    "600",     "1920",    "2560",    "1920"}},
    {83, {"600",      "768",     "800",     "1080",    "1600",    "1080"}},
    {84, {"32",       "512",     "2048",    "8192",    "16384",   "8192"}},
    {85, {"F",        "F",       "F",       "F",       "T",       "T"}},
    {86, {"F",        "F",       "F",       "F",       "T",       "T"}},
    {87, {"F",        "F",       "F",       "F",       "T",       "T"}},
    {88, {"F",        "F",       "F",       "F",       "F",       "T"}},
    {89, {"F",        "F",       "F",       "F",       "T",       "F"}},
    {90, {"F",        "F",       "F",       "T",       "F",       "F"}},
    {91, {"",         "",        "",        "",        "",        ""}},
    {-1, {"",         "",        "",        "",        "",        ""}},
};
// clang-format on

std::string Expected(const char* cell) {
  // Any cell other than T or F is the literal answer, including the empty answers of unused
  // setting numbers.
  std::string text = cell;
  if (text == "T") return "TRUE";
  if (text == "F") return "FALSE";
  return text;
}

TEST_F(SystemQueryTest, EverySettingAnswersAsTheMachineIs) {
  for (size_t column = 0; column < std::size(kMachines); ++column) {
    const MachineColumn& machine = kMachines[column];
    // Each column gets a fresh machine. IIS values go into the registry only when the column names
    // a major version, so the other columns have no InetStp key.
    UseMachine(machine.profile);
    if (machine.iisMajor != 0) InstallIis(machine.iisMajor, machine.iisMinor);
    for (const SettingRow& row : kSettings) {
      // Setting 84 gives memory in whole megabytes: 33554432 bytes is 32 and 536870912 is 512.
      // Setting 61 keeps the first 15 characters of the computer name, so ACCOUNTING-WORKSTATION-7
      // gives ACCOUNTING-WORK. Setting 63 gives POWER for a non-administrator in Power Users and
      // GUEST for one in Guests. Settings 82 and 83 keep a portrait 600x800 screen as given.
      // Settings 91 and -1 answer empty instead of failing.
      EXPECT_EQ(Setting(row.setting), Expected(row.answers[column]))
          << "Windows " << machine.name << ", setting " << row.setting;
    }
  }
}

TEST_F(SystemQueryTest, ThresholdsCountTheirAllowanceAndBothOrientations) {
  // 31 MB passes the 32 MB test: two megabytes are allowed for.
  UseMachine("[Hardware]\nMemoryBytes=32505856\nScreenWidth=768\nScreenHeight=1024\n");
  // 32505856 bytes is exactly 31 x 1048576, that is 31 MB.
  EXPECT_EQ(Setting(1), "TRUE");
  EXPECT_EQ(Setting(2), "FALSE");
  EXPECT_EQ(Setting(9), "TRUE") << "a 768x1024 portrait screen is at least 1024x768";
  // The memory answer is 31, not rounded up to the threshold.
  EXPECT_EQ(Setting(84), "31");
  // The 32-bit memory status gives the engine at most 2 GB: the 64-bit one
  // tells the whole memory.
  UseMachine("[Hardware]\nMemoryBytes=4294967296\n");
  // 4294967296 bytes is 4096 MB, reported in full.
  EXPECT_EQ(Setting(7), "TRUE");
  EXPECT_EQ(Setting(84), "4096");
}

TEST_F(SystemQueryTest, UnreadableIisAndBrowserVersionsAnswerFalse) {
  UseMachine("[Windows]\nRelease=Windows 7\n");
  PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "MajorVersion",
           RegistryValue::Dword(7));
  // A major version alone does not count; both numbers must be readable.
  EXPECT_EQ(Setting(73), "FALSE") << "MinorVersion missing";
  PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "MinorVersion",
           RegistryValue::String("5"));
  // A string "5" is not read as a number; only the DWORD form counts.
  EXPECT_EQ(Setting(80), "FALSE") << "MinorVersion not a number";
  PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "MinorVersion",
           RegistryValue::Dword(5));
  // Once the minor version is a DWORD, the same machine answers TRUE.
  EXPECT_EQ(Setting(80), "TRUE");

  PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
           RegistryValue::String("x.0.1"));
  // "x.0.1" has no readable leading number, so the version check answers FALSE.
  EXPECT_EQ(Setting(72), "FALSE") << "a version that cannot be read stops nothing";
  PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
           RegistryValue::String("11"));
  // A version of "11" with no dots reads as 11.
  EXPECT_EQ(Setting(86), "TRUE");
}

// Setting 90 asks only whether the base board is Microsoft's (and the
// machine no Virtual PC): Microsoft's own hardware answers it too, and is
// then no physical machine for setting 74.
TEST_F(SystemQueryTest, AnyMicrosoftBoardIsAMicrosoftVirtualMachine) {
  struct Case {
    const char* hardware;
    const char* setting90;
    const char* setting74;
  } cases[] = {
      {"BaseBoard=Microsoft Corporation Surface Pro\n", "TRUE", "FALSE"},
      {"BaseBoard=MICROSOFT CORPORATION VIRTUAL MACHINE\n", "TRUE", "FALSE"},
      {"BaseBoard=Contoso microsoftish board\n", "TRUE", "FALSE"},
      {"BaseBoard=Micro Soft Boards Ltd\n", "FALSE", "TRUE"},
      {"VirtualMachine=VirtualPC\nBaseBoard=Microsoft Corporation Virtual Machine\n", "FALSE",
       "FALSE"},
  };
  for (const Case& c : cases) {
    UseMachine(std::string("[Hardware]\n") + c.hardware);
    EXPECT_EQ(Setting(90), c.setting90) << c.hardware;
    EXPECT_EQ(Setting(74), c.setting74) << c.hardware;
  }
}

TEST_F(SystemQueryTest, ASettingThatIsNoNumberIsAConversionError) {
  // A word for the setting number throws a conversion error.
  EXPECT_THROW(RunLine("Get System Settings", {"R", "seven"}), ScriptError);
  // An empty folder number throws as well.
  EXPECT_THROW(RunLine("Get Folder Location", {"R", "", "FALSE"}), ScriptError);
}

// With TRUE the command stores the release word, with FALSE the service pack number; the service
// pack and version fields a profile omits come from the sandbox's defaults for that release.
TEST_F(SystemQueryTest, NameWordsAndServicePackNumbers) {
  struct Case {
    const char* profile;
    const char* word;
    const char* servicePack;
  } cases[] = {
      {"Release=Windows 95", "95", "0"},
      {"Release=Windows 98", "98", "0"},
      {"Release=Windows 98 SE", "98SE", "0"},
      {"Release=Windows ME", "ME", "0"},
      {"Release=Windows 2000\nMajor=4\nServicePack=Service Pack 6", "NT4", "6"},
      {"Release=Windows 2000", "2000", "4"},
      {"Release=Windows XP", "XP", "3"},
      {"Release=Windows XP\nServicePack=", "XP", "0"},
      {"Release=Windows XP\nServicePack=Service Pack 2 (build 2600)", "XP", "6"},
      {"Release=Windows Server 2003", "2003", "2"},
      {"Release=Windows Vista", "VISTA", "2"},
      {"Release=Windows Server 2008", "2008", "2"},
      {"Release=Windows Server 2008\nServicePack=", "VISTA", "0"},
      {"Release=Windows 7", "SEVEN", "1"},
      {"Release=Windows Server 2008 R2", "2008R2", "1"},
      {"Release=Windows 8", "METRO", "0"},
      {"Release=Windows Server 2012", "SERVER8", "0"},
      {"Release=Windows 8.1", "UNKNOWN", "0"},
      {"Release=Windows 10", "UNKNOWN", "0"},
      {"Release=Windows 98\nMinor=11", "98SE", "0"},
      {"Release=Windows 98\nPlatform=NT", "UNKNOWN", "0"},
  };
  for (const Case& c : cases) {
    // Windows 2000 with Major=4 answers NT4 and reads 6 from "Service Pack 6". An empty
    // ServicePack answers 0, and with it Server 2008 answers VISTA. A Windows 98 with Minor=11
    // answers 98SE; Platform=NT, Windows 8.1 and Windows 10 answer UNKNOWN.
    UseMachine(std::string("[Windows]\n") + c.profile + "\n");
    EXPECT_EQ(Query("Get OS or SP Level", {"R", "TRUE"}), c.word) << c.profile;
    EXPECT_EQ(Query("Get OS or SP Level", {"R", "FALSE"}), c.servicePack) << c.profile;
  }
}

TEST_F(SystemQueryTest, FolderTableOnWindowsXp) {
  UseMachine("[Windows]\nRelease=Windows XP\n");
  // Every folder the table expects ends with a backslash, and an unknown or absent folder is
  // empty.
  const std::string u = "C:\\Documents and Settings\\User\\";
  const std::string a = "C:\\Documents and Settings\\All Users\\";
  struct Row {
    int folder;
    std::string allUsers, currentUser;
  } rows[] = {
      {0, u + "Local Settings\\Temporary Internet Files\\", ""},
      {1, u + "Cookies\\", ""},
      {2, a + "Documents\\", u + "My Documents\\"},
      {3, a + "Favorites\\", u + "Favorites\\"},
      {4, a + "Documents\\My Music\\", u + "My Documents\\My Music\\"},
      {5, a + "Documents\\My Pictures\\", u + "My Documents\\My Pictures\\"},
      {6, a + "Documents\\My Videos\\", u + "My Documents\\My Videos\\"},
      {7, u + "NetHood\\", ""},
      {8, u + "PrintHood\\", ""},
      {9, "", ""},
      {10, "D:\\", ""},
      {11, a + "Start Menu\\Programs\\Administrative Tools\\",
       u + "Start Menu\\Programs\\Administrative Tools\\"},
      {12, a + "Start Menu\\", u + "Start Menu\\"},
      {13, a + "Start Menu\\Programs\\Startup\\", u + "Start Menu\\Programs\\Startup\\"},
      {14, a + "Start Menu\\Programs\\", u + "Start Menu\\Programs\\"},
      {15, a + "Application Data\\", u + "Application Data\\"},
      {16, u + "Local Settings\\Application Data\\Microsoft\\CD Burning\\", ""},
      {17, a + "Desktop\\", u + "Desktop\\"},
      {18, "C:\\WINDOWS\\Fonts\\", ""},
      {19, "C:\\Documents and Settings\\", u},
      {20, "C:\\Program Files\\Common Files\\", "C:\\Program Files\\"},
      {21, u + "Recent\\", ""},
      {22, u + "SendTo\\", ""},
      {23, "C:\\WINDOWS\\System32\\", ""},
      {24, u + "Templates\\", ""},
      {25, "C:\\WINDOWS\\", ""},
      {26, u + "Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\", ""},
      {27, "", ""},
      {28, u + "Local Settings\\Application Data\\", ""},
      {29, "", ""},
      {30, "", ""},
  };
  for (const Row& row : rows) {
    // A folder that exists once serves both.
    const std::string& user = row.currentUser.empty() ? row.allUsers : row.currentUser;
    EXPECT_EQ(Folder(row.folder, true), row.allUsers) << "folder " << row.folder;
    EXPECT_EQ(Folder(row.folder, false), user) << "folder " << row.folder;
  }
}

TEST_F(SystemQueryTest, SystemAndProgramFilesFollowTheSixtyFourBitMode) {
  // A 64-bit Windows 10: the 32-bit engine sees the x86 folders until the
  // script chooses 64-bit mode.
  EXPECT_EQ(Folder(23, false), "C:\\Windows\\SysWOW64\\");
  // Before any mode is chosen, folders 23 and 20 answer with the x86 paths.
  EXPECT_EQ(Folder(20, false), "C:\\Program Files (x86)\\");
  EXPECT_EQ(Folder(20, true), "C:\\Program Files (x86)\\Common Files\\");
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  // With x64 chosen, the same numbers give the native System32 and Program Files.
  EXPECT_EQ(Folder(23, false), "C:\\Windows\\System32\\");
  EXPECT_EQ(Folder(20, false), "C:\\Program Files\\");
  EXPECT_EQ(Folder(20, true), "C:\\Program Files\\Common Files\\");
  // On a 32-bit Windows the mode changes nothing.
  UseMachine("[Windows]\nRelease=Windows 7\n64Bit=no\n");
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  EXPECT_EQ(Folder(23, false), "C:\\Windows\\System32\\");
  EXPECT_EQ(Folder(20, false), "C:\\Program Files\\");
}

TEST_F(SystemQueryTest, RegistryFoldersAndDrives) {
  // This machine has only a fixed and a removable drive, so folder 10 has nothing to report.
  UseMachine("[Disks]\nC=fixed, 100, 50\nE=removable, 0, 0\n");
  EXPECT_EQ(Folder(10, false), "") << "no CD-ROM drive";
  const std::string setup = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
  PutValue(RootKey::kLocalMachine, setup, "BootDir", RegistryValue::String("C:"));
  // BootDir "C:" gains a trailing backslash.
  EXPECT_EQ(Folder(9, false), "C:\\");
  const std::string roots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";
  PutValue(RootKey::kLocalMachine, roots, "/,", RegistryValue::String("d:\\web,,201"));
  // Only the path before the first comma of the root value is used.
  EXPECT_EQ(Folder(27, false), "d:\\web\\");
  PutValue(RootKey::kLocalMachine, roots, "/", RegistryValue::String("c:\\inetpub\\wwwroot,,205"));
  // Once a "/" value exists it is preferred over "/,".
  EXPECT_EQ(Folder(27, false), "c:\\inetpub\\wwwroot\\");
  PutValue(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot",
           RegistryValue::String("%SystemDrive%\\inetpub\\site", platform::kRegExpandSz));
  // PathWWWRoot is preferred over both root values, and its %SystemDrive% is expanded to C:.
  EXPECT_EQ(Folder(27, false), "C:\\inetpub\\site\\");
  engine().Machine().Registry().DeleteValue(
      RootKey::kCurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData",
      RegistryView::kDefault);
  // The Quick Launch folder is built from the user's AppData shell folder, so removing that value
  // leaves folder 26 empty.
  EXPECT_EQ(Folder(26, false), "") << "no AppData, no Quick Launch";
}

TEST_F(SystemQueryTest, EnvironmentOneVariableOrTheWholeBlock) {
  // The name comes first and the target second; the name is found without case, windir finding the
  // Windows folder.
  EXPECT_EQ(Query("Get Environment", {"windir", "R"}), "C:\\Windows");
  Set("NAME", "COMPUTERNAME");
  EXPECT_EQ(Query("Get Environment", {"$NAME$", "$R$"}), "SANDBOX");
  // An unknown name comes back as %NAME% rather than empty.
  EXPECT_EQ(Query("Get Environment", {"QUILLMARK_UNDEFINED", "R"}), "%QUILLMARK_UNDEFINED%");
  // An empty name gives the whole environment, with the entries joined by $NEWLINE$.
  std::string block = Query("Get Environment", {"", "R"});
  std::vector<std::string> entries = Split(block, "$NEWLINE$");
  EXPECT_GT(entries.size(), 20u);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "COMPUTERNAME=SANDBOX"), entries.end());
  // Only the part before '=' is compared, upper-cased in the machine's code page, so values cannot
  // change the order.
  auto name = [this](const std::string& entry) {
    return UpperCase(entry.substr(0, entry.find('=')), engine().Codes());
  };
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [&](auto& x, auto& y) { return name(x) < name(y); }));
}

TEST_F(SystemQueryTest, ProcessesByFileNameWithoutCase) {
  UseMachine(
      "[Processes]\nexplorer.exe=Program Manager; Progman\n"
      "C:\\Tools\\Agent.exe=Agent; AgentWindow\n");
  // Names match without case.
  EXPECT_EQ(Query("Check Process", {"EXPLORER.EXE", "R"}), "TRUE");
  // A process listed with a full path matches by its file name alone.
  EXPECT_EQ(Query("Check Process", {"agent.exe", "R"}), "TRUE");
  // A partial path is compared whole against the file name and does not match.
  EXPECT_EQ(Query("Check Process", {"Tools\\agent.exe", "R"}), "FALSE");
  EXPECT_EQ(Query("Check Process", {"notepad.exe", "R"}), "FALSE");
  // The engine itself runs too.
  std::string self = ExtractFileName(engine().Machine().Process().ModulePath());
  EXPECT_EQ(Query("Check Process", {self, "R"}), "TRUE");
}

TEST_F(SystemQueryTest, ServiceStateWords) {
  UseMachine(
      "[Services]\nA=a; stopped\nB=b; starting\nC=c; stopping\nD=d; running\n"
      "E=e; continue_pending\nF=f; pause_pending\nG=g; paused\n"
      "[User]\nComputer=HOST1\n");
  // The service names are found without case, as "b" finding B shows, and an unknown name gives
  // NOTINSTALLED.
  const std::pair<const char*, const char*> cases[] = {
      {"A", "STOPPED"}, {"b", "STARTING"},           {"C", "STOPPING"},
      {"D", "RUNNING"}, {"E", "CONTINUE_PENDING"},   {"F", "PAUSE_PENDING"},
      {"G", "PAUSED"},  {"Missing", "NOTINSTALLED"},
  };
  for (const auto& [service, word] : cases) {
    EXPECT_EQ(Query("Check Service", {service, "", "R"}), word) << service;
  }
  // The machine name matches without case and with or without a leading "\\"; any other host
  // reports NOTINSTALLED.
  EXPECT_EQ(Query("Check Service", {"D", "host1", "R"}), "RUNNING");
  EXPECT_EQ(Query("Check Service", {"D", "\\\\HOST1", "R"}), "RUNNING");
  EXPECT_EQ(Query("Check Service", {"D", "OTHERHOST", "R"}), "NOTINSTALLED");
}

TEST_F(SystemQueryTest, DiskSpaceOfTheDriveOfAPath) {
  UseMachine("[Disks]\nC=fixed, 1000000, 250000\nD=cdrom, 0, 0\n");
  // TRUE asks for free space and FALSE for the total. Only the drive letter of the path is used,
  // so a folder that does not exist still works.
  EXPECT_EQ(Query("Check Disk Space", {"R", "C:\\Program Files\\Missing\\", "TRUE"}), "250000");
  // A bare "c:" is enough to name the drive.
  EXPECT_EQ(Query("Check Disk Space", {"R", "c:", "FALSE"}), "1000000");
  // A CD-ROM drive of the profile answers 0 free.
  EXPECT_EQ(Query("Check Disk Space", {"R", "D:\\setup.exe", "TRUE"}), "0");
  EXPECT_EQ(Query("Check Disk Space", {"R", "Q:\\", "FALSE"}), "0") << "no such drive";
}

TEST_F(SystemQueryTest, TemporaryFilesAreNewAndEmpty) {
  // TempFolder is set from the file system's temp folder, so the created files land in a folder
  // that exists.
  engine().startup.TempFolder = engine().FileSystem().TempFolder();
  std::string first = Query("Get Temporary File", {"R"});
  std::string second = Query("Get Temporary File", {"R"});
  // Each call creates a new file name.
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_TRUE(StartsWithText(path, engine().startup.TempFolder + "tul", engine().Codes()))
        << path;
    EXPECT_TRUE(EndsWith(path, ".tmp")) << path;
    auto entry = engine().FileSystem().Stat(path);
    ASSERT_TRUE(entry) << path;
    // The file is created at once and empty, so a second call cannot hand out the same name.
    EXPECT_EQ(entry->size, 0u);
  }
  engine().startup.TempFolder = "C:\\No Such Folder\\";
  // A folder that does not exist gives an empty answer rather than an error.
  EXPECT_EQ(Query("Get Temporary File", {"R"}), "");
}

TEST_F(SystemQueryTest, ProductsInstalledWhenWindowsInstallerSaysSo) {
  UseMachine(
      "[Products]\n"
      "{11111111-2222-3333-4444-555555555555}=Acme; 1.0; {66666666-7777-8888-9999-000000000000};"
      " installed\n"
      "{22222222-2222-3333-4444-555555555555}=Beta; 1.0; {66666666-7777-8888-9999-000000000001};"
      " advertised\n");
  Set("CODE", "{11111111-2222-3333-4444-555555555555}");
  // The product code may come from a variable. Only the state "installed" answers TRUE, so the
  // advertised product and an unknown code answer FALSE.
  EXPECT_EQ(Query("Is MSI Setup Installed", {"$CODE$", "R"}), "TRUE");
  EXPECT_EQ(Query("Is MSI Setup Installed", {"{22222222-2222-3333-4444-555555555555}", "R"}),
            "FALSE");
  EXPECT_EQ(Query("Is MSI Setup Installed", {"{99999999-2222-3333-4444-555555555555}", "R"}),
            "FALSE");
}

TEST_F(SystemQueryTest, TheEnginesOwnInstallationCountsForEveryProductCode) {
  const std::string product = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  const std::string revision = "{11111111-2222-3333-4444-555555555555}";
  Set("PRODUCTCODE", product);
  Set("REVISIONCODE", revision);
  Set("ALLUSERS", "FALSE");
  // The cache folder is named after the revision code, so REVISIONCODE decides which cache is
  // looked at.
  const std::string cache = "C:\\Cache\\" + revision;
  ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), cache));
  // The cache path is written as the default value of the product's key under the current user, in
  // both views.
  PutValue(RootKey::kCurrentUser, "SOFTWARE\\Harrowgate\\Quillmark\\Ident.Cache\\" + product, "",
           RegistryValue::String(cache));
  const std::string code = "{99999999-2222-3333-4444-555555555555}";
  // The log files are written empty, so their presence is what counts, and each is named after the
  // product code.
  for (const char* log : {".native.elements.log", ".native.data.log", ".native.weight.log"}) {
    platform::WriteWholeFile(engine().FileSystem(), cache + "\\" + product + log, "");
  }
  EXPECT_EQ(Query("Is MSI Setup Installed", {code, "R"}), "FALSE") << "three logs of four";
  platform::WriteWholeFile(engine().FileSystem(), cache + "\\" + product + ".native.bitness.log", "");
  // With all four logs present, even a code unrelated to PRODUCTCODE answers TRUE.
  EXPECT_EQ(Query("Is MSI Setup Installed", {code, "R"}), "TRUE");
  Set("REVISIONCODE", "{00000000-2222-3333-4444-555555555555}");
  // A different revision points to a cache folder without the logs, so the answer falls back to
  // FALSE.
  EXPECT_EQ(Query("Is MSI Setup Installed", {code, "R"}), "FALSE") << "another revision's cache";
}

}  // namespace
}  // namespace qm
