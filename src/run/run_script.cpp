#include "run/run_script.h"

#include <exception>

#include "dialogs/dialog_run_state.h"
#include "dialogs/worker_wait.h"
#include "localization/engine_messages.h"
#include "run/dispatch.h"
#include "run/run_notes.h"
#include "run/run_start.h"
#include "run/stepping.h"
#include "run/support_folder.h"
#include "run/sync.h"
#include "script/close_request.h"
#include "script/engine.h"
#include "script/progress.h"
#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

enum class Iteration { kGoOn, kScriptEnded, kRefused };

// ABORT shows the user's cancel to the script.
void MirrorCancelState(Engine& engine) {
  static constexpr std::string_view kNames[] = {"ZELK_IsCancelled", "ABORT"};
  std::string values[2];
  engine.variables.Table().GetValues(kNames, values);
  const char* abort = BoolText(IsTrue(values[0]));
  if (values[1] != abort) engine.variables.AssignVariable("ABORT", abort, "Cancel State");
}

// While a dialog shown without waiting is on the screen, the script's
// progress reaches it whenever it changed, and the dialog gets a message.
void RefreshModelessDialog(Engine& engine) {
  DialogRunState& dialogs = engine.dialogRun;
  if (dialogs.modelessWindow == 0) return;
  VariableStore& v = engine.variables;
  const std::string text = v.GetVariable("PROGRESSTEXT");
  const std::string progress = v.GetVariable("PROGRESS");
  const int64_t position = ReadInteger64(progress);
  if (text == dialogs.modelessProgressText && position == dialogs.modelessProgress) return;
  dialogs.modelessProgressText = text;
  dialogs.modelessProgress = position;
  ReportProgress(engine, text, 0, 100, position);
  WaitStep(engine);
}

Iteration RunIteration(Engine& engine, const LineCallback& callback) {
  const SteppingState& stepping = engine.run.stepping;
  const Program& program = engine.program;
  SynchroniseBeforeLine(engine);
  if (stepping.skipToElse) SkipToElse(engine);
  if (stepping.skipToEnd) SkipToEnd(engine);
  if (!ChooseNextLine(engine)) return Iteration::kGoOn;
  if (stepping.position > program.LineCount()) return Iteration::kScriptEnded;
  const size_t line = stepping.position - 1;
  if (program.IsCommented(line)) return Iteration::kGoOn;
  MirrorCancelState(engine);
  RefreshModelessDialog(engine);
  if (callback && !callback(stepping.position)) return Iteration::kRefused;
  Dispatch(engine, line);
  return Iteration::kGoOn;
}

// The line an error belongs to: the one executing, or before the first
// line, the first.
size_t CurrentLine(const Engine& engine) {
  size_t position = engine.run.stepping.position;
  size_t count = engine.program.LineCount();
  if (position == 0) return 0;
  return position - 1 < count ? position - 1 : count - 1;
}

// Mended: the system ends such a run with the exit code unchanged, 0 when
// the script set none, and a silent run leaves no trace of the error: a
// failure reported as success.
void ReportRuntimeError(Engine& engine, size_t line, const std::string& message) {
  NoteRuntimeError(engine, line, message);
  if (engine.startup.ExitCode == 0) engine.startup.ExitCode = kExitRuntimeErrorInScript;
  engine.ShowMessage(RuntimeErrorText(engine, line, message),
                     platform::kMbOk | platform::kMbIconError, 0);
}

// The package was started from a medium that is gone now: nothing of it
// can be read any more, so the run finishes the process here.
bool MediumRemoved(Engine& engine) {
  if (engine.FileSystem().DriveType(engine.startup.ExePath) == platform::kDriveFixed) return false;
  const std::string folder = engine.variables.GetVariable("EXEDIR");
  return !folder.empty() && !platform::DirectoryExists(engine.FileSystem(), folder);
}

void FinishAfterMediumRemoval(Engine& engine) {
  engine.Trace("  </RunScript>");
  engine.Trace("  <Free>");
  engine.program.ClearParameterBlocks();
  engine.payload = SetupPayload(engine.Codes());
  engine.Trace("  </Free>");
  engine.Trace("  <CachedSupportDir>");
  RemoveSupportFolder(engine);
  engine.Trace("  </CachedSupportDir>");
  engine.Trace("  <RemovableMediaPrematureEject>");
  engine.Trace("  </RemovableMediaPrematureEject>");
  engine.Trace("</Quillmark>");
  EndProcess(engine, engine.startup.ExitCode);
}

void EndOfRun(Engine& engine) {
  engine.Trace("    </zelk>");
  engine.Trace("    <ExitScript>");
  RunTeardown(engine);
  engine.Trace("    </ExitScript>");
  if (MediumRemoved(engine)) FinishAfterMediumRemoval(engine);
}

}  // namespace

std::string RuntimeErrorText(Engine& engine, size_t line, const std::string& message) {
  return engine.messages.Get(kMsgRuntimeErrorInScript) + "\r\r" +
         "Source File: " + engine.program.SourceFile(line) + "\r" +
         "Line Number: " + std::to_string(engine.program.SourceLine(line) + 1) + "\r\r" + message;
}

bool RunLines(Engine& engine, const LineCallback& callback) {
  RunState& run = engine.run;
  run.started = true;
  while (!run.ended && engine.program.LineCount() > run.stepping.position) {
    // The user closing the setup ends the run between two lines.
    if (CloseRequested(engine)) return false;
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
  // A run the user closes ends as one that failed: the teardown, then the
  // bootstrap's removal of the support folder.
  if (!RunLines(engine, callback) || CloseRequested(engine)) {
    RunTeardown(engine);
    return;
  }
  EndOfRun(engine);
}

}  // namespace qm
