// The main thread's wait for a worker thread: it keeps the user interface
// alive meanwhile and turns a cancel by the user into the run's
// ABORTONERROR / ABORTEDONERROR outcome.
#ifndef QUILLMARK_DIALOGS_WORKER_WAIT_H
#define QUILLMARK_DIALOGS_WORKER_WAIT_H

#include <functional>
#include <string_view>

#include "script/worker_thread.h"

namespace qm {

class Engine;

// What a launch command's exit code becomes when the user cancels the wait.
inline constexpr int kCancelledExitCode = -314;

struct WorkerWaitOptions {
  // The tag ABORTEDONERROR is set with after a cancel the script survives,
  // e.g. "Cancel at Find-Files Time".
  std::string_view cancelTag;
  // The host form's watchdog of this kind of worker.
  std::string_view watchdog;
  // Plug-ins, "Extract 7Zip Archive" and "Find All Files": a cancelled pass
  // first copies ZELK_LastDelegateTick into ZELK_LastActiveTick, so the
  // watchdog counts from the worker's last report.
  bool copyDelegateTick = false;
  // The launch commands' exit code: kCancelledExitCode after a cancelled
  // pass.
  int* exitCode = nullptr;
  // The command's own step at the start of every pass (a progress refresh).
  std::function<void()> perPass;
  // Work a cancel must not stop (the native engine's rollback): the wait
  // neither asks it to terminate nor settles a cancel.
  bool uncancellable = false;
};

enum class WaitOutcome {
  kCompleted,  // the worker ended without a cancel
  kCancelled,  // cancelled; ABORTEDONERROR is "TRUE" and the script goes on
  kRunEnded,   // cancelled with ABORTONERROR: the run is ending
};

// Starts the worker and waits until it has ended: each pass runs the
// command's step, then processes the next window message (waiting for one;
// a silent run blocks on the thread instead) and, while ZELK_IsCancelled is
// true, asks the worker to terminate and enables its watchdog. Afterwards the watchdog is
// disabled and a cancel is settled: "Setup cancelled" is shown unless the
// run is silent or ABORTEDONERROR is already true; then ABORTONERROR ends
// the run, or ABORTEDONERROR becomes "TRUE" with the cancel tag. While a
// worker of the same watchdog that was given up still runs, the worker is
// not started and the wait is settled as a cancel at once.
WaitOutcome WaitForWorker(Engine& engine, WorkerThread& worker, const WorkerWaitOptions& options);

// One wait step without a worker: the next window message in an interactive
// run (waiting for one), nothing in a silent run.
void WaitStep(Engine& engine);

}  // namespace qm

#endif
