#include "script/run_script.h"

#include <exception>

#include "engine.h"
#include "script/command_table.h"
#include "script/progress.h"
#include "script/script_error.h"
#include "script/run_start.h"
#include "script/stepping.h"
#include "script/sync.h"
#include "script/worker_wait.h"
#include "text/text.h"

namespace qm {
namespace {

enum class Iteration { kGoOn, kScriptEnded, kRefused };

bool IsPluginCommand(Engine& engine, const std::string& command) {
  return IndexOfText(engine.payload.pluginCommands, command, engine.Codes()) >= 0;
}

// Plug-in commands come first; then the built-in names, compared exactly.
void Dispatch(Engine& engine, size_t line) {
  ScriptLine context(engine, line);
  // The plug-in bridge is not part of the engine yet: its commands do
  // nothing rather than being taken for a built-in of the same name.
  if (IsPluginCommand(engine, context.command)) return;
  if (CommandHandler handler = FindCommand(context.command)) handler(context);
}

// While a dialog shown without waiting is on the screen, the script's
// progress reaches it whenever it changed, and the dialog gets a message.
void RefreshModelessDialog(Engine& engine) {
  RunState& run = engine.run;
  if (run.modelessWindow == 0) return;
  VariableStore& v = engine.variables;
  const std::string text = v.GetVariable("PROGRESSTEXT");
  const std::string progress = v.GetVariable("PROGRESS");
  auto position = ParseInteger(progress);
  if (!position) throw ScriptError("'" + progress + "' is not a valid integer value");
  if (text == run.modelessProgressText && *position == run.modelessProgress) return;
  run.modelessProgressText = text;
  run.modelessProgress = *position;
  ReportProgress(engine, text, 0, 100, *position);
  WaitStep(engine);
}

Iteration RunIteration(Engine& engine, const LineCallback& callback) {
  RunState& run = engine.run;
  const Program& program = engine.program;
  SynchroniseBeforeLine(engine);
  if (run.skipToElse) SkipToElse(engine);
  if (run.skipToEnd) SkipToEnd(engine);
  if (!ChooseNextLine(engine)) return Iteration::kGoOn;
  if (run.position > program.LineCount()) return Iteration::kScriptEnded;
  const size_t line = run.position - 1;
  if (program.IsCommented(line)) return Iteration::kGoOn;
  engine.variables.AssignVariable(
      "ABORT", BoolText(IsTrue(engine.variables.GetVariable("ZELK_IsCancelled"))), "Cancel State");
  RefreshModelessDialog(engine);
  if (callback && !callback(run.position)) return Iteration::kRefused;
  Dispatch(engine, line);
  return Iteration::kGoOn;
}

// The line an error belongs to: the one executing, or before the first
// line, the first.
size_t CurrentLine(const Engine& engine) {
  size_t position = engine.run.position;
  size_t count = engine.program.LineCount();
  if (position == 0) return 0;
  return position - 1 < count ? position - 1 : count - 1;
}

void ReportRuntimeError(Engine& engine, size_t line, const std::string& message) {
  engine.ShowMessage(RuntimeErrorText(engine, line, message),
                     platform::kMbOk | platform::kMbIconError, 0);
}

void EndOfRun(Engine& engine) {
  engine.Trace("    </zelk>");
  engine.Trace("    <ExitScript>");
  RunTeardown(engine);
  engine.Trace("    </ExitScript>");
}

}  // namespace

std::string RuntimeErrorText(Engine& engine, size_t line, const std::string& message) {
  return engine.messages.Get(kMsgRuntimeErrorInScript) + "\r\r" + "Source File: " +
         engine.program.SourceFile(line) + "\r" +
         "Line Number: " + std::to_string(engine.program.SourceLine(line) + 1) + "\r\r" + message;
}

bool RunLines(Engine& engine, const LineCallback& callback) {
  RunState& run = engine.run;
  run.started = true;
  while (!run.ended && engine.program.LineCount() > run.position) {
    try {
      Iteration iteration = RunIteration(engine, callback);
      if (iteration == Iteration::kScriptEnded) break;
      if (iteration == Iteration::kRefused) return false;
    } catch (const std::exception& e) {
      ReportRuntimeError(engine, CurrentLine(engine), e.what());
      return false;
    }
  }
  return true;
}

void RunScript(Engine& engine, const LineCallback& callback) {
  if (RunStart(engine) == RunStartResult::kEndRun) return;
  if (!RunLines(engine, callback)) {
    RunTeardown(engine);
    return;
  }
  EndOfRun(engine);
}

}  // namespace qm
