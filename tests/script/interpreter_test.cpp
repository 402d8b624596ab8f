// Whole scripts run by the interpreter in this process: each case's exit
// code (set by "Terminate with Exit Code") or variables show which path the
// run took.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/dialog_run_state.h"
#include "run/run_script.h"
#include "run/run_start.h"
#include "script/script_error.h"
#include "run/stepping.h"
#include "script_fixture.h"
#include "text/text.h"

namespace qm {
namespace {

// Fixture that gives the engine the startup paths and payload identity a script run needs.
// SilentMode is on, so a runtime error ends the run without showing a message box;
// ARuntimeErrorInASilentRunShowsNothing relies on this.
class InterpreterTest : public ScriptTest {
 protected:
  InterpreterTest() {
    // SupportFolder and PackageDataFolder are built from TempFolder and ExeFolder. Each ends in a
    // backslash, so appending a name to one gives a full path.
    StartupState& s = engine().startup;
    s.ExePath = "C:\\Setup\\setup.exe";
    s.ExeFolder = "C:\\Setup\\";
    s.ExeBaseName = "setup";
    s.TempFolder = engine().FileSystem().TempFolder();
    s.SupportFolder = s.TempFolder + "tul1\\";
    s.PackageDataFolder = s.ExeFolder + "data\\";
    s.SilentMode = true;
    SetupPayload& p = engine().payload;
    p.productCode = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    p.revisionCode = "{11111111-2222-3333-4444-555555555555}";
    p.productTitle = "Test Product";
    p.buildMode = 1;
  }

  // One script line per text line: "Command | parameter | ...", blanks
  // around the fields dropped; "//" at the start comments the line out.
  void Script(const std::string& text) {
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
      // Trimming the whole row first is what lets the indented lines of the raw-string cases below
      // be read, and lets an indented "//" still mark a comment.
      row = Trim(row);
      if (row.empty()) continue;
      bool commented = StartsWith(row, "//");
      // A commented line is still added, with its flag set. Label lookups and the block scans in
      // the stepping tests count such lines, and a commented "End" or "Wend" must not close a
      // block.
      if (commented) row = Trim(row.substr(2));
      // Every "|" separates fields, so a value that contains "|" cannot be written through Script.
      // The fields are trimmed one by one, so "X | 1" and "X|1" give the same line.
      std::vector<std::string> fields = Split(row, "|");
      for (std::string& field : fields) field = Trim(field);
      std::string command = fields.front();
      fields.erase(fields.begin());
      Line(command, fields, commented);
    }
  }

  // Runs the whole script; the exit code it chose, or -1 when it chose none.
  int RunScriptText(const std::string& text) {
    Script(text);
    // Reset before each run so that a script ending without "Terminate with Exit Code" returns -1,
    // not a code left over from an earlier run.
    engine().startup.ExitCode = -1;
    RunScript(engine());
    return engine().startup.ExitCode;
  }

  std::string Journal() const {
    // This is the sandbox machine's journal under root_; the error-report tests search it for the
    // message box text and caption. A journal that was never written reads as an empty string.
    std::ifstream in(root_ / "machine" / "journal.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// One control-flow case: a name printed when the case fails, the script text, and the exit code
// the right path sets, with -1 for a run that sets none.
struct Case {
  const char* name;
  const char* script;
  int exitCode;
};

// Runs a case on a fresh engine of its own.
class CaseRunner : public InterpreterTest {
 public:
  // An empty TestBody makes this a concrete class, so a case can construct it directly. Each
  // construction builds a fresh fixture, so no variables carry over from one case to the next. The
  // using-declaration makes the protected RunScriptText callable from outside.
  void TestBody() override {}
  using InterpreterTest::RunScriptText;
};

// In every case, codes 90 to 92 mark a branch that must not run, and the expected code comes only
// from the correct path. Several cases put blocks or a commented "End" inside a skipped branch to
// show that skipping matches nesting. They also show that a loop variable is deleted after For
// Each, that an exit code which is not a number gives 0, and that "Terminate Install" stops the
// run without setting a code.
const Case kControlFlow[] = {
    {"false If without Else continues after its End, nested blocks and a commented End "
     "inside do not stop the skip",
     R"(Set Variable | X | 1
        If | X | 0 | 2 | FALSE
          If | X | 0 | 1 | FALSE
            Terminate with Exit Code | 90
          Else
            Terminate with Exit Code | 91
          End
          // End
          While | X | 0 | 1 | FALSE
          Wend
          Terminate with Exit Code | 92
        End
        Terminate with Exit Code | 7)",
     7},
    // Evaluating the Else If would be an error: "x" is no version part.
    {"after a true If branch the Else If is not evaluated and its branch is skipped",
     R"(Set Variable | X | 1
        If | X | 0 | 1 | FALSE
          Set Variable | Y | if
        Else If | X | 6 | x.1 | FALSE
          Terminate with Exit Code | 90
        Else
          Terminate with Exit Code | 91
        End
        If | Y | 0 | if | FALSE
          Terminate with Exit Code | 8
        End)",
     8},
    {"a false If followed by a true Else If runs the Else If branch only",
     R"(Set Variable | X | 2
        If | X | 0 | 1 | FALSE
          Terminate with Exit Code | 90
        Else If | X | 0 | 2 | FALSE
          Set Variable | Y | elseif
        Else If | X | 0 | 2 | FALSE
          Terminate with Exit Code | 91
        Else
          Terminate with Exit Code | 92
        End
        If | Y | 0 | elseif | FALSE
          Terminate with Exit Code | 9
        End)",
     9},
    {"a false If and false Else If reach the Else",
     R"(Set Variable | X | 3
        If | X | 0 | 1 | FALSE
          Terminate with Exit Code | 90
        Else If | X | 0 | 2 | FALSE
          Terminate with Exit Code | 91
        Else
          Terminate with Exit Code | 10
        End)",
     10},
    {"three nested Ifs, the inner one false, then a true Else If: its branch runs",
     R"(Set Variable | X | 1
        If | X | 0 | 1 | FALSE
          If | X | 0 | 1 | FALSE
            If | X | 0 | 5 | FALSE
              Terminate with Exit Code | 90
            Else If | X | 0 | 1 | FALSE
              Terminate with Exit Code | 11
            End
          End
        End)",
     11},
    {"a false If without Else earlier does not change later chains",
     R"(Set Variable | X | 1
        If | X | 0 | 5 | FALSE
          Terminate with Exit Code | 90
        End
        If | X | 0 | 1 | FALSE
          Set Variable | Y | first
        Else If | X | 0 | 1 | FALSE
          Terminate with Exit Code | 91
        End
        Terminate with Exit Code | 12)",
     12},
    {"a false While skips past its Wend with nested loops between",
     R"(Set Variable | X | 1
        While | X | 0 | 2 | FALSE
          Repeat
            While | X | 0 | 1 | FALSE
            Wend
          Until | X | 0 | 1 | FALSE
          For Each | V | , | a,b
          Next
          Terminate with Exit Code | 90
        Wend
        Terminate with Exit Code | 13)",
     13},
    {"a While loop counts to three",
     R"(Set Variable | N | 0
        While | N | 2 | 2 | TRUE
          Mathematics | $N$ | 1 | 0 | N
        Wend
        If | N | 0 | 3 | FALSE
          Terminate with Exit Code | 14
        End)",
     14},
    {"For Each skips empty items and the loop variable is gone afterwards",
     R"(Set Variable | SEEN |
        For Each | $ITEM$ | , | a,,b,
          Set Variable | SEEN | $SEEN$[$ITEM$]
        Next
        If | ITEM | 5 | | TRUE
          If | SEEN | 0 | [a][b] | FALSE
            Terminate with Exit Code | 15
          End
        End)",
     15},
    {"For Each over an empty list runs no iteration",
     R"(Set Variable | SEEN | none
        For Each | ITEM | , |
          Set Variable | SEEN | some
        Next
        If | SEEN | 0 | none | FALSE
          Terminate with Exit Code | 16
        End)",
     16},
    {"For Each with an empty delimiter delivers the whole list once",
     R"(Set Variable | SEEN |
        For Each | ITEM | | a,b
          Set Variable | SEEN | $SEEN$[$ITEM$]
        Next
        If | SEEN | 0 | [a,b] | FALSE
          Terminate with Exit Code | 17
        End)",
     17},
    {"Break inside For Each leaves it and deletes the loop variable",
     R"(Set Variable | SEEN |
        For Each | ITEM | ; | a;b;c
          If | ITEM | 0 | b | FALSE
            Break
          End
          Set Variable | SEEN | $SEEN$$ITEM$
        Next
        If | ITEM | 5 | | TRUE
          If | SEEN | 0 | a | FALSE
            Terminate with Exit Code | 18
          End
        End)",
     18},
    {"Continue inside For Each takes the next item",
     R"(Set Variable | SEEN |
        For Each | ITEM | ; | a;b;c
          If | ITEM | 0 | b | FALSE
            Continue
          End
          Set Variable | SEEN | $SEEN$$ITEM$
        Next
        If | SEEN | 0 | ac | FALSE
          Terminate with Exit Code | 19
        End)",
     19},
    {"a Repeat loop running three times inside a While, then Break, leaves the While",
     R"(Set Variable | N | 0
        Set Variable | ROUNDS | 0
        While | ROUNDS | 0 | 0 | FALSE
          Repeat
            Mathematics | $N$ | 1 | 0 | N
          Until | N | 0 | 3 | FALSE
          Mathematics | $ROUNDS$ | 1 | 0 | ROUNDS
          Break
          Terminate with Exit Code | 90
        Wend
        If | N | 0 | 3 | FALSE
          If | ROUNDS | 0 | 1 | FALSE
            Terminate with Exit Code | 20
          End
        End)",
     20},
    {"Continue in While and Repeat loops re-evaluates the loop",
     R"(Set Variable | N | 0
        Set Variable | ODD | 0
        While | N | 2 | 5 | TRUE
          Mathematics | $N$ | 1 | 0 | N
          Mathematics | $N$ | 2 | 4 | R
          If | R | 0 | 0 | FALSE
            Continue
          End
          Mathematics | $ODD$ | 1 | 0 | ODD
        Wend
        Set Variable | M | 0
        Repeat
          Mathematics | $M$ | 1 | 0 | M
          If | M | 2 | 2 | TRUE
            Continue
          End
          Mathematics | $ODD$ | 1 | 0 | ODD
        Until | M | 0 | 3 | FALSE
        If | ODD | 0 | 4 | FALSE
          Terminate with Exit Code | 21
        End)",
     21},
    {"GoTo into the middle of an If branch: the Else then skips to the End",
     R"(Set Variable | X | 1
        GoTo Label | inside
        If | X | 0 | 2 | FALSE
          Terminate with Exit Code | 90
          Label | INSIDE
          Set Variable | Y | branch
        Else
          Terminate with Exit Code | 91
        End
        If | Y | 0 | branch | FALSE
          Terminate with Exit Code | 22
        End)",
     22},
    {"a commented last line is not executed",
     R"(Set Variable | X | 1
        Terminate with Exit Code | 23
        // Terminate with Exit Code | 90)",
     23},
    {"the script ends after its last line with the exit code in force",
     R"(Set Variable | X | 1
        // Terminate with Exit Code | 90
        Ignore | x)",
     -1},
    {"Terminate Install ends the run at once",
     R"(Terminate Install
        Terminate with Exit Code | 90)",
     -1},
    {"Terminate with Exit Code of a text that is no number gives 0",
     R"(Terminate with Exit Code | seven)", 0},
    {"Set Variable of $NAME$ sets NAME; a persisted variable is usable from the first line",
     R"(If | KEPT | 0 | | FALSE
          Set Variable | $TARGETDIR$ | C:\Acme
          Set Variable | KEPT$ZELK$ZELK$TRUE | yes
        End
        If | TARGETDIR | 0 | C:\Acme | FALSE
          Terminate with Exit Code | 24
        End)",
     24},
};

TEST_F(InterpreterTest, ControlFlowTakesTheExpectedPath) {
  // Each case runs on its own CaseRunner, and the engine of this TEST_F is left unused. EXPECT_EQ
  // lets all the cases run, and c.name identifies any that fail.
  for (const Case& c : kControlFlow) {
    CaseRunner runner;
    EXPECT_EQ(runner.RunScriptText(c.script), c.exitCode) << c.name;
  }
}

TEST_F(InterpreterTest, PersistedVariablesAreListedOnce) {
  // The second Set Variable differs only in case. It updates the same variable and adds no second
  // list entry, and the list keeps the first spelling, "KEPT". OTHER is set but not listed,
  // because its name ends in FALSE rather than TRUE.
  RunScriptText(R"(Set Variable | KEPT$ZELK$ZELK$TRUE | 1
                   Set Variable | kept$ZELK$ZELK$TRUE | 2
                   Set Variable | OTHER$ZELK$ZELK$FALSE | 3)");
  EXPECT_EQ(engine().run.choices.persistedVariables, StringList{"KEPT"});
  EXPECT_EQ(Get("KEPT"), "2");
  EXPECT_EQ(Get("OTHER"), "3");
}

TEST_F(InterpreterTest, SetVariableOfSpecialNames) {
  // Each of these names is passed on rather than merely stored. ABORT sets ZELK_IsCancelled,
  // ZELK_TIMEOUT becomes the integer download timeout, and PROGRESS and PROGRESSTEXT set the
  // ZELK_th progress variables. ZELK_thMax stays at 100.
  RunScriptText(R"(Set Variable | ABORT | TRUE
                   Set Variable | ZELK_TIMEOUT | 25
                   Set Variable | PROGRESSTEXT | Copying
                   Set Variable | PROGRESS | 40)");
  EXPECT_EQ(Get("ZELK_IsCancelled"), "TRUE");
  EXPECT_EQ(engine().run.choices.downloadTimeout, 25);
  EXPECT_EQ(Get("ZELK_thProgress"), "40");
  EXPECT_EQ(Get("ZELK_thProgressText"), "Copying");
  EXPECT_EQ(Get("ZELK_thMax"), "100");
}

TEST_F(InterpreterTest, NativeLoggingTakesOnlyAUsableLogLocation) {
  platform::FileSystem& files = engine().FileSystem();
  ASSERT_TRUE(platform::ForceDirectories(files, "C:\\Logs"));
  // Only one of the four log files is created here. For C:\Logs\half, that single file that
  // already exists is enough for the location to be refused.
  platform::WriteWholeFile(files, "C:\\Logs\\half.native.elements.log", "");
  RunScriptText(R"(Set Variable | A | $NATIVE_LOGGING$
                   Set Variable | NATIVE_LOGGING | C:\Logs\new
                   Set Variable | A | $NATIVE_LOGGING$
                   Set Variable | NATIVE_LOGGING | C:\Logs\half
                   Set Variable | B | $NATIVE_LOGGING$
                   Set Variable | NATIVE_LOGGING | C:\Missing\x
                   Set Variable | C | $NATIVE_LOGGING$
                   Set Variable | NATIVE_LOGGING | FALSE)");
  // The first assignment to A, made before NATIVE_LOGGING was set, is overwritten here. A usable
  // location keeps its value and creates all four log files checked below.
  EXPECT_EQ(Get("A"), "C:\\Logs\\new");
  for (const char* suffix :
       {".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"}) {
    EXPECT_TRUE(platform::FileExists(files, std::string("C:\\Logs\\new") + suffix)) << suffix;
  }
  // The refused locations, one with a log file already present and one with a missing folder, both
  // read back as empty. Assigning FALSE is kept as given.
  EXPECT_EQ(Get("B"), "");
  EXPECT_EQ(Get("C"), "");
  EXPECT_FALSE(platform::FileExists(files, "C:\\Missing\\x.native.data.log"));
  EXPECT_EQ(Get("NATIVE_LOGGING"), "FALSE");
}

TEST_F(InterpreterTest, AnInvalidTimeoutFallsBackToTenSeconds) {
  // "soon" is no number, so the timeout falls back to 10 seconds rather than failing the run.
  RunScriptText("Set Variable | ZELK_TIMEOUT | soon");
  EXPECT_EQ(engine().run.choices.downloadTimeout, 10);
}

TEST_F(InterpreterTest, TheLineBeforeEachLineMirrorsTheCancelState) {
  RunScriptText(R"(Set Variable | ZELK_IsCancelled | TRUE
                   Set Variable | SEEN | $ABORT$)");
  EXPECT_EQ(Get("SEEN"), "TRUE");
}

TEST_F(InterpreterTest, RuntimeErrorReportNamesSourceFileAndLine) {
  // Turning SilentMode off, together with SILENT FALSE in the script, lets the error box be shown
  // and recorded in the journal.
  engine().startup.SilentMode = false;
  Script(R"(Set Variable | SILENT | FALSE
            Parse String | a,b | , | L | R | not a mode
            Terminate with Exit Code | 90)");
  engine().payload.sourceMap.Set(1, "C:\\Proj\\Main.src*11");
  engine().startup.ExitCode = 3;
  RunScript(engine());
  EXPECT_EQ(engine().startup.ExitCode, 3);  // the exit code is not changed
  const std::string journal = Journal();
  EXPECT_NE(journal.find("text=\"Runtime error in setup script:\\r\\rSource File: Main\\rLine "
                         "Number: 12\\r\\r'not a mode' is not a valid integer value\""),
            std::string::npos)
      << journal;
  // The box names the script's title from the first line on.
  EXPECT_NE(journal.find("caption=\"Test Product - Quillmark Wizard\""), std::string::npos);
}

TEST_F(InterpreterTest, ARuntimeErrorInASilentRunShowsNothing) {
  RunScriptText(R"(Parse String | a | , | L | R | x
                   Terminate with Exit Code | 90)");
  // The error ends the run before "Terminate with Exit Code | 90". The code stays at the -1 from
  // RunScriptText, and no box is recorded.
  EXPECT_EQ(engine().startup.ExitCode, -1);
  EXPECT_EQ(Journal().find("MessageBox"), std::string::npos);
}

TEST_F(InterpreterTest, ALoopLineWithoutAnOpenLoopIsARuntimeError) {
  // The jump lands between "While" and "Wend": the "Wend" finds its "While"
  // but no loop is open to close.
  RunScriptText(R"(Set Variable | X | 1
                   GoTo Label | IN
                   While | X | 0 | 2 | FALSE
                   Label | IN
                   Wend
                   Terminate with Exit Code | 90)");
  EXPECT_EQ(engine().startup.ExitCode, -1);
}

// A plug-in's command is the plug-in's, even when a built-in has its name.
TEST_F(InterpreterTest, PluginCommandNamesComeFirst) {
  // The plug-in name is in lower case and still takes "Set Variable", so command names are matched
  // ignoring case. X not existing afterwards shows that the built-in did not run.
  engine().payload.pluginCommands = {"set variable"};
  RunScriptText(R"(Set Variable | X | 1
                   Terminate with Exit Code | 5)");
  EXPECT_EQ(engine().startup.ExitCode, 5);
  EXPECT_FALSE(Exists("X"));
}

// While a dialog shown without waiting is up, the script's progress goes to
// it before each line; a PROGRESS that is no number is an error. (Parse
// String sets the variables, so that Set Variable's own progress update
// plays no part.)
TEST_F(InterpreterTest, ADialogShownWithoutWaitingFollowsTheScriptsProgress) {
  Script(R"(Parse String | Copying;x | ; | PROGRESSTEXT | R | 0
            Set Variable | A | $ZELK_thProgressText$
            Parse String | half;x | ; | PROGRESS | R | 0
            Set Variable | B | 1)");
  // RunStart has to succeed first so the predefined variables exist. Only then does the check made
  // before each line have variables to read.
  ASSERT_EQ(RunStart(engine()), RunStartResult::kReady);
  // Any nonzero window value makes the engine treat a dialog shown without waiting as being up.
  engine().dialogRun.modelessWindow = 1;
  EXPECT_FALSE(RunLines(engine()));
  EXPECT_EQ(Get("A"), "Copying");
  EXPECT_FALSE(Exists("B"));
}

TEST_F(InterpreterTest, ACallbackThatRefusesStopsTheRun) {
  Script(R"(Set Variable | A | 1
            Set Variable | B | 2
            Set Variable | C | 3)");
  std::vector<size_t> positions;
  RunScript(engine(), [&positions](size_t position) {
    positions.push_back(position);
    return position < 2;
  });
  EXPECT_EQ(positions, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(Get("A"), "1");
  EXPECT_FALSE(Exists("B"));
}

// The stepping functions on their own: scans that would leave the script
// end in a ScriptError with the position unchanged.
TEST_F(InterpreterTest, ScansStayInsideTheScript) {
  Line("If", {"X", "0", "1", "FALSE"});
  Line("Set Variable", {"Y", "1"});
  SteppingState& stepping = engine().run.stepping;
  // Position 1 means the "If" at index 0 has just run. Neither an Else nor an End follows it, so
  // SkipToElse and SkipToEnd have nothing to stop at.
  stepping.position = 1;
  EXPECT_THROW(SkipToElse(engine()), ScriptError);
  EXPECT_EQ(stepping.position, 1u);
  EXPECT_THROW(SkipToEnd(engine()), ScriptError);
  EXPECT_THROW(FindForward(engine(), "Wend"), ScriptError);
  EXPECT_THROW(FindBackward(engine(), "While"), ScriptError);
  stepping.position = 2;
  // Index 0 holds an "If", not a "Repeat", so the backward scan finds no match.
  EXPECT_THROW(FindBackward(engine(), "Repeat"), ScriptError);
  EXPECT_EQ(stepping.position, 2u);
}

TEST_F(InterpreterTest, AMatchingScanPassesOverNestedLoopsAndCommentedLines) {
  Line("While", {"X", "0", "1", "FALSE"});  // 0
  Line("Wend", {}, true);                   // 1: commented
  Line("Repeat");                           // 2
  Line("Comment");                          // 3
  Line("Until", {"X", "0", "1", "FALSE"});  // 4
  Line("For Each", {"V", ",", "a"});        // 5
  Line("Next");                             // 6
  Line("Wend");                             // 7
  // Starting at 1 puts the commented "Wend" first in the scan's path. If it were counted, the
  // result would be 1 instead of 7.
  engine().run.stepping.position = 1;
  // The loops on the way are passed over whole.
  EXPECT_EQ(FindForward(engine(), "Wend"), 7u);
  engine().run.stepping.position = 8;
  // From position 8 the scan goes back across the nested Repeat/Until and For Each/Next blocks to
  // the While at index 0.
  EXPECT_EQ(FindBackward(engine(), "While"), 0u);
}

// Wizard stepping: only "Display Dialog" lines are chosen; Back on the
// first dialog and Cancel leave the loop at its "End".
TEST_F(InterpreterTest, WizardSteppingVisitsTheDialogsInTheUsersOrder) {
  Line("Wizard Loop");                     // 0
  Line("Display Dialog", {"One"});         // 1
  Line("Comment", {"between"});            // 2
  Line("Display Dialog", {"Two"});         // 3
  Line("Display Dialog", {"Gone"}, true);  // 4: commented
  Line("Display Dialog", {"Three"});       // 5
  Line("End");                             // 6
  Line("Set Variable", {"AFTER", "1"});    // 7
  SteppingState& stepping = engine().run.stepping;

  auto visit = [&](std::vector<int> directions) {
    // Reset on every visit so that the three walks below each start from the first dialog, moving
    // forward.
    stepping.position = 1;  // the "Wizard Loop" line has run
    stepping.wizardMode = true;
    stepping.wizardDirection = +1;
    std::vector<size_t> shown;
    for (int direction : directions) {
      // A false return ends the walk early. It is used when the wizard has been left before every
      // direction is used.
      if (!ChooseNextLine(engine())) break;
      // After choosing, position points one past the chosen dialog, so subtracting 1 gives the
      // index of the dialog shown.
      shown.push_back(stepping.position - 1);
      stepping.wizardDirection = direction;  // what the dialog's button chose
    }
    // This applies the direction chosen on the last dialog of the list. Without it the walk would
    // stop on a dialog instead of reaching the "End".
    if (stepping.wizardMode) ChooseNextLine(engine());
    return shown;
  };

  // Trace: 1, 3, 5, then Back to 3, then forward to 5. The commented dialog at index 4 is skipped
  // in both directions. The final +1 finds no dialog after 5 and lands on the "End".
  EXPECT_EQ(visit({+1, +1, -1, +1, +1}), (std::vector<size_t>{1, 3, 5, 3, 5}));
  EXPECT_FALSE(stepping.wizardMode);
  EXPECT_EQ(stepping.position, 6u);  // the "End" runs next

  // A direction of 0, as from Cancel, leaves from dialog 3 straight to the "End".
  EXPECT_EQ(visit({+1, 0}), (std::vector<size_t>{1, 3}));
  EXPECT_FALSE(stepping.wizardMode);
  EXPECT_EQ(stepping.position, 6u);

  // Back on the first dialog has nothing before it, so it also leaves at the "End".
  EXPECT_EQ(visit({-1}), (std::vector<size_t>{1}));
  EXPECT_FALSE(stepping.wizardMode);
  EXPECT_EQ(stepping.position, 6u);
}

}  // namespace
}  // namespace qm
