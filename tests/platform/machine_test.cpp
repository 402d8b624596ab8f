/*
 * Tests a SandboxPlatform on a temporary machine folder: what a fresh machine contains, how
 * machine.ini, the registry files and the drive carry over to a Reopen, and the services it hands
 * out. Many tests first call Machine() so that the default profile is written, edit one line with
 * ChangeProfileLine, and then Reopen so that the next instance reads the edited profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "machine_fixture.h"
#include "sandbox/locale_format.h"

namespace qm::platform::sandbox {
namespace {

class SandboxMachineTest : public MachineTest {
 protected:
  // machine.ini with one line replaced (or appended to its section).
  void ChangeProfileLine(const std::string& from, const std::string& to) {
    std::string ini = ReadHost(machine_ / "machine.ini");
    // Needing a newline after the text means "Start=" matches only an empty Start line, not the
    // start of a filled one.
    size_t at = ini.find(from + "\n");
    ASSERT_NE(at, std::string::npos) << from;
    // Only the matched text is replaced, not its newline, so a replacement that holds newlines
    // adds lines to the same section.
    ini.replace(at, from.size(), to);
    WriteHost(machine_ / "machine.ini", ini);
  }
};

// With no profile, the machine is 64-bit Windows with the engine running as an elevated 32-bit
// process. It has the usual folder tree, registry values seen alike in both views, one .reg file
// for each root key, and every profile section written to machine.ini.
TEST_F(SandboxMachineTest, ADefaultMachineIsAWindows10Workstation) {
  SandboxPlatform& m = Machine();
  SystemInfo& sys = m.SystemInfo();
  WindowsVersion v = sys.Version();
  EXPECT_EQ(v.major, 10u);
  EXPECT_EQ(v.minor, 0u);
  EXPECT_EQ(v.build, 19045u);
  EXPECT_TRUE(v.IsNT());
  EXPECT_EQ(v.productType, kWorkstation);
  EXPECT_TRUE(sys.Is64BitWindows());
  EXPECT_FALSE(sys.Is64BitProcess());
  EXPECT_TRUE(sys.IsAdministrator());
  EXPECT_EQ(sys.UserName(), "User");
  EXPECT_EQ(sys.ComputerName(), "SANDBOX");
  EXPECT_EQ(sys.AnsiCodePage(), 1252);
  for (const char* folder :
       {"Windows/System32", "Windows/SysWOW64", "Program Files", "Program Files (x86)",
        "ProgramData", "Users/User/Desktop", "Users/User/Documents", "Users/User/AppData/Roaming",
        "Users/User/AppData/Local/Temp", "Users/Public/Documents"}) {
    EXPECT_TRUE(std::filesystem::is_directory(Drive(folder))) << folder;
  }
  Registry& reg = m.Registry();
  const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  for (RegistryView view : {RegistryView::k32, RegistryView::k64}) {
    EXPECT_EQ(reg.GetValue(RootKey::kLocalMachine, nt, "CurrentBuild", view)->data, "19045");
    EXPECT_EQ(reg.GetValue(RootKey::kLocalMachine, nt, "RegisteredOwner", view)->data, "User");
  }
  // TEMP is stored as an expandable string that still holds the %USERPROFILE% reference.
  EXPECT_EQ(
      reg.GetValue(RootKey::kCurrentUser, "Environment", "TEMP", RegistryView::kDefault).value(),
      RegistryValue::String("%USERPROFILE%\\AppData\\Local\\Temp", kRegExpandSz));
  EXPECT_EQ(reg.GetValue(RootKey::kCurrentUser,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         "Personal", RegistryView::kDefault)
                ->data,
            "C:\\Users\\User\\Documents");
  EXPECT_TRUE(reg.KeyExists(RootKey::kLocalMachine,
                            "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                            RegistryView::kDefault));
  for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT",
                           "HKEY_USERS", "HKEY_CURRENT_CONFIG"}) {
    EXPECT_TRUE(std::filesystem::exists(machine_ / "registry" / (std::string(hive) + ".reg")))
        << hive;
  }
  for (const char* section :
       {"[Windows]", "[User]", "[Locale]", "[Hardware]", "[Clock]", "[Folders]", "[Environment]",
        "[Disks]", "[Products]", "[Services]", "[Processes]"}) {
    EXPECT_NE(ReadHost(machine_ / "machine.ini").find(section), std::string::npos) << section;
  }
}

// Reopening must not rewrite what exists: the profile and the HKLM file stay byte-identical.
TEST_F(SandboxMachineTest, CreatingTheMachineAgainChangesNothing) {
  Machine();
  std::string ini = ReadHost(machine_ / "machine.ini");
  std::string hklm = ReadHost(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg");
  Reopen();
  EXPECT_EQ(ReadHost(machine_ / "machine.ini"), ini);
  EXPECT_EQ(ReadHost(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg"), hklm);

  // What a run changed stays: the profile, the registry and the drive.
  ChangeProfileLine("Name=User", "Name=Alice");
  // This write goes through the current instance. Reopen destroys that instance before the next
  // one reads the hive, so the value has to be on disk by then, just like the profile edit and the
  // deleted folder, which must not be recreated.
  ASSERT_TRUE(Machine().Registry().SetValue(RootKey::kCurrentUser, "Environment", "TEMP",
                                       RegistryValue::String("C:\\T"), RegistryView::k64));
  std::filesystem::remove_all(Drive("Users/Public"));
  SandboxPlatform& again = Reopen();
  EXPECT_EQ(again.SystemInfo().UserName(), "Alice");
  EXPECT_EQ(
      again.Registry().GetValue(RootKey::kCurrentUser, "Environment", "TEMP", RegistryView::k64)->data,
      "C:\\T");
  EXPECT_FALSE(std::filesystem::exists(Drive("Users/Public")));
}

TEST_F(SandboxMachineTest, AnIncompleteMachineIsCompletedAroundWhatItHas) {
  WriteHost(Drive("Logs/keep.txt"), "mine");
  WriteHost(machine_ / "machine.ini", "[Windows]\nRelease=Windows XP\n[User]\nName=Bob\n");
  SandboxPlatform& m = Machine();
  EXPECT_EQ(ReadHost(Drive("Logs/keep.txt")), "mine");
  EXPECT_EQ(ReadHost(machine_ / "machine.ini"),
            "[Windows]\nRelease=Windows XP\n[User]\nName=Bob\n");
  EXPECT_TRUE(std::filesystem::is_directory(Drive("Documents and Settings/Bob/My Documents")));
  EXPECT_EQ(m.FileSystem().TempFolder(), "C:\\Documents and Settings\\Bob\\Local Settings\\Temp\\");
  EXPECT_NE(ReadHost(machine_ / "journal.log").find("Machine.Completed release=\"Windows XP\""),
            std::string::npos);
}

// Changing Release alone changes the version numbers, the service pack and the bitness. The
// default profile holds ProductType as a commented-out line, so uncommenting it makes a server
// with the same build; Elevated=no then takes away administrator rights.
TEST_F(SandboxMachineTest, OneProfileLineMakesWindowsXPOrAServer) {
  Machine();
  ChangeProfileLine("Release=Windows 10", "Release=Windows XP");
  SystemInfo& xp = Reopen().SystemInfo();
  WindowsVersion v = xp.Version();
  EXPECT_EQ(v.major, 5u);
  EXPECT_EQ(v.minor, 1u);
  EXPECT_EQ(v.build, 2600u);
  EXPECT_EQ(v.servicePackText, "Service Pack 3");
  EXPECT_EQ(v.servicePackMajor, 3);
  EXPECT_FALSE(xp.Is64BitWindows());
  EXPECT_TRUE(xp.IsAdministrator());  // no elevation before Vista
  // Machine() returns the instance that Reopen just made, since platform_ is already set.
  EXPECT_FALSE(Machine().Environment().Get("PROCESSOR_ARCHITEW6432"));

  ChangeProfileLine("Release=Windows XP", "Release=Windows 10");
  ChangeProfileLine(";ProductType=Workstation", "ProductType=Server");
  SystemInfo& server = Reopen().SystemInfo();
  EXPECT_EQ(server.Version().productType, kServer);
  EXPECT_EQ(server.Version().build, 19045u);

  ChangeProfileLine("Elevated=yes", "Elevated=no");
  EXPECT_FALSE(Reopen().SystemInfo().IsAdministrator());
}

// ProgramFiles names the x86 folder and ProgramW6432 the real one, as a 32-bit process on 64-bit
// Windows sees them. Names are matched without regard to case, as "temp" and "ACME_DIR" show.
TEST_F(SandboxMachineTest, EnvironmentIsThatOfTheThirtyTwoBitEngine) {
  Environment& env = Machine().Environment();
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"SystemRoot", "C:\\Windows"},
      {"WINDIR", "C:\\Windows"},
      {"temp", "C:\\Users\\User\\AppData\\Local\\Temp"},
      {"TMP", "C:\\Users\\User\\AppData\\Local\\Temp"},
      {"USERPROFILE", "C:\\Users\\User"},
      {"APPDATA", "C:\\Users\\User\\AppData\\Roaming"},
      {"ProgramFiles", "C:\\Program Files (x86)"},
      {"ProgramW6432", "C:\\Program Files"},
      {"PROCESSOR_ARCHITECTURE", "x86"},
      {"PROCESSOR_ARCHITEW6432", "AMD64"},
      {"COMPUTERNAME", "SANDBOX"},
      {"ProgramData", "C:\\ProgramData"},
  };
  for (const auto& c : cases) EXPECT_EQ(env.Get(c.name).value_or("<unset>"), c.value) << c.name;
  EXPECT_FALSE(env.Get("HOME"));  // nothing of the host's own environment
  EXPECT_TRUE(env.Set("Acme_Dir", "C:\\Acme"));
  EXPECT_EQ(env.Get("ACME_DIR").value(), "C:\\Acme");
  // Only defined names are expanded; %UNKNOWN%, a lone % and %% stay as written.
  EXPECT_EQ(env.ExpandStrings("%acme_dir%\\bin;%UNKNOWN%;100%;%%;%SystemRoot%"),
            "C:\\Acme\\bin;%UNKNOWN%;100%;%%;C:\\Windows");
  // Remove reports whether the name was there, so a second removal fails; Set refuses an empty
  // name.
  EXPECT_TRUE(env.Remove("acme_dir"));
  EXPECT_FALSE(env.Remove("acme_dir"));
  EXPECT_FALSE(env.Set("", "x"));
}

TEST_F(SandboxMachineTest, ProfileEnvironmentSectionAddsAndRemoves) {
  Machine();
  // The default [Environment] section holds a commented example line. Replacing it adds
  // ACME_LICENSE and a "PATHEXT=" line, whose empty value removes that variable.
  ChangeProfileLine(";ACME_LICENSE=C:\\licence.txt", "ACME_LICENSE=C:\\licence.txt\nPATHEXT=");
  Environment& env = Reopen().Environment();
  EXPECT_EQ(env.Get("acme_license").value_or(""), "C:\\licence.txt");
  EXPECT_FALSE(env.Get("PATHEXT"));
}

TEST_F(SandboxMachineTest, ClockIsPinnedWhenTheProfileSaysSo) {
  Machine();
  // An empty Start= leaves the clock on host time. A value sets the start time, after which the
  // clock runs on, so the seconds may have moved by one by the time Now is called.
  ChangeProfileLine("Start=", "Start=2026-01-15 09:30:00");
  LocalTime t = Reopen().Clock().Now();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.dayOfWeek, 4);  // a Thursday
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 30);
  EXPECT_LE(t.second, 1);
  uint32_t before = Machine().Clock().TickCount();
  Machine().Clock().Sleep(20);
  // TickCount is 32-bit; casting the difference back to uint32_t still gives the elapsed
  // milliseconds if the counter wraps between the two readings.
  EXPECT_GE(static_cast<uint32_t>(Machine().Clock().TickCount() - before), 20u);
}

// Covers the day, month and year pictures of one to four letters; quoted literals with '' for a
// quote; an unclosed quote taking the rest as text; "gg" giving nothing; and a single y giving the
// last digit of the year, so that d/M/y gives 5/3/6.
TEST(LocaleFormatTest, PicturesOfTheRegionalSettings) {
  LocalTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 5;
  t.dayOfWeek = 4;
  t.hour = 0;
  t.minute = 7;
  t.second = 9;
  struct Case {
    const char* picture;
    const char* date;
  } dates[] = {
      {"M/d/yyyy", "3/5/2026"},
      {"dd.MM.yyyy", "05.03.2026"},
      {"dddd, MMMM d, yyyy", "Thursday, March 5, 2026"},
      {"ddd MMM yy", "Thu Mar 26"},
      {"d 'de' MMMM", "5 de March"},
      {"'It''s' d", "It's 5"},
      {"yyyy-MM-dd gg", "2026-03-05 "},
      {"'unterminated", "unterminated"},
      {"d/M/y", "5/3/6"},
  };
  for (const auto& c : dates) EXPECT_EQ(FormatDatePicture(c.picture, t), c.date) << c.picture;
  struct TimeCase {
    int hour;
    const char* picture;
    const char* time;
  } times[] = {
      {0, "h:mm:ss tt", "12:07:09 AM"}, {13, "h:mm:ss tt", "1:07:09 PM"},
      {13, "HH:mm:ss", "13:07:09"},     {9, "H.m.s t", "9.7.9 A"},
      {23, "hh 'Uhr' mm", "11 Uhr 07"},
  };
  // h and hh count 12 hours with hour 0 read as 12, H and HH count 24, tt gives the whole AM/PM
  // text and t its first letter; hour 23 as hh gives 11.
  for (const auto& c : times) {
    t.hour = c.hour;
    EXPECT_EQ(FormatTimePicture(c.picture, t, "AM", "PM"), c.time) << c.picture;
  }
}

// The format pictures come from the user's Control Panel\International values, and the same Clock
// picks up the change with no Reopen. The defaults give the M/d/yyyy and h:mm:ss tt forms.
TEST_F(SandboxMachineTest, DateAndTimeFollowTheUsersRegionalSettings) {
  LocalTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 24;
  t.hour = 18;
  t.minute = 30;
  Clock& clock = Machine().Clock();
  EXPECT_EQ(clock.FormatShortDate(t), "12/24/2026");
  EXPECT_EQ(clock.FormatLongTime(t), "6:30:00 PM");
  Registry& reg = Machine().Registry();
  const std::string intl = "Control Panel\\International";
  reg.SetValue(RootKey::kCurrentUser, intl, "sShortDate", RegistryValue::String("dd.MM.yyyy"),
               RegistryView::kDefault);
  reg.SetValue(RootKey::kCurrentUser, intl, "sTimeFormat", RegistryValue::String("HH:mm:ss"),
               RegistryView::kDefault);
  EXPECT_EQ(clock.FormatShortDate(t), "24.12.2026");
  EXPECT_EQ(clock.FormatLongTime(t), "18:30:00");
}

TEST_F(SandboxMachineTest, JournalLinesAreOneEventEach) {
  Journal& journal = Machine().MachineJournal();
  // One line per event: a timestamp with milliseconds, the event name, then name="value" pairs in
  // the order given. A newline, quote or backslash in a value is escaped, so an event never spans
  // two lines.
  journal.Record("Restart", {{"reason", "line one\nline \"two\"\\"}, {"code", "3010"}});
  std::string text = ReadHost(machine_ / "journal.log");
  // The raw regex escapes again, so \\n in the pattern matches a backslash followed by n.
  std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Restart reason="line one\\nline \\"two\\"\\\\" code="3010"\n)");
  EXPECT_TRUE(std::regex_search(text, line)) << text;
}

// The module path is the host file's Z: path, and the command line starts with it in quotes.
TEST_F(SandboxMachineTest, ProcessSpeaksWindowsPaths) {
  Process& self = Machine().Process();
  std::string module = self.ModulePath();
  EXPECT_EQ(module.rfind("Z:\\", 0), 0u) << module;
  EXPECT_EQ(self.CommandLine().rfind("\"" + module + "\"", 0), 0u);
  EXPECT_EQ(WindowsCommandLine("C:\\a b\\setup.exe", {"/s", "two words", "", "q\"uote", "C:\\dir\\",
                                                      "C:\\dir with blank\\"}),
            "\"C:\\a b\\setup.exe\" /s \"two words\" \"\" \"q\\\"uote\" C:\\dir\\ "
            "\"C:\\dir with blank\\\\\"");
}

// The fixture's instance is dropped so that the child alone has the folder open. The child runs in
// its own process, sets a value and ends itself with code 3. The value must then be in the HKCU
// hive file, with no changes file left beside it.
TEST_F(SandboxMachineTest, EndingItselfLeavesTheRegistryWhole) {
  Machine();
  platform_.reset();
  const std::string folder = machine_.string();
  EXPECT_EXIT(
      {
        SandboxPlatform m(folder);
        m.Registry().SetValue(RootKey::kCurrentUser, "Environment", "Last", RegistryValue::String("run"),
                         RegistryView::k64);
        m.Process().TerminateSelf(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_FALSE(std::filesystem::exists(machine_ / "registry" / "HKEY_CURRENT_USER.changes.reg"));
  EXPECT_NE(ReadHost(machine_ / "registry" / "HKEY_CURRENT_USER.reg").find("\"Last\"=\"run\""),
            std::string::npos);
}

// Loads the first libm found on the host through its Z: path; cos must resolve and an unknown
// symbol gives null. A missing library gives null and writes a Library.NotLoaded line whose
// backslash the journal doubles. With no libm found, the test is skipped.
TEST_F(SandboxMachineTest, LoadsHostLibrariesThroughWindowsPaths) {
  Libraries& libs = Machine().Libraries();
  const char* candidates[] = {"/lib/x86_64-linux-gnu/libm.so.6",
                              "/usr/lib/x86_64-linux-gnu/libm.so.6", "/lib64/libm.so.6"};
  for (const char* path : candidates) {
    if (!std::filesystem::exists(path)) continue;
    std::string windows = std::string("Z:") + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    Libraries::Handle lib = libs.Load(windows);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(libs.Symbol(lib, "cos"), nullptr);
    EXPECT_EQ(libs.Symbol(lib, "no_such_symbol"), nullptr);
    libs.Free(lib);
    EXPECT_EQ(libs.Load("C:\\missing.dll"), nullptr);
    EXPECT_NE(ReadHost(machine_ / "journal.log")
                  .find("Library.NotLoaded path=\"C:\\\\missing.dll\" reason="),
              std::string::npos);
    return;
  }
  GTEST_SKIP() << "no libm found";
}

}  // namespace
}  // namespace qm::platform::sandbox
