// Worker threads: the commands that let work run on a thread of its own
// (plug-ins, program launches, archive extraction, file searches, the
// install engines) derive from WorkerThread; the main thread waits for them
// with WaitForWorker (dialogs/worker_wait.h).
#ifndef QUILLMARK_SCRIPT_WORKER_THREAD_H
#define QUILLMARK_SCRIPT_WORKER_THREAD_H

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/message_loop.h"
#include "platform/process.h"
#include "script/variable_store.h"

namespace qm {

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
  void Start(platform::MessageLoop& ui);

  void RequestTerminate() { terminate_ = true; }
  bool TerminateRequested() const { return terminate_; }

  // The body has returned, or the thread was given up.
  bool HasEnded() const;
  // The thread has started and still runs its body; a thread given up runs
  // on until its body returns, unless the machine ended it.
  bool Running() const;
  // Blocks until HasEnded, or until the body asks the main thread to run
  // something (RunMainThreadCall does it).
  void WaitForEnd();
  // The same, for at most this long.
  void WaitForEnd(uint32_t milliseconds);

  // From the body: runs `call` on the main thread, which the waiting loop
  // does at its next pass, and returns when it has run. What windows and
  // questions a worker needs (they belong to the main thread) go this way.
  // False when the thread was given up meanwhile: the call did not run.
  bool CallOnMainThread(const std::function<void()>& call);
  // From the waiting main thread: runs the body's pending call, if any.
  void RunMainThreadCall();
  // A watchdog's forced end of a thread that does not end after a cancel:
  // the wait stops waiting for it and the thread wakes nobody any more.
  // From here on `variables` refuses every change from the thread, progress
  // reports included, so the body stops at its next report. The machine
  // ends the thread at once where that is safe (see OutsideEngine); any
  // other thread runs on, unable to write, until its body returns.
  void Abandon(VariableStore& variables, platform::Process& process);

  // The finished flag, set by the waiting main thread once it has seen the
  // end of the thread.
  bool Finished() const { return finished_; }
  void SetFinished() { finished_ = true; }

  // What escaped the body, for the command to raise on the main thread.
  std::exception_ptr Failure() const;

  // Marks a stretch of the body spent outside the engine's code: a call
  // into a plug-in library, a wait for another program, a blocking system
  // call. Inside it the body must hold no lock of the engine's and none of
  // its own, so that a thread given up there may be ended forcibly; in the
  // engine's own code it never is, since it may hold a lock there that the
  // main thread needs afterwards.
  class OutsideEngine {
   public:
    explicit OutsideEngine(WorkerThread& worker) : worker_(worker) { ++worker_.outsideEngine_; }
    ~OutsideEngine() { --worker_.outsideEngine_; }
    OutsideEngine(const OutsideEngine&) = delete;
    OutsideEngine& operator=(const OutsideEngine&) = delete;

   private:
    WorkerThread& worker_;
  };

 protected:
  virtual void Execute() = 0;

 private:
  void Run(const std::shared_ptr<WorkerThread>& self);
  // Asked while the thread is held still: takes no memory and no lock.
  bool SafeToEnd(const VariableStore& variables) const;

  std::thread thread_;
  std::atomic<bool> terminate_{false};
  std::atomic<int> outsideEngine_{0};
  bool finished_ = false;  // main thread only
  mutable std::mutex mutex_;
  std::condition_variable endedSignal_;
  bool ended_ = false;
  bool running_ = false;
  // The body's call waiting for the main thread, and its completion.
  const std::function<void()>* call_ = nullptr;
  bool callDone_ = false;
  std::condition_variable callSignal_;
  platform::MessageLoop* wake_ = nullptr;  // none once given up
  std::exception_ptr failure_;
  // Keeps the variable store's refusal in force while the body runs.
  std::shared_ptr<const void> revocation_;
};

// The host form's cancel watchdogs, one timer per kind of worker ("plugTimer",
// "tfafTimer", "traTimer" ...). A wait enables its watchdog when it sees a
// cancel and disables it when the worker has ended; an enabled watchdog may
// Abandon a worker that stays silent. At most one worker of a kind runs, so
// a worker given up is remembered until its body returns, and no other of
// its kind starts meanwhile. The default watches nothing.
class CancelWatchdogs {
 public:
  virtual ~CancelWatchdogs() = default;
  virtual void Enable(std::string_view /*name*/, WorkerThread& /*worker*/) {}
  virtual void Disable(std::string_view /*name*/) {}
  // A worker of this kind was given up and still runs.
  virtual bool GivenUpWorkerRuns(std::string_view /*name*/) const { return false; }
};

}  // namespace qm

#endif
