/*
 * Tests the process, window, restart and 64-bit commands against a sandbox machine whose running
 * programs and windows come from the [Processes] section of its profile. Ending a process rewrites
 * that profile, so Profile reads machine.ini back and UseMachineKeepingProfile starts a new engine
 * on what was left. The restart commands end the run and journal a restart; the resume variants
 * also write a registry entry whose name comes from ResumeEntryName and whose data comes from
 * ResumeCommand. The mode tests check the platform word and the registry view that "Set 64 Bit
 * Mode" leaves.
 */
#include "commands/run_control.h"

#include <gtest/gtest.h>

#include "script/bitness.h"
#include "script/script_fixture.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryView;
using platform::RootKey;

// Each line gives a program's window title and class after the name, with an optional third field.
// The "protected" field makes guard.exe refuse to end; agent.exe runs without a window. The two
// notepad lines differ only in case, and the [Other] line is no process and must survive every
// rewrite.
constexpr const char* kProcesses =
    "[Processes]\n"
    "; exe name = window title; window class\n"
    "explorer.exe=Program Manager; Progman\n"
    "notepad.exe=readme.txt - Notepad; Notepad\n"
    "NOTEPAD.EXE=notes.txt - Notepad; Notepad\n"
    "agent.exe=\n"
    "guard.exe=Guard; GuardWindow; protected\n"
    "[Other]\n"
    "notepad.exe=not a process\n";

class RunControlTest : public ScriptTest {
 protected:
  // Reads the profile file straight from the host folder under root_, so the test sees exactly
  // what the engine wrote.
  std::string Profile() { return ReadHost(root_ / "machine" / "machine.ini"); }
  // The machine's programs, without the engine's own process.
  std::vector<std::string> ProcessNames() {
    std::vector<std::string> names;
    // The engine's own process is left out so the expected lists do not depend on the module's
    // file name.
    const std::string self = ExtractFileName(engine().Machine().Process().ModulePath());
    for (const auto& p : engine().Machine().Programs().Processes()) {
      if (p.exeName != self) names.push_back(p.exeName);
    }
    return names;
  }
  std::string Terminate(const std::string& name) {
    // ENDED is preset so that a command storing nothing shows up as "unset" rather than passing on
    // an earlier value.
    Set("ENDED", "unset");
    RunLine("Terminate Process", {name, "ENDED"});
    return Get("ENDED");
  }
};

TEST_F(RunControlTest, TerminateProcessEndsTheProgramAndForgetsItsLines) {
  UseMachine(kProcesses);
  EXPECT_EQ(ProcessNames(),
            (std::vector<std::string>{"explorer.exe", "notepad.exe", "agent.exe", "guard.exe"}));
  // The name is matched without case; both notepad lines go from the profile, while the comment
  // line, the other programs and the [Other] section stay in place.
  EXPECT_EQ(Terminate("Notepad.exe"), "TRUE");
  EXPECT_TRUE(Journaled("Process.End name=\"notepad.exe\" id=\"1004\" reason=\"ended\""));
  EXPECT_EQ(Profile(),
            "[Processes]\n"
            "; exe name = window title; window class\n"
            "explorer.exe=Program Manager; Progman\n"
            "agent.exe=\n"
            "guard.exe=Guard; GuardWindow; protected\n"
            "[Other]\n"
            "notepad.exe=not a process\n");
  EXPECT_EQ(Terminate("agent.exe"), "TRUE");
  // A name with no running process counts as ended.
  EXPECT_EQ(Terminate("missing.exe"), "TRUE");  // nothing runs: nothing to end
  // The protected program is refused with FALSE and a journaled refusal, and its line stays.
  EXPECT_EQ(Terminate("guard.exe"), "FALSE");
  EXPECT_TRUE(Journaled("Process.EndRefused name=\"guard.exe\""));
  // The next run of the engine finds the machine as this one left it.
  UseMachineKeepingProfile();
  // Only the programs that were not ended come back after the restart.
  EXPECT_EQ(ProcessNames(), (std::vector<std::string>{"explorer.exe", "guard.exe"}));
}

// Both commands fold the name's case with the machine's code page: "я" and
// "Я" are a letter pair in Windows-1251 only.
TEST_F(RunControlTest, ProcessNamesCompareInTheMachinesCodePage) {
  UseMachine("[Locale]\nAnsiCodePage=1251\n[Processes]\nязык.exe=\n");
  const std::string upper = "\xDF\xC7\xDB\xCA.EXE";  // ЯЗЫК.EXE in Windows-1251
  // Check Process finds the lower-case profile name from the upper-case bytes, so the fold uses
  // code page 1251 rather than plain ASCII.
  RunLine("Check Process", {upper, "RUNNING"});
  EXPECT_EQ(Get("RUNNING"), "TRUE");
  EXPECT_EQ(Terminate(upper), "TRUE");
  EXPECT_TRUE(Journaled("Process.End")) << Journal();
  RunLine("Check Process", {upper, "RUNNING"});
  EXPECT_EQ(Get("RUNNING"), "FALSE");
}

// Windows 98 ends nothing: a running program answers FALSE and journals no Process.End. A missing
// one still answers TRUE.
TEST_F(RunControlTest, NoProgramIsEndedOnWindows9x) {
  UseMachine(std::string("[Windows]\nRelease=Windows 98\n") + kProcesses);
  EXPECT_EQ(Terminate("notepad.exe"), "FALSE");
  EXPECT_EQ(Terminate("missing.exe"), "TRUE");
  EXPECT_FALSE(Journaled("Process.End"));
}

// The title matches as a part of the window title with case kept, so "notes" closes one window and
// "notepad" closes none. Empty title and class close nothing. When both are given, one window must
// match both, so Notepad/Progman closes nothing. The title's $WHICH$ is expanded to readme first.
TEST_F(RunControlTest, TerminateProgramClosesMatchingWindows) {
  struct Case {
    const char* title;
    const char* className;
    std::vector<std::string> left;  // the windows' titles afterwards
  } cases[] = {
      {"", "", {"Program Manager", "readme.txt - Notepad", "notes.txt - Notepad", "Guard"}},
      {"notes", "", {"Program Manager", "readme.txt - Notepad", "Guard"}},
      {"", "Notepad", {"Program Manager", "Guard"}},  // ten passes: both close
      {"Notepad",
       "Progman",
       {"Program Manager", "readme.txt - Notepad", "notes.txt - Notepad", "Guard"}},
      {"notepad", "", {"Program Manager", "readme.txt - Notepad", "notes.txt - Notepad", "Guard"}},
      {"$WHICH$", "", {"Program Manager", "notes.txt - Notepad", "Guard"}},
  };
  for (const auto& c : cases) {
    UseMachine(kProcesses);
    Set("WHICH", "readme");
    RunLine("Terminate Program", {c.title, c.className});
    std::vector<std::string> titles;
    for (const auto& w : engine().Machine().Programs().TopLevelWindows()) titles.push_back(w.title);
    EXPECT_EQ(titles, c.left) << c.title << "/" << c.className;
  }
  // A program whose last window closed has ended.
  EXPECT_TRUE(Journaled("Window.Close name=\"notepad.exe\" title=\"readme.txt - Notepad\""));
  // In the last case the notes window is still open, so notepad.exe keeps running.
  EXPECT_EQ(ProcessNames(),
            (std::vector<std::string>{"explorer.exe", "notepad.exe", "agent.exe", "guard.exe"}));
}

// The entry goes under the key of the command, for all users or the user
// alone; its program is quoted when its path holds a blank.
TEST_F(RunControlTest, ResumeEntriesRunTheSetupAgainAfterTheRestart) {
  struct Case {
    const char* command;
    const char* allUsers;
    RootKey root;
    std::string_view key;
    const char* exe;
    const char* data;
  } cases[] = {
      {"Reboot and Resume", "TRUE", RootKey::kLocalMachine, kRunOnceKey,
       "C:\\Users\\User\\Downloads\\setup.exe",
       "C:\\Users\\User\\Downloads\\setup.exe /l=C:\\log.txt MODE=1"},
      {"Reboot and Resume", "FALSE", RootKey::kCurrentUser, kRunOnceKey,
       "C:\\Program Files\\Acme\\setup.exe",
       "\"C:\\Program Files\\Acme\\setup.exe\" /l=C:\\log.txt MODE=1"},
      {"Reboot and Login", "-1", RootKey::kLocalMachine, kRunKey,
       "C:\\Program Files\\Acme\\setup.exe",
       "\"C:\\Program Files\\Acme\\setup.exe\" /l=C:\\log.txt MODE=1"},
      {"Reboot and Login", "yes", RootKey::kCurrentUser, kRunKey,
       "C:\\Users\\User\\Downloads\\setup.exe",
       "C:\\Users\\User\\Downloads\\setup.exe /l=C:\\log.txt MODE=1"},
  };
  for (const auto& c : cases) {
    UseMachine("");
    engine().startup.ExePath = c.exe;
    engine().startup.CommandLineRest = "/l=C:\\log.txt MODE=1";
    Set("PRODUCTCODE", "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    Set("ALLUSERS", c.allUsers);
    RunLine(c.command, {});
    EXPECT_TRUE(engine().run.ended);
    EXPECT_TRUE(Journaled("Machine.Restart"));
    platform::Registry& registry = engine().Machine().Registry();
    auto value = registry.GetValue(c.root, std::string(c.key), "6B29FC40", RegistryView::kDefault);
    ASSERT_TRUE(value) << c.command << " " << c.allUsers;
    EXPECT_EQ(value->type, platform::kRegSz);
    EXPECT_EQ(value->data, c.data) << c.command << " " << c.allUsers;
    // The other root must hold no entry, so exactly one place is written.
    const RootKey other =
        c.root == RootKey::kLocalMachine ? RootKey::kCurrentUser : RootKey::kLocalMachine;
    EXPECT_FALSE(registry.GetValue(other, std::string(c.key), "6B29FC40", RegistryView::kDefault));
  }
}

// The self-extractor named by /m= runs again rather than the engine copy it
// unpacked; a program path with a blank is quoted (unquoted, Windows would
// try C:\Program.exe first), one without stays as it is.
TEST_F(RunControlTest, TheResumeCommandPrefersTheSelfExtractorAndQuotesBlanks) {
  struct Case {
    const char* exe;
    const char* sfx;
    const char* arguments;
    const char* command;
  } cases[] = {
      {"C:\\Temp\\tul1\\setup.exe", "", "/s", "C:\\Temp\\tul1\\setup.exe /s"},
      {"C:\\Program Files\\setup.exe", "", "/s", "\"C:\\Program Files\\setup.exe\" /s"},
      {"C:\\Program Files\\setup.exe", "", "", "\"C:\\Program Files\\setup.exe\""},
      {"C:\\Temp\\tul1\\setup.exe", "d:\\my downloads\\package.exe", "",
       "\"d:\\my downloads\\package.exe\""},
      {"C:\\Program Files\\setup.exe", "d:\\downloads\\package.exe", "A=1",
       "d:\\downloads\\package.exe A=1"},
  };
  // The cases share one engine and set all three startup fields each time, so no value leaks
  // between them.
  StartupState& s = engine().startup;
  for (const Case& c : cases) {
    s.ExePath = c.exe;
    s.SfxPath = c.sfx;
    s.CommandLineRest = c.arguments;
    EXPECT_EQ(ResumeCommand(engine()), c.command) << c.exe << " " << c.sfx;
  }
  // ResumeEntryName drops the leading brace and stops at the first hyphen. "{12}" has no hyphen
  // and keeps its closing brace, and an empty code gives an empty name.
  EXPECT_EQ(ResumeEntryName("{6B29FC40-CA47}"), "6B29FC40");
  EXPECT_EQ(ResumeEntryName("{12}"), "12}");
  EXPECT_EQ(ResumeEntryName(""), "");
}

// The three parameters stand for Win32, ia64 and x64, and the last one that is exactly TRUE wins.
// For example TRUE, FALSE, TRUE gives x64. The cases run in order on one engine, so a line without
// an exact TRUE leaves the previous word in place: ia64 stays after "true", and Win32 stays after
// the empty line.
TEST_F(RunControlTest, SixtyFourBitModeIsTheLastParameterThatIsExactlyTrue) {
  struct Case {
    std::vector<std::string> parameters;
    const char* mode;
  } cases[] = {
      {{"TRUE", "FALSE", "TRUE"}, "x64"},   {{"FALSE", "TRUE", "FALSE"}, "ia64"},
      {{"FALSE", "FALSE", "true"}, "ia64"},  // unchanged: the comparison is exact
      {{"TRUE", "", ""}, "Win32"},          {{"", "", ""}, "Win32"},
  };
  for (const auto& c : cases) {
    RunLine("Set 64 Bit Mode", c.parameters);
    EXPECT_EQ(engine().run.choices.platformWord, c.mode);
  }
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  // On the default 64-bit machine, x64 selects the 64-bit registry view.
  EXPECT_EQ(CommandRegistryView(engine()), RegistryView::k64);
  UseMachine("[Windows]\nRelease=Windows XP\n");
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  // A 32-bit Windows has one view only.
  EXPECT_EQ(CommandRegistryView(engine()), RegistryView::kDefault);
  // Even with x64 chosen, a 32-bit Windows reports the mode as inactive.
  EXPECT_FALSE(SixtyFourBitModeActive(engine()));
}

// PRODUCTCODE and ALLUSERS are set as in the resume cases, so the missing RunOnce value shows that
// this command writes no entry.
TEST_F(RunControlTest, RebootComputerOnlyAsksForTheRestart) {
  Set("PRODUCTCODE", "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  Set("ALLUSERS", "TRUE");
  RunLine("Reboot Computer", {});
  EXPECT_TRUE(engine().run.ended);
  EXPECT_TRUE(Journaled("Machine.Restart"));
  EXPECT_FALSE(engine().Machine().Registry().GetValue(RootKey::kLocalMachine, std::string(kRunOnceKey),
                                                 "6B29FC40", RegistryView::kDefault));
}

}  // namespace
}  // namespace qm
