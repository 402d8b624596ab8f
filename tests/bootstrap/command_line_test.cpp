/*
 * Checks how setup reads its command line. CommandLineRest strips the program name from the raw
 * text, and ParseCommandLine fills a StartupState from the argument list: silent and update
 * switches, paths, usage requests and NAME=value overrides. Switches take "/" or "-" in any letter
 * case, and path values are stored in lower case.
 */
#include "bootstrap/command_line.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CommandLineTest, RestDropsTheProgramName) {
  struct Case {
    const char* raw;
    const char* rest;
  } cases[] = {
      {"\"C:\\My Setup\\setup.exe\" /s X=1", "/s X=1"},
      {"\"C:\\setup.exe\"", ""},
      {"\"C:\\setup.exe\"x", ""},  // the one character after the quote goes too
      {"setup.exe /s", "/s"},
      {"setup.exe", ""},
      {"", ""},
  };
  // A quoted program name is dropped through its closing quote plus one more character, and an
  // unquoted one through the first space.
  for (const auto& c : cases) EXPECT_EQ(CommandLineRest(c.raw), c.rest) << c.raw;
}

TEST(CommandLineTest, SwitchesAndPaths) {
  struct Case {
    StringList args;
    bool silent, update;
    const char *log, *gpo, *sfx, *source;
  } cases[] = {
      {{"/s"}, true, false, "", "", "", ""},
      {{"-QN"}, true, false, "", "", "", ""},
      {{"/qnx"}, false, false, "", "", "", ""},
      {{"/update"}, false, true, "", "", "", ""},
      {{"/UpdateSetup"}, false, true, "", "", "", ""},
      {{"/l=C:\\Logs\\Setup.LOG"}, false, false, "c:\\logs\\setup.log", "", "", ""},
      {{"-L=a.log", "/l=b.log"}, false, false, "a.log", "", "", ""},
      {{"/g=\\\\Server\\Share\\setup.exe"}, false, false, "", "\\\\server\\share\\setup.exe", "",
       ""},
      {{"/M=D:\\Pkg.EXE", "-p=E:\\Src"}, false, false, "", "", "d:\\pkg.exe", "e:\\src"},
  };
  // Only the first log switch counts: "-L=a.log" followed by "/l=b.log" keeps a.log.
  for (const auto& c : cases) {
    StartupState s;
    ParseCommandLine(c.args, "setup.exe", CodePage::Windows1252(), s);
    EXPECT_EQ(s.SilentMode, c.silent) << c.args[0];
    EXPECT_EQ(s.UpdateMode, c.update) << c.args[0];
    EXPECT_EQ(s.TraceLogPath, c.log) << c.args[0];
    EXPECT_EQ(s.GpoPath, c.gpo) << c.args[0];
    EXPECT_EQ(s.SfxPath, c.sfx) << c.args[0];
    EXPECT_EQ(s.SourceOverridePath, c.source) << c.args[0];
  }
}

// Usage is asked for by a whole argument only: "/helpme" and a file named
// "help" run the package.
TEST(CommandLineTest, UsageSwitches) {
  const std::pair<StringList, bool> cases[] = {
      {{"/?"}, true},      {{"-?"}, true},     {{"/s", "/HELP"}, true}, {{"/helpme"}, false},
      {{"help"}, false},   {{"/?x"}, false},   {{"/l=/?"}, false},
  };
  for (const auto& [args, usage] : cases) {
    StartupState s;
    ParseCommandLine(args, "setup.exe", CodePage::Windows1252(), s);
    EXPECT_EQ(s.UsageRequested, usage) << args.back();
  }
}

TEST(CommandLineTest, AssignmentsKeepValueCaseAndOrder) {
  StartupState s;
  ParseCommandLine({"MyVar=Hello", "/s", "-x=1", "/y=2", "B=a=b", "MYVAR=Again"}, "",
                   CodePage::Windows1252(), s);
  // Names are upper-cased and values kept as typed. A value splits at the first "=", switch-shaped
  // "-x=1" and "/y=2" are left out, and a repeated name adds a second pair rather than replacing
  // the first.
  EXPECT_EQ(s.CommandLineOverrides,
            (StringList{"MYVAR", "Hello", "B", "a=b", "MYVAR", "Again"}));
}

}  // namespace
}  // namespace qm
