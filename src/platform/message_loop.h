// The main thread's message loop and its timers: what keeps the windows
// alive while the engine works or waits.
#ifndef QUILLMARK_PLATFORM_MESSAGE_LOOP_H
#define QUILLMARK_PLATFORM_MESSAGE_LOOP_H

#include <cstdint>
#include <functional>

namespace qm::platform {

using TimerId = uint32_t;

class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // Processes pending window messages; with `wait`, first waits for one.
  // Timers that are due run here.
  virtual void ProcessMessages(bool wait) = 0;
  // Ends a wait for a message of the thread that created this loop (the
  // main thread): a worker thread calls it when it ends. Safe from any
  // thread; a wake-up that comes before the wait ends that wait at once.
  virtual void WakeUp() = 0;
  // A repeating timer whose ticks run while messages are processed, until
  // it is stopped (it may stop itself from its tick).
  virtual TimerId StartTimer(uint32_t milliseconds, std::function<void()> onTick) = 0;
  virtual void StopTimer(TimerId timer) = 0;
};

}  // namespace qm::platform

#endif
