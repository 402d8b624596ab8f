#include "script/worker_thread.h"

#include <chrono>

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

void WorkerThread::Start(platform::MessageLoop& ui) {
  {
    std::lock_guard lock(mutex_);
    wake_ = &ui;
    running_ = true;
  }
  thread_ = std::thread([this, self = shared_from_this()] { Run(self); });
}

void WorkerThread::Run(const std::shared_ptr<WorkerThread>&) {
  try {
    Execute();
  } catch (const WorkerRevoked&) {
    // Given up: nobody waits for what the body would still have done.
  } catch (...) {
    // An exception leaving a thread would end the process; the command
    // raises it on the main thread instead.
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  running_ = false;
  revocation_.reset();
  endedSignal_.notify_all();
  // Under the lock, so that a worker given up meanwhile wakes nobody.
  if (wake_) wake_->WakeUp();
}

bool WorkerThread::HasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool WorkerThread::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void WorkerThread::WaitForEnd() {
  std::unique_lock lock(mutex_);
  endedSignal_.wait(lock, [this] { return ended_ || (call_ && !callDone_); });
}

void WorkerThread::WaitForEnd(uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  endedSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                        [this] { return ended_ || (call_ && !callDone_); });
}

bool WorkerThread::CallOnMainThread(const std::function<void()>& call) {
  std::unique_lock lock(mutex_);
  if (ended_) return false;
  call_ = &call;
  callDone_ = false;
  endedSignal_.notify_all();
  if (wake_) wake_->WakeUp();
  // A worker given up meanwhile stops waiting: its call is dropped.
  callSignal_.wait(lock, [this] { return callDone_ || ended_; });
  const bool ran = callDone_;
  call_ = nullptr;
  return ran;
}

void WorkerThread::RunMainThreadCall() {
  const std::function<void()>* call = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!call_ || callDone_) return;
    call = call_;
  }
  // Outside the lock: the call may show windows and run the message loop.
  (*call)();
  std::lock_guard lock(mutex_);
  callDone_ = true;
  callSignal_.notify_all();
}

bool WorkerThread::SafeToEnd(const VariableStore& variables) const {
  return outsideEngine_ > 0 && variables.Table().LockIsFree();
}

void WorkerThread::Abandon(VariableStore& variables, platform::Process& process) {
  std::shared_ptr<const void> revocation;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    wake_ = nullptr;
    endedSignal_.notify_all();
    callSignal_.notify_all();
    if (!running_) return;
    revocation = revocation_ = std::make_shared<char>();
  }
  // Outside the worker's lock: the store's lock is never taken inside it.
  variables.Table().RevokeWrites(thread_.get_id(), revocation);
  if (outsideEngine_ > 0 &&
      process.EndThread(thread_, [this, &variables] { return SafeToEnd(variables); })) {
    std::lock_guard lock(mutex_);
    running_ = false;
    revocation_.reset();
  }
  if (thread_.joinable()) thread_.detach();
}

std::exception_ptr WorkerThread::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace qm
