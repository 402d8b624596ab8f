// Dispatch runs a line by its command's registry row.
#include "run/dispatch.h"

#include <gtest/gtest.h>

#include "script/script_fixture.h"

namespace qm {
namespace {

class DispatchTest : public ScriptTest {};

// A command that has no handler must not pass as a success: the script
// sees LASTERROR, the trace log and the machine's journal name the command.
TEST_F(DispatchTest, ACommandWithoutAHandlerFailsVisibly) {
  struct Case {
    const char* command;
    const char* status;
  };
  for (const Case& c : {Case{"Edit XML File", "not built"}, Case{"Create User", "unsupported"}}) {
    UseMachine("");
    const std::string trace = "C:\\trace.log";
    engine().startup.TraceLogPath = trace;
    engine().variables.DefineVariable("LASTERROR", "", "Test");
    Dispatch(engine(), Line(c.command, {"", "", "C:\\Target"}));
    EXPECT_EQ(engine().variables.GetVariable("LASTERROR"),
              std::string("The command \"") + c.command + "\" is not supported by this engine");
    EXPECT_TRUE(Journaled(std::string("Command.NotRun command=\"") + c.command +
                          "\" status=\"" + c.status + "\""))
        << Journal();
    // The trace log of an NT machine is UTF-16LE.
    std::string wide;
    for (char ch : std::string(c.command)) wide += {ch, '\0'};
    EXPECT_NE(ReadHost(Host(trace)).find(wide), std::string::npos);
  }
}

// A name the engine does not know, and a label, do nothing.
TEST_F(DispatchTest, UnknownNamesDoNothing) {
  engine().variables.DefineVariable("LASTERROR", "", "Test");
  for (const char* name : {"Label", "Code Folding Region", "set variable"}) {
    Dispatch(engine(), Line(name, {"X", "1"}));
  }
  EXPECT_EQ(engine().variables.GetVariable("LASTERROR"), "");
  EXPECT_FALSE(engine().variables.Exists("X"));
}

}  // namespace
}  // namespace qm
