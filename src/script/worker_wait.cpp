#include "script/worker_wait.h"

#include "engine.h"

namespace qm {

WorkerThread::~WorkerThread() {
  if (!thread_.joinable()) return;
  // The thread's own reference may be the last one: it cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void WorkerThread::Start(platform::UserInterface& ui) {
  {
    std::lock_guard lock(mutex_);
    wake_ = &ui;
  }
  thread_ = std::thread([this, self = shared_from_this()] { Run(self); });
}

void WorkerThread::Run(const std::shared_ptr<WorkerThread>&) {
  try {
    Execute();
  } catch (...) {
    // An exception leaving a thread would end the process; the command
    // raises it on the main thread instead.
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  endedSignal_.notify_all();
  // Under the lock, so that a worker given up meanwhile wakes nobody.
  if (wake_) wake_->WakeUp();
}

bool WorkerThread::HasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void WorkerThread::WaitForEnd() {
  std::unique_lock lock(mutex_);
  endedSignal_.wait(lock, [this] { return ended_; });
}

void WorkerThread::Abandon() {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  wake_ = nullptr;
  endedSignal_.notify_all();
  if (thread_.joinable()) thread_.detach();
}

std::exception_ptr WorkerThread::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

namespace {

bool Cancelled(Engine& engine) { return IsTrue(engine.variables.GetVariable("ZELK_IsCancelled")); }

CancelWatchdogs& Watchdogs(Engine& engine) {
  static CancelWatchdogs none;  // stateless: watches nothing
  return engine.run.watchdogs ? *engine.run.watchdogs : none;
}

void WaitPass(Engine& engine, WorkerThread& worker) {
  if (worker.HasEnded()) return;
  if (engine.startup.SilentMode) {
    worker.WaitForEnd();
  } else {
    engine.Machine().Ui().ProcessMessages(true);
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
                       platform::kMbOk | platform::kMbIconError, engine.run.modelessWindow);
  }
  if (IsTrue(v.GetVariable("ABORTONERROR"))) {
    engine.run.ended = true;
    return WaitOutcome::kRunEnded;
  }
  v.AssignVariable("ABORTEDONERROR", "TRUE", options.cancelTag);
  return WaitOutcome::kCancelled;
}

}  // namespace

WaitOutcome WaitForWorker(Engine& engine, WorkerThread& worker, const WorkerWaitOptions& options) {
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
    if (Cancelled(engine)) AskToTerminate(engine, worker, options);
    if (worker.HasEnded()) worker.SetFinished();
  }
  Watchdogs(engine).Disable(options.watchdog);
  if (!Cancelled(engine)) return WaitOutcome::kCompleted;
  if (options.exitCode) *options.exitCode = kCancelledExitCode;
  return SettleCancel(engine, options);
}

void WaitStep(Engine& engine) {
  if (!engine.startup.SilentMode) engine.Machine().Ui().ProcessMessages(true);
}

}  // namespace qm
