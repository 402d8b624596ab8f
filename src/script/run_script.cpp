#include "script/run_script.h"

#include <exception>

#include "engine.h"
#include "script/command_table.h"
#include "script/run_start.h"
#include "script/script_error.h"
#include "script/sync.h"
#include "text/text.h"

namespace qm {
namespace {


void ExecuteLine(Engine& engine, size_t line) {
  engine.variables.AssignVariable(
      "ABORT", BoolText(IsTrue(engine.variables.GetVariable("ZELK_IsCancelled"))), "Cancel State");
  if (CommandHandler handler = FindCommand(engine.program.Command(line))) {
    ScriptLine context(engine, line);
    handler(context);
  }
}

// The error layout setup authors know: message, source file and line, the
// error itself.
void ReportRuntimeError(Engine& engine, size_t line, const std::string& message) {
  std::string text = engine.messages.Get(kMsgRuntimeErrorInScript) + "\r\r" +
                     "Source File: " + engine.program.SourceFile(line) + "\r" +
                     "Line Number: " + std::to_string(engine.program.SourceLine(line) + 1) +
                     "\r\r" + message;
  engine.ShowMessage(text, platform::kMbOk | platform::kMbIconError, 0);
}

// Runs lines in order until the script ends; false after a runtime error.
bool MainLoop(Engine& engine) {
  RunState& run = engine.run;
  const Program& program = engine.program;
  run.started = true;
  while (!run.ended && run.position < program.LineCount()) {
    try {
      SynchroniseBeforeLine(engine);
    } catch (const std::exception& e) {
      ReportRuntimeError(engine, run.position, e.what());
      return false;
    }
    size_t line = run.position++;
    if (program.IsCommented(line) || program.Command(line) == "Ignore") continue;
    try {
      ExecuteLine(engine, line);
    } catch (const std::exception& e) {
      ReportRuntimeError(engine, line, e.what());
      return false;
    }
  }
  return true;
}

}  // namespace

void RunTeardown(Engine& engine) { engine.dialogs.Free(); }

void RunScript(Engine& engine) {
  if (RunStart(engine) == RunStartResult::kEndRun) return;
  if (!MainLoop(engine)) {
    RunTeardown(engine);
    return;
  }
  engine.Trace("    </zelk>");
  engine.Trace("    <ExitScript>");
  RunTeardown(engine);
  engine.Trace("    </ExitScript>");
}

}  // namespace qm
