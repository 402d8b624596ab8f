// Worker threads and the main thread's wait for them. A command that lets
// work run on its own thread (plug-ins, program launches, archive
// extraction, file searches) starts a WorkerThread and waits with
// WaitForWorker, which keeps the user interface alive meanwhile and turns a
// cancel by the user into the run's ABORTONERROR / ABORTEDONERROR outcome.
#ifndef QUILLMARK_SCRIPT_WORKER_WAIT_H
#define QUILLMARK_SCRIPT_WORKER_WAIT_H

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/user_interface.h"

namespace qm {

class Engine;

// A worker: derive, put the work into Execute, own the object through a
// shared_ptr and Start it. The body takes its inputs before it starts,
// reports only through the variable store and polls TerminateRequested.
// Its thread holds a reference to the object, so a worker given up by a
// watchdog stays alive until its body returns.
class WorkerThread : public std::enable_shared_from_this<WorkerThread> {
 public:
  WorkerThread() = default;
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs Execute on a new thread; when it returns, `ui` is woken so that a
  // main thread waiting for a window message sees the end at once.
  void Start(platform::UserInterface& ui);

  void RequestTerminate() { terminate_ = true; }
  bool TerminateRequested() const { return terminate_; }

  // The body has returned, or the thread was given up.
  bool HasEnded() const;
  // Blocks until HasEnded.
  void WaitForEnd();
  // A watchdog's forced end of a thread that does not end after a cancel:
  // the wait stops waiting for it. The thread itself runs on, detached,
  // until its body returns; it wakes nobody afterwards.
  void Abandon();

  // The finished flag, set by the waiting main thread once it has seen the
  // end of the thread.
  bool Finished() const { return finished_; }
  void SetFinished() { finished_ = true; }

  // What escaped the body, for the command to raise on the main thread.
  std::exception_ptr Failure() const;

 protected:
  virtual void Execute() = 0;

 private:
  void Run(const std::shared_ptr<WorkerThread>& self);

  std::thread thread_;
  std::atomic<bool> terminate_{false};
  bool finished_ = false;  // main thread only
  mutable std::mutex mutex_;
  std::condition_variable endedSignal_;
  bool ended_ = false;
  platform::UserInterface* wake_ = nullptr;  // none once given up
  std::exception_ptr failure_;
};

// The host form's cancel watchdogs, one timer per kind of worker ("plugTimer",
// "tfafTimer", "traTimer" ...). A wait enables its watchdog when it sees a
// cancel and disables it when the worker has ended; an enabled watchdog may
// Abandon a worker that stays silent. The default watches nothing.
class CancelWatchdogs {
 public:
  virtual ~CancelWatchdogs() = default;
  virtual void Enable(std::string_view /*name*/, WorkerThread& /*worker*/) {}
  virtual void Disable(std::string_view /*name*/) {}
};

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
};

enum class WaitOutcome {
  kCompleted,  // the worker ended without a cancel
  kCancelled,  // cancelled; ABORTEDONERROR is "TRUE" and the script goes on
  kRunEnded,   // cancelled with ABORTONERROR: the run is ending
};

// Waits until the worker has ended: each pass runs the command's step, then
// processes the next window message (waiting for one; a silent run blocks on
// the thread instead) and, while ZELK_IsCancelled is true, asks the worker
// to terminate and enables its watchdog. Afterwards the watchdog is
// disabled and a cancel is settled: "Setup cancelled" is shown unless the
// run is silent or ABORTEDONERROR is already true; then ABORTONERROR ends
// the run, or ABORTEDONERROR becomes "TRUE" with the cancel tag.
WaitOutcome WaitForWorker(Engine& engine, WorkerThread& worker, const WorkerWaitOptions& options);

// One wait step without a worker: the next window message in an interactive
// run (waiting for one), nothing in a silent run.
void WaitStep(Engine& engine);

}  // namespace qm

#endif
