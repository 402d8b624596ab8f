// A window of the machine, as the engine passes it around: 0 is none.
#ifndef QUILLMARK_PLATFORM_WINDOW_HANDLE_H
#define QUILLMARK_PLATFORM_WINDOW_HANDLE_H

#include <cstdint>

namespace qm::platform {

using WindowHandle = uintptr_t;

}  // namespace qm::platform

#endif
