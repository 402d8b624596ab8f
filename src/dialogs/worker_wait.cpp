#include "dialogs/worker_wait.h"

#include "dialogs/dialog_run_state.h"
#include "dialogs/host_state.h"
#include "localization/engine_messages.h"
#include "script/close_request.h"
#include "script/engine.h"

namespace qm {

namespace {

// How often a silent wait looks for the user closing the setup.
constexpr uint32_t kClosePollMs = 50;

bool Cancelled(Engine& engine) { return IsTrue(engine.variables.GetVariable("ZELK_IsCancelled")); }

CancelWatchdogs& Watchdogs(Engine& engine) {
  static CancelWatchdogs none;  // stateless: watches nothing
  return engine.dialogRun.watchdogs ? *engine.dialogRun.watchdogs : none;
}

void WaitPass(Engine& engine, WorkerThread& worker) {
  worker.RunMainThreadCall();
  if (worker.HasEnded()) return;
  if (engine.startup.SilentMode) {
    // In pieces, so that a close from outside is seen meanwhile.
    worker.WaitForEnd(kClosePollMs);
  } else {
    engine.Machine().MessageLoop().ProcessMessages(true);
  }
}

void AskToTerminate(Engine& engine, WorkerThread& worker, const WorkerWaitOptions& options) {
  // Reserved variables go straight into the table: the command line has no
  // say over them.
  VariableStore& v = engine.variables;
  if (options.copyDelegateTick) {
    v.Table().SetValue("ZELK_LastActiveTick", v.GetVariable("ZELK_LastDelegateTick"));
  }
  worker.RequestTerminate();
  Watchdogs(engine).Enable(options.watchdog, worker);
  if (options.exitCode) *options.exitCode = kCancelledExitCode;
}

WaitOutcome SettleCancel(Engine& engine, const WorkerWaitOptions& options) {
  VariableStore& v = engine.variables;
  if (!IsTrue(v.GetVariable("ABORTEDONERROR"))) {
    engine.ShowMessage(engine.messages.Get(kMsgSetupCancelled),
                       platform::kMbOk | platform::kMbIconError, engine.dialogRun.modelessWindow);
  }
  if (IsTrue(v.GetVariable("ABORTONERROR"))) {
    engine.run.ended = true;
    return WaitOutcome::kRunEnded;
  }
  v.AssignVariable("ABORTEDONERROR", "TRUE", options.cancelTag);
  return WaitOutcome::kCancelled;
}

// At most one worker of a kind runs: the command of a second one, started
// while a worker of its kind that was given up still runs, ends as if its
// own worker had been cancelled.
WaitOutcome RefuseSecondWorker(Engine& engine, const WorkerWaitOptions& options) {
  engine.Machine().Process().Note("Worker.Refused", {{"watchdog", std::string(options.watchdog)}});
  if (options.exitCode) *options.exitCode = kCancelledExitCode;
  return SettleCancel(engine, options);
}

}  // namespace

WaitOutcome WaitForWorker(Engine& engine, WorkerThread& worker, const WorkerWaitOptions& options) {
  if (Watchdogs(engine).GivenUpWorkerRuns(options.watchdog)) {
    return RefuseSecondWorker(engine, options);
  }
  worker.Start(engine.Machine().MessageLoop());
  // Meanwhile the dialogs' timers show the worker's progress.
  struct TimerDriven {
    bool& flag;
    bool before;
    ~TimerDriven() { flag = before; }
  } timerDriven{engine.host.timerDrivenProgress, engine.host.timerDrivenProgress};
  engine.host.timerDrivenProgress = true;
  while (!worker.Finished()) {
    if (options.perPass) options.perPass();
    WaitPass(engine, worker);
    // The user closing the setup cancels the worker, as a confirmed cancel
    // does; its watchdog ends what does not stop.
    if (!options.uncancellable && !Cancelled(engine) && CloseRequested(engine)) {
      engine.variables.AssignVariable("ZELK_IsCancelled", "TRUE", "Close");
    }
    if (!options.uncancellable && Cancelled(engine)) AskToTerminate(engine, worker, options);
    if (worker.HasEnded()) worker.SetFinished();
  }
  Watchdogs(engine).Disable(options.watchdog);
  if (options.uncancellable || !Cancelled(engine)) return WaitOutcome::kCompleted;
  if (options.exitCode) *options.exitCode = kCancelledExitCode;
  return SettleCancel(engine, options);
}

void WaitStep(Engine& engine) {
  if (!engine.startup.SilentMode) engine.Machine().MessageLoop().ProcessMessages(true);
}

}  // namespace qm
