/*
 * Table-driven tests of CheckScript, which inspects the script in the engine's payload without
 * running it and reports ok plus the zero-based index of the line it blames. Each Case is a list
 * of L rows that Check writes through the fixture's Line helper, stripping a leading "#" into the
 * commented flag, before calling CheckScript once. RunCases rebuilds the payload for every case,
 * so cases never share lines, and compares failedLine only for failing cases that give one. The
 * last tests look at side effects instead: the executed-line flags left in installRun, and the
 * variable store left untouched.
 */
#include "run/compile_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engines/install_run_state.h"
#include "script_fixture.h"

namespace qm {
namespace {

// A script line for the tables below; a leading "#" comments the line out.
struct L {
  std::string command;
  // Defaults to empty so a row can name a bare command such as {"End"}; an empty list passes only
  // for lines whose parameters are never read, as the last test shows.
  std::vector<std::string> parameters = {};
};

// The four parameters of a condition.
std::vector<std::string> Cond(const std::string& variable, const std::string& code = "0",
                              const std::string& value = "x") {
  // The fourth entry is the negate flag, always FALSE here, and code "0" with text "x" are used
  // when a row gives only a variable.
  return {variable, code, value, "FALSE"};
}

// ok is the expected CheckResult.ok; failedLine, when set, is the expected zero-based index of the
// blamed line.
struct Case {
  const char* name;
  std::vector<L> script;
  bool ok;
  std::optional<size_t> failedLine = std::nullopt;
};

class CompileCheckTest : public ScriptTest {
 protected:
  // Rows are appended in order, so a row's position in the vector is its line index; nothing is
  // cleared here, so callers must start from a fresh payload.
  CheckResult Check(const std::vector<L>& script) {
    for (const L& line : script) {
      bool commented = !line.command.empty() && line.command[0] == '#';
      // Only the first "#" is removed, and the rest of the command goes to Line unchanged.
      Line(commented ? line.command.substr(1) : line.command, line.parameters, commented);
    }
    return CheckScript(engine());
  }

  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // A fresh script per case.
      engine().payload = SetupPayload(engine().Codes());
      CheckResult result = Check(c.script);
      EXPECT_EQ(result.ok, c.ok) << c.name;
      // Rows such as "commented end does not close" give no index and check only ok; a passing
      // row's failedLine is never compared.
      if (!c.ok && c.failedLine) {
        EXPECT_EQ(result.failedLine, c.failedLine) << c.name;
      }
    }
  }
};

TEST_F(CompileCheckTest, BlockStructure) {
  // A closer that meets the wrong open block fails at the closer itself, such as the Wend at index
  // 2 while the If from index 1 is open. A block still open at the end fails at its opener. For
  // Each names compare ignoring case, so ITEM and then item clash at index 1.
  const std::vector<Case> cases = {
      {"if without end", {{"If", Cond("TITLE")}}, false, 0},
      // The innermost block left open is the one named.
      {"a repeat left open inside a closed if",
       {{"Repeat"}, {"If", Cond("TITLE")}, {"Repeat"}, {"Until", Cond("TITLE")}, {"End"}},
       false,
       0},
      {"commented if without end", {{"#If", Cond("TITLE")}}, true},
      {"if and end", {{"If", Cond("TITLE")}, {"Else"}, {"End"}}, true},
      {"commented end does not close", {{"If", Cond("TITLE")}, {"#End"}}, false},
      {"end without if", {{"End"}}, false, 0},
      {"if opened in while, closed after wend",
       {{"While", Cond("TITLE")}, {"If", Cond("TITLE")}, {"Wend"}, {"End"}},
       false,
       2},
      {"nested properly",
       {{"While", Cond("TITLE")},
        {"If", Cond("TITLE")},
        {"Repeat"},
        {"For Each", {"ITEM", ",", "a,b"}},
        {"Next"},
        {"Until", Cond("TITLE")},
        {"End"},
        {"Wend"}},
       true},
      {"until closes a repeat opened inside an if",
       {{"Repeat"}, {"If", Cond("TITLE")}, {"Until", Cond("TITLE")}, {"End"}},
       false,
       2},
      {"next without for each", {{"Next"}}, false, 0},
      {"unclosed repeat", {{"Comment"}, {"Repeat"}}, false, 1},
      {"break outside loops", {{"Break"}}, false, 0},
      {"continue outside loops", {{"If", Cond("TITLE")}, {"Continue"}, {"End"}}, false, 1},
      {"break in a loop", {{"Repeat"}, {"Break"}, {"Until", Cond("TITLE")}}, true},
      {"nested for each on the same variable",
       {{"For Each", {"ITEM", ",", "a"}}, {"For Each", {"item", ",", "b"}}, {"Next"}, {"Next"}},
       false,
       1},
      {"wizard loop in an if in a while",
       {{"While", Cond("TITLE")},
        {"If", Cond("TITLE")},
        {"Wizard Loop"},
        {"Display Dialog", {"Welcome", "RESULT", "", ""}},
        {"Display Dialog", {"Finish", "RESULT", "", ""}},
        {"End"},
        {"End"},
        {"Wend"}},
       true},
  };
  RunCases(cases);
}

TEST_F(CompileCheckTest, Labels) {
  // Labels compare ignoring case, and a commented Label still claims its name: a later live
  // duplicate fails at index 1, and a GoTo Label may target it. A label inside an If can be
  // reached from outside the block.
  const std::vector<Case> cases = {
      {"duplicate ignoring case", {{"Label", {"Retry"}}, {"Label", {"RETRY"}}}, false, 1},
      {"duplicate with one commented", {{"#Label", {"Retry"}}, {"Label", {"retry"}}}, false, 1},
      {"goto a label", {{"GoTo Label", {"later"}}, {"Label", {"Later"}}}, true},
      {"goto a commented label", {{"GoTo Label", {"later"}}, {"#Label", {"Later"}}}, true},
      {"goto a missing label", {{"Label", {"Here"}}, {"GoTo Label", {"There"}}}, false, 1},
      {"label inside a block",
       {{"If", Cond("TITLE")}, {"Label", {"In"}}, {"End"}, {"GoTo Label", {"in"}}},
       true},
  };
  RunCases(cases);
}

TEST_F(CompileCheckTest, Definedness) {
  const std::vector<Case> cases = {
      {"if on an undefined variable", {{"If", Cond("$FOO$")}, {"End"}}, false, 0},
      {"if after set variable",
       {{"Set Variable", {"FOO", "1"}}, {"If", Cond("$FOO$")}, {"End"}},
       true},
      {"defined test before and after",
       {{"If", Cond("FOO", "5")},
        {"End"},
        {"Set Variable", {"foo", "1"}},
        {"If", Cond("FOO", "5")},
        {"End"}},
       true},
      {"persisted variable counts from the first line",
       {{"If", Cond("FOO")}, {"End"}, {"Set Variable", {"FOO$ZELK$ZELK$TRUE", "1"}}},
       true},
      {"commented persisted variable counts too",
       {{"If", Cond("FOO")}, {"End"}, {"#Set Variable", {"FOO$ZELK$ZELK$TRUE", "1"}}},
       true},
      {"not persisted with FALSE",
       {{"If", Cond("FOO")}, {"End"}, {"Set Variable", {"FOO$ZELK$ZELK$FALSE", "1"}}},
       false,
       0},
      {"a commented set variable defines nothing",
       {{"#Set Variable", {"FOO", "1"}}, {"If", Cond("FOO")}, {"End"}},
       false,
       1},
      {"comparison reference must be defined",
       {{"If", Cond("TITLE", "0", "$BAR$")}, {"End"}},
       false,
       0},
      {"plain comparison text need not be a variable",
       {{"If", Cond("TITLE", "0", "BAR")}, {"End"}},
       true},
      {"predefined names", {{"While", Cond("$SupportDir$")}, {"Wend"}}, true},
      {"reserved names are not predefined for scripts",
       {{"If", Cond("ZELK_thProgress")}, {"End"}},
       false,
       0},
      {"if without variable", {{"If", Cond("", "5")}, {"End"}}, false, 0},
      {"for each on a set variable",
       {{"Set Variable", {"ITEM", ""}}, {"For Each", {"ITEM", ",", "a"}}, {"Next"}},
       false,
       1},
      {"for each variable used twice in sequence",
       {{"For Each", {"$ITEM$", ",", "a"}},
        {"If", Cond("ITEM")},
        {"End"},
        {"Next"},
        {"For Each", {"ITEM", ",", "b"}},
        {"Next"}},
       true},
      {"for each variable is gone after next",
       {{"For Each", {"ITEM", ",", "a"}}, {"Next"}, {"If", Cond("ITEM")}, {"End"}},
       false,
       2},
      {"replace string on an undefined variable", {{"Replace String", {"V", "a", "b"}}}, false, 0},
      {"convert case after a result",
       {{"Get Temporary File", {"TMP"}}, {"Convert Case", {"tmp", "TRUE"}}},
       true},
      {"convert path takes the name as written",
       {{"Convert Path", {"$TARGETDIR$", "TRUE"}}},
       false,
       0},
      {"result variables define the name as written",
       {{"Set Variable", {"$FOO$", "1"}}, {"Extract Path", {"$FOO$", "0"}}},
       true},
      {"display dialog binds a defined variable",
       {{"Display Dialog", {"Welcome", "RESULT", "", "$RESULT$"}}},
       true},
      {"display dialog binds an undefined variable",
       {{"Display Dialog", {"Welcome", "RESULT", "", "OTHER"}}},
       false,
       0},
  };
  RunCases(cases);
}

TEST_F(CompileCheckTest, RequiredParameters) {
  // Each failing row leaves one required field empty and fails at index 0. The passing rows show
  // fields that are required only sometimes: no Mathematics result for codes 13 and 14, a System
  // Restore result only when the first field is TRUE, and nothing for an all-empty Web Media
  // Block. Evaluate Expression also fails on text that does not parse.
  const std::vector<Case> cases = {
      {"set variable without a name", {{"Set Variable", {"", "1"}}}, false, 0},
      {"set variable with only a marker", {{"Set Variable", {"$ZELK$ZELK$TRUE", "1"}}}, false, 0},
      {"read registry without a result", {{"Read Registry", {"", "HKLM", "k", "v"}}}, false, 0},
      {"get file version without a result", {{"Get File Version", {"C:\\a.exe", ""}}}, false, 0},
      {"evaluate xpath query", {{"Evaluate XPath Query", {"f", "q", ""}}}, false, 0},
      {"check service", {{"Check Service", {"svc", "x", ""}}}, false, 0},
      {"find all files", {{"Find All Files", {"C:\\", "*", "", ""}}}, false, 0},
      {"mathematics without a result", {{"Mathematics", {"1", "2", "0", ""}}}, false, 0},
      {"mathematics seeding needs none",
       {{"Mathematics", {"1", "2", "13", ""}}, {"Mathematics", {"1", "", "14", ""}}},
       true},
      {"parse string with no result", {{"Parse String", {"a", ",", "", "", "0"}}}, false, 0},
      {"parse string defines both",
       {{"Parse String", {"a", ",", "L", "R", "0"}},
        {"If", Cond("L")},
        {"End"},
        {"If", Cond("R")},
        {"End"}},
       true},
      {"read from text file defines both",
       {{"Read from Text File", {"f", "LINE", "EOF"}}, {"If", Cond("EOF")}, {"End"}},
       true},
      {"evaluate expression", {{"Evaluate Expression", {R"($TITLE$ = "x")", "OK"}}}, true},
      {"evaluate expression without a result",
       {{"Evaluate Expression", {R"($TITLE$ = "x")", ""}}},
       false,
       0},
      {"evaluate expression with bad syntax",
       {{"Evaluate Expression", {R"($TITLE$ = "x" AND)", "OK"}}},
       false,
       0},
      {"system restore when on", {{"System Restore", {"TRUE", "desc", ""}}}, false, 0},
      {"system restore when off", {{"System Restore", {"FALSE", "desc", ""}}}, true},
      {"web media block name", {{"Web Media Block", {"media?.7z", "http://x"}}}, false, 0},
      {"web media block without address", {{"Web Media Block", {"media.7z", ""}}}, false, 0},
      {"web media block folders allowed",
       {{"Web Media Block", {"C:\\dir/x\\media.7z", "http://x"}}},
       true},
      {"empty web media block", {{"Web Media Block", {"", ""}}}, true},
      {"display dialog without a name", {{"Display Dialog", {"", "R", "", ""}}}, false, 0},
      {"delete files with nothing to delete",
       {{"Delete Files", {"C:\\x", "*", "FALSE", "FALSE"}}},
       false,
       0},
      {"delete files", {{"Delete Files", {"C:\\x", "*", "FALSE", "TRUE"}}}, true},
      {"install files without target", {{"Install Files", {"src", "x", ""}}}, false, 0},
      {"unknown commands have no rule", {{"Code Folding Region", {""}}}, true},
  };
  RunCases(cases);
}

TEST_F(CompileCheckTest, WizardLoopsHoldDialogsOnly) {
  // Inside a Wizard Loop only dialogs, Comment, Ignore and commented lines pass; the Set Variable
  // at index 2 fails, while the same line after End is accepted.
  const std::vector<Case> cases = {
      {"set variable between dialogs",
       {{"Wizard Loop"},
        {"Display Dialog", {"One", "R", "", ""}},
        {"Set Variable", {"X", "1"}},
        {"Display Dialog", {"Two", "R", "", ""}},
        {"End"}},
       false,
       2},
      {"comments and commented lines are allowed",
       {{"Wizard Loop"},
        {"Display Dialog", {"One", "R", "", ""}},
        {"Comment", {"note"}},
        {"#Set Variable", {"X", "1"}},
        {"Ignore"},
        {"End"},
        {"Set Variable", {"X", "1"}}},
       true},
  };
  RunCases(cases);
}

TEST_F(CompileCheckTest, ExecutedLineFlagsMarkInstallActions) {
  CheckResult result = Check({{"Set Variable", {"X", "1"}},
                              {"Install Files", {"src", "x", "C:\\target"}},
                              {"#Write Registry", {}},
                              {"Write Registry", {}},
                              {"Delete Files", {"C:\\x", "*", "TRUE", "FALSE"}}});
  ASSERT_TRUE(result.ok);
  // One flag per line: both commented lines get SKIP and every live line gets FALSE, whatever it
  // does.
  EXPECT_EQ(engine().installRun.executedLineFlags,
            (StringList{"SKIP", "FALSE", "SKIP", "FALSE", "FALSE"}));
}

TEST_F(CompileCheckTest, LeavesTheEngineStoreAlone) {
  // KEEP lives in the real store. FOO is set only by the checked script, and TITLE counts as
  // defined during checks, yet neither may appear afterwards.
  engine().variables.DefineVariable("KEEP", "1", "Test");
  ASSERT_TRUE(Check({{"Set Variable", {"FOO", "1"}}}).ok);
  EXPECT_FALSE(Exists("FOO"));
  EXPECT_FALSE(Exists("TITLE"));
  EXPECT_EQ(Get("KEEP"), "1");
}

TEST_F(CompileCheckTest, ParameterReadPastTheBlockFailsAtThatLine) {
  // The last line of the block has no parameters at all.
  Line("Set Variable", {"FOO", "1"});
  // This line reads parameters it lacks; CheckScript still returns a result and blames index 1,
  // not the Set Variable before it.
  Line("Run Program As", {});
  CheckResult result = CheckScript(engine());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failedLine, 1u);
}

}  // namespace
}  // namespace qm
