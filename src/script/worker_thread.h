// Worker threads: the commands that let work run on a thread of its own
// (plug-ins, program launches, archive extraction, file searches, the
// install engines) derive from WorkerThread; the main thread waits for them
// with WaitForWorker (dialogs/worker_wait.h).
#ifndef QUILLMARK_SCRIPT_WORKER_THREAD_H
#define QUILLMARK_SCRIPT_WORKER_THREAD_H

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/message_loop.h"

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
  // Blocks until HasEnded, or until the body asks the main thread to run
  // something (RunMainThreadCall does it).
  void WaitForEnd();

  // From the body: runs `call` on the main thread, which the waiting loop
  // does at its next pass, and returns when it has run. What windows and
  // questions a worker needs (they belong to the main thread) go this way.
  // False when the thread was given up meanwhile: the call did not run.
  bool CallOnMainThread(const std::function<void()>& call);
  // From the waiting main thread: runs the body's pending call, if any.
  void RunMainThreadCall();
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
  // The body's call waiting for the main thread, and its completion.
  const std::function<void()>* call_ = nullptr;
  bool callDone_ = false;
  std::condition_variable callSignal_;
  platform::MessageLoop* wake_ = nullptr;  // none once given up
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

}  // namespace qm

#endif
