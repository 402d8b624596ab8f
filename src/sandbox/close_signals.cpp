#include "sandbox/close_signals.h"

#include <signal.h>

#include <atomic>

namespace qm::platform::sandbox {

namespace {

// The one global of the machine: a signal handler gets no argument that
// could lead it to an object, so what it records must have static storage,
// and the only data it may safely touch is a lock-free atomic. It holds the
// number of the first signal caught, 0 before.
std::atomic<int> gCaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

extern "C" void OnCloseSignal(int signal) {
  int none = 0;
  gCaughtSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchCloseSignals() {
  struct sigaction action = {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  // The second signal finds the default action again; a call that the
  // signal interrupts is resumed.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int CaughtCloseSignal() { return gCaughtSignal.load(); }

int ClosedBySignalExitCode(int signal) { return 128 + signal; }

}  // namespace qm::platform::sandbox
