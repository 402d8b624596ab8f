#include "win32/thread_end.h"

namespace qm::platform::win32 {
namespace {

// TerminateThread stops a thread wherever it stands and releases nothing it
// holds; a lock it held stays taken for good, and the next thread to take it
// hangs. So a thread is ended only where it holds no lock the engine takes
// afterwards: its own code vouches for the engine's locks (the caller's
// check), and a probe thread, run while the thread is held still, takes
// those of the system: the lock of every heap of the process (the C
// runtime's heap among them, which every allocation takes) and, as it
// starts and ends, the loader lock. A probe that gets through proves that
// the held thread holds none of them. What the probe cannot see is a thread
// stopped inside an allocation of a heap's low-fragmentation front end,
// which takes no lock; that is the risk left.
constexpr DWORD kProbeMs = 1000;
constexpr DWORD kEndMs = 5000;
constexpr DWORD kMaxHeaps = 256;
constexpr DWORD kProbePassed = 0;
constexpr DWORD kProbeUnsure = 1;
// The exit code a given-up thread is ended with.
constexpr DWORD kGivenUpExitCode = 0x13A;

DWORD WINAPI ProbeSystemLocks(void*) {
  HANDLE heaps[kMaxHeaps];
  const DWORD count = GetProcessHeaps(kMaxHeaps, heaps);
  if (count == 0 || count > kMaxHeaps) return kProbeUnsure;
  for (DWORD i = 0; i < count; ++i) {
    // A heap made without serialisation has no lock to take.
    if (HeapLock(heaps[i])) HeapUnlock(heaps[i]);
  }
  return kProbePassed;
}

// SuspendThread only asks the thread to stop; reading its registers waits
// until it has.
bool Hold(HANDLE thread) {
  if (SuspendThread(thread) == static_cast<DWORD>(-1)) return false;
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (GetThreadContext(thread, &context)) return true;
  ResumeThread(thread);
  return false;
}

bool ProbePasses(HANDLE probe) {
  ResumeThread(probe);
  DWORD result = kProbeUnsure;
  return WaitForSingleObject(probe, kProbeMs) == WAIT_OBJECT_0 &&
         GetExitCodeThread(probe, &result) && result == kProbePassed;
}

}  // namespace

bool EndThreadWhenSafe(HANDLE thread, const std::function<bool()>& safeWhileHeld) {
  // Made before the thread is held: making a thread may itself need a lock
  // the held thread has. It runs only once resumed.
  HANDLE probe = CreateThread(nullptr, 0, ProbeSystemLocks, nullptr, CREATE_SUSPENDED, nullptr);
  if (!probe) return false;
  bool ended = false;
  if (Hold(thread)) {
    if (safeWhileHeld() && ProbePasses(probe) && TerminateThread(thread, kGivenUpExitCode)) {
      // Termination, too, only starts here.
      WaitForSingleObject(thread, kEndMs);
      ended = true;
    } else {
      ResumeThread(thread);
    }
  }
  // A probe that never ran, or still waits for a lock the thread now lets
  // go of, finishes by itself.
  ResumeThread(probe);
  CloseHandle(probe);
  return ended;
}

}  // namespace qm::platform::win32
