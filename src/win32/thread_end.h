// Ending a worker thread from outside, only where that cannot hang the
// engine afterwards.
#ifndef QUILLMARK_WIN32_THREAD_END_H
#define QUILLMARK_WIN32_THREAD_END_H

#include <functional>

#include "win32/windows_api.h"

namespace qm::platform::win32 {

// Holds `thread` still, asks `safeWhileHeld` (which must take no memory and
// no lock) and checks that the thread holds none of the process's heap
// locks and not the loader lock; only then terminates it and waits for its
// end. Otherwise the thread goes on as before. True when it was ended.
bool EndThreadWhenSafe(HANDLE thread, const std::function<bool()>& safeWhileHeld);

}  // namespace qm::platform::win32

#endif
