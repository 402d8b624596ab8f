// The script engine seen from outside: whole packages whose exit code
// ("Terminate with Exit Code") proves the path the run took.
#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;
using ScriptScenario = PackageScenario;

// The host keeps the low 8 bits of an exit code: 314 arrives as 58.
constexpr int kRejected = 314 & 0xFF;

struct Case {
  const char* name;
  const char* script;
  int exitCode;
};

// Scripts the compilation check rejects end with 314 before any line runs;
// the accepted twins run to their own exit code.
const Case kCompilationCases[] = {
    {"If without End", "If | TITLE | 0 | x | FALSE\nTerminate with Exit Code | 5\n", kRejected},
    {"the same If commented out", "// If | TITLE | 0 | x | FALSE\nTerminate with Exit Code | 5\n",
     5},
    {"End of an If opened inside a While but closed after the Wend",
     "While | TITLE | 0 | x | FALSE\nIf | TITLE | 0 | x | FALSE\nWend\nEnd\n"
     "Terminate with Exit Code | 5\n",
     kRejected},
    {"labels Retry and RETRY, one of them commented",
     "Label | Retry\n// Label | RETRY\nTerminate with Exit Code | 5\n", kRejected},
    {"a variable tested before any line creates it",
     "If | FOO | 0 | x | FALSE\nEnd\nSet Variable | FOO | 1\nTerminate with Exit Code | 5\n",
     kRejected},
    {"the same test after the Set Variable",
     "Set Variable | FOO | 1\nIf | FOO | 0 | x | FALSE\nEnd\nTerminate with Exit Code | 5\n", 5},
    {"an is-defined test before it",
     "If | FOO | 5 | | FALSE\nEnd\nSet Variable | FOO | 1\nTerminate with Exit Code | 5\n", 5},
    {"a persisted variable anywhere is usable from the first line",
     "If | FOO | 0 | x | TRUE\nTerminate with Exit Code | 6\nEnd\n"
     "Set Variable | FOO$ZELK$ZELK$TRUE | 1\n",
     6},
    {"For Each over a variable set before", "Set Variable | V | 1\nFor Each | V | , | a\nNext\n",
     kRejected},
    {"Set Variable between dialogs of a wizard loop",
     "Wizard Loop\nDisplay Dialog | One\nSet Variable | X | 1\nDisplay Dialog | Two\nEnd\n",
     kRejected},
    {"Break outside every loop", "Break\nTerminate with Exit Code | 5\n", kRejected},
    {"GoTo a label that does not exist", "GoTo Label | NOWHERE\n", kRejected},
    {"Evaluate Expression of a malformed expression",
     "Evaluate Expression | \"1\" = \"1\" AND \"2\" = \"2\" | R\n", kRejected},
    {"Evaluate Expression of a well-formed one",
     "Evaluate Expression | $TITLE$ = \"Scenario Product\" | R\n"
     "If | R | 0 | TRUE | FALSE\nTerminate with Exit Code | 9\nEnd\n",
     9},
    {"a result variable missing", "Mathematics | 1 | 2 | 0 |\n", kRejected},
};

TEST_F(ScriptScenario, TheCompilationCheckDecidesBeforeTheFirstLine) {
  for (const Case& c : kCompilationCases) {
    fs::remove_all(root_ / "project");
    fs::remove_all(package_);
    Project(c.script);
    EmptyDialog("One");  // the wizard loop's dialogs load before the check runs
    EmptyDialog("Two");
    // The builder refuses what the engine would: these packages test the
    // engine's own refusal.
    Pack("--unchecked");
    EXPECT_EQ(Start("/s"), c.exitCode) << c.name;
  }
  // Nothing is shown for a rejected script, even in an interactive run.
  fs::remove_all(root_ / "project");
  fs::remove_all(package_);
  Project(kCompilationCases[0].script);
  Pack("--unchecked");
  ForgetJournal();
  EXPECT_EQ(Start(Quote("/l=C:\\trace.log")), kRejected);
  const std::string journal = Journal();
  EXPECT_EQ(journal.find("MessageBox"), std::string::npos);
  // The reason, for whoever looks: the journal and the trace log.
  EXPECT_NE(journal.find(" Script.Refused source=\"main\" line=\"1\" command=\"If\" "
                         "reason=\"\\\"If\\\" blocks opened 1 times, closed 0 times\"\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" Run.End exit=\"314\" host=\"58\"\n"), std::string::npos) << journal;
  const std::vector<std::string> trace =
      Lines(NarrowUtf16(ReadFile(machine_ / "drive_c" / "trace.log")));
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[trace.size() - 2], "    <CompileScript>");
  EXPECT_EQ(trace.back(),
            "      refused by the compilation check: main, line 1, \"If\": \"If\" blocks opened 1 "
            "times, closed 0 times");
  EXPECT_FALSE(SupportFoldersLeft());
}

// The first instance creates the marker (Convert Path empties a path that
// does not exist) and removes it at its end; a second instance that finds
// it runs no line and ends with 0.
TEST_F(ScriptScenario, ASingleInstancePackageRunsOnceAtATime) {
  Project(
      "Set Variable | MARKER | $TEMPDIR$$REVISIONCODE$.tul\n"
      "Convert Path | MARKER | FALSE\n"
      "If | MARKER | 0 | | TRUE\n"
      "  Terminate with Exit Code | 7\n"
      "End\n"
      "Terminate with Exit Code | 8\n",
      "SINGLEINSTANCE = true\n");
  Pack();
  const fs::path marker = TempFolder() / "{11111111-2222-3333-4444-555555555555}.tul";
  EXPECT_EQ(Start("/s"), 7);
  EXPECT_FALSE(fs::exists(marker));

  WriteFile(marker, "");
  EXPECT_EQ(Start("/s"), 0);
  EXPECT_TRUE(fs::exists(marker));  // the running instance's marker stays
  EXPECT_FALSE(SupportFoldersLeft());
  EXPECT_EQ(Start(""), 0);
  fs::remove(marker);
  EXPECT_EQ(Start("/s"), 7);
}

TEST_F(ScriptScenario, AMarkerMeansNothingToAPackageThatIsNotSingleInstance) {
  Project("Terminate with Exit Code | 7\n");
  Pack();
  WriteFile(TempFolder() / "{11111111-2222-3333-4444-555555555555}.tul", "");
  EXPECT_EQ(Start("/s"), 7);
}

TEST_F(ScriptScenario, CommandLineValuesReachTheFirstLine) {
  Project(
      "If | NATIVE_ENGINE | 0 | TRUE | TRUE\n"
      "  Terminate with Exit Code | 90\n"
      "End\n"
      "Set Variable | NATIVE_ENGINE | FALSE\n"
      "If | NATIVE_ENGINE | 0 | TRUE | FALSE\n"
      "  Terminate with Exit Code | 21\n"
      "End\n"
      "Terminate with Exit Code | 22\n");
  Pack();
  // Silent: the command line beats the script's own assignment.
  EXPECT_EQ(Start("/s NATIVE_ENGINE=TRUE"), 21);
  // Interactive: the script may change it.
  EXPECT_EQ(Start("NATIVE_ENGINE=TRUE"), 22);
  EXPECT_EQ(Start("/s"), 90);
}

// SETUPPATH holds the text $GPOPATH$ itself: Replace String works on the
// stored value, so its dollar signs become visible.
TEST_F(ScriptScenario, AGroupPolicySourceSetsGpoPathAndSetupPath) {
  Project(
      "If | GPOPATH | 0 | \\\\server\\share\\ | TRUE\n"
      "  Terminate with Exit Code | 90\n"
      "End\n"
      "Replace String | SETUPPATH | $ | D | FALSE | TRUE\n"
      "If | SETUPPATH | 0 | DGPOPATHD | FALSE\n"
      "  Terminate with Exit Code | 31\n"
      "End\n"
      "Terminate with Exit Code | 32\n");
  Pack();
  EXPECT_EQ(Start("/s " + Quote("/g=\\\\server\\share\\setup.exe")), 31);
}

TEST_F(ScriptScenario, WithoutASourceSetupPathIsTheExecutablesFolder) {
  Project(
      "Replace String | SETUPPATH | $ | D | FALSE | TRUE\n"
      "If | SETUPPATH | 0 | DEXEDIRD | FALSE\n"
      "  Terminate with Exit Code | 33\n"
      "End\n");
  Pack();
  EXPECT_EQ(Start("/s"), 33);
}

// A resume entry an interrupted run left behind is removed at the next start.
TEST_F(ScriptScenario, StaleResumeEntriesAreRemovedAtStart) {
  Project("Terminate with Exit Code | 7\n");
  Pack();
  EXPECT_EQ(Start("/s"), 7);  // completes the machine
  const fs::path hive = machine_ / "registry" / "HKEY_CURRENT_USER.reg";
  std::string text = ReadFile(hive);
  const std::string key =
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]";
  size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + key.size(), "\n\"6B29FC40\"=\"resume\"\n\"Other\"=\"stays\"");
  WriteFile(hive, text);
  EXPECT_EQ(Start("/s"), 7);
  text = ReadFile(hive);
  EXPECT_EQ(text.find("6B29FC40"), std::string::npos);
  EXPECT_NE(text.find("\"Other\"=\"stays\""), std::string::npos);
}

// An installed product with the same package code makes a maintenance run;
// another package code an upgrade.
TEST_F(ScriptScenario, WindowsInstallerStateDecidesMaintenanceAndUpgrade) {
  Project(
      "If | MAINTENANCE | 0 | TRUE | FALSE\n"
      "  Terminate with Exit Code | 41\n"
      "End\n"
      "If | NEEDSUPGRADE | 0 | TRUE | FALSE\n"
      "  If | NEWINSTANCE | 0 | TRUE | FALSE\n"
      "    Terminate with Exit Code | 42\n"
      "  End\n"
      "End\n"
      "Terminate with Exit Code | 43\n");
  Pack();
  EXPECT_EQ(Start("/s"), 43);
  auto products = [this](const std::string& line) {
    std::string ini = ReadFile(machine_ / "machine.ini");
    size_t section = ini.find("[Products]");
    ASSERT_NE(section, std::string::npos);
    ini.insert(ini.find('\n', section) + 1, line + "\n");
    WriteFile(machine_ / "machine.ini", ini);
  };
  const std::string original = ReadFile(machine_ / "machine.ini");
  products(
      "{6B29FC40-CA47-1067-B31D-00DD010662DA}=Scenario Product; 1.0; "
      "{11111111-2222-3333-4444-555555555555}; installed");
  EXPECT_EQ(Start("/s"), 41);
  WriteFile(machine_ / "machine.ini", original);
  products(
      "{6B29FC40-CA47-1067-B31D-00DD010662DA}=Scenario Product; 0.9; "
      "{99999999-2222-3333-4444-555555555555}; installed");
  EXPECT_EQ(Start("/s"), 42);
  WriteFile(machine_ / "machine.ini", original);
  products(
      "{6B29FC40-CA47-1067-B31D-00DD010662DA}=Scenario Product; 0.9; "
      "{99999999-2222-3333-4444-555555555555}; advertised");
  EXPECT_EQ(Start("/s"), 43);
}

// instance.dat beside the executable names another instance of the product.
TEST_F(ScriptScenario, AnInstanceFileReplacesCodesAndTitle) {
  Project(
      "If | PRODUCTCODE | 0 | {AAAAAAAA-0000-0000-0000-000000000000} | FALSE\n"
      "  If | TITLE | 0 | Second Copy | FALSE\n"
      "    If | NEWINSTANCE | 0 | FALSE | FALSE\n"
      "      Terminate with Exit Code | 51\n"
      "    End\n"
      "  End\n"
      "End\n"
      "Terminate with Exit Code | 52\n");
  Pack();
  WriteFile(package_ / "instance.dat",
            "{AAAAAAAA-0000-0000-0000-000000000000}\r\n{BBBBBBBB-0000-0000-0000-000000000000}\r\n"
            "Second Copy\r\n");
  EXPECT_EQ(Start("/s"), 51);
}

// A runtime error is a failed run (1603, which a POSIX host sees as 67), and
// leaves its text where it can be read, in a silent run too.
TEST_F(ScriptScenario, ARuntimeErrorEndsTheRunWith1603) {
  Project(
      "Set Variable | X | 1\n"
      "Parse String | a | , | L | R | no mode\n"
      "Terminate with Exit Code | 90\n");
  Pack();
  EXPECT_EQ(Start("/s " + Quote("/l=C:\\trace.log")), 1603 & 0xFF);
  const std::string journal = Journal();
  EXPECT_NE(journal.find(" Script.RuntimeError source=\"main\" line=\"2\" command=\"Parse "
                         "String\" message=\"'no mode' is not a valid integer value\"\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" Run.End exit=\"1603\" host=\"67\"\n"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("MessageBox"), std::string::npos);
  const std::string trace = NarrowUtf16(ReadFile(machine_ / "drive_c" / "trace.log"));
  EXPECT_NE(trace.find("\r\n      runtime error: main, line 2, \"Parse String\": 'no mode' is not a "
                       "valid integer value\r\n"),
            std::string::npos)
      << trace;

  ForgetJournal();
  EXPECT_EQ(Start(""), 1603 & 0xFF);
  EXPECT_NE(Journal().find("Source File: main\\rLine Number: 2\\r\\r"), std::string::npos)
      << Journal();
}

// At a terminal (or with QUILLMARK_VERBOSE=1) what the run asked and how it
// ended are shown on standard error, one line each; QUILLMARK_VERBOSE=0
// keeps it quiet.
TEST_F(ScriptScenario, TheTerminalSeesQuestionsErrorsAndTheExitCode) {
  Project(
      "MessageBox | Hello | one$NEWLINE$two | 0 | 1 | ANSWER\n"
      "Parse String | a | , | L | R | no mode\n");
  Pack();
  EXPECT_EQ(StartKeepingOutput("", "QUILLMARK_VERBOSE=1"), 1603 & 0xFF);
  EXPECT_EQ(StandardError(),
            "quillmark: message box \"Hello\": one | two [OK] -> OK (default)\n"
            "quillmark: runtime error at main, line 2, \"Parse String\": 'no mode' is not a valid "
            "integer value\n"
            "quillmark: message box \"Scenario Product - Quillmark Wizard\": Runtime error in setup "
            "script: | Source File: main | Line Number: 2 | 'no mode' is not a valid integer value "
            "[OK] -> OK (default)\n"
            "quillmark: exit code 1603 (the shell sees 67)\n");
  EXPECT_EQ(StartKeepingOutput("/s", "QUILLMARK_VERBOSE=0"), 1603 & 0xFF);
  EXPECT_EQ(StandardError(), "");
}

// A Cyrillic package on a Cyrillic machine: the label index folds case with
// the same code page as "GoTo Label" and the compilation check. "ч" has no
// upper-case partner in Windows-1252, so a label holding it went missing at
// run time once the check had passed it.
TEST_F(ScriptScenario, GoToFindsACyrillicLabelOnACyrillicMachine) {
  Project(
      "GoTo Label | Начало\n"
      "Terminate with Exit Code | 5\n"
      "Label | Начало\n"
      "Terminate with Exit Code | 7\n");
  WriteFile(root_ / "project" / "project.ini",
            ReadFile(root_ / "project" / "project.ini") + "code-page = 1251\n");
  Pack();
  WriteFile(machine_ / "machine.ini", "[Locale]\nAnsiCodePage=1251\n");
  EXPECT_EQ(Start("/s"), 7) << Journal();
}

// A package started from a removable disk whose folder is gone at the end of
// the run finishes the process itself, with the exit code of the script.
TEST_F(ScriptScenario, APackageWhoseRemovableMediumIsGoneFinishesAtOnce) {
  Project(
      "Set Variable | EXEDIR | $EXEDIR$gone\\\n"
      "Terminate with Exit Code | 7\n");
  Pack();
  EXPECT_EQ(Start("/s"), 7);  // the machine's drives are complete now
  fs::path medium = machine_ / "drive_e";
  fs::create_directories(medium);
  fs::copy(package_, medium / "package", fs::copy_options::recursive);
  std::string ini = ReadFile(machine_ / "machine.ini");
  size_t disks = ini.find("[Disks]");
  ASSERT_NE(disks, std::string::npos);
  ini.insert(ini.find('\n', disks) + 1, "E=removable, 1, 1\n");
  WriteFile(machine_ / "machine.ini", ini);
  std::string env = "QUILLMARK_MACHINE=" + Quote(machine_.string());
  int status = std::system((env + " " + Quote((medium / "package" / "setup.exe").string()) +
                            " /s " + Quote("/l=C:\\trace.log") + " > /dev/null 2>&1")
                               .c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  std::vector<std::string> trace = Lines(NarrowUtf16(ReadFile(machine_ / "drive_c" / "trace.log")));
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(trace[trace.size() - 3], "  <RemovableMediaPrematureEject>");
  EXPECT_EQ(trace.back(), "</Quillmark>");
  EXPECT_FALSE(SupportFoldersLeft());
}

}  // namespace
