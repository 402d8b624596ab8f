// The one place the win32 backend takes the Windows headers from. The
// headers turn some API names into macros (DeleteFile -> DeleteFileW) that
// would rename methods of the platform interfaces in this backend only, so
// they are removed here and the wide functions are called by their own names.
#ifndef QUILLMARK_WIN32_WINDOWS_API_H
#define QUILLMARK_WIN32_WINDOWS_API_H

#include <windows.h>

#include "platform/outcome.h"

#undef CopyFile
#undef CreateDirectory
#undef DeleteFile
#undef FindText
#undef MessageBox
#undef MoveFile
#undef RemoveDirectory

namespace qm::platform::win32 {

// A function of a system DLL bound at run time, for calls that older
// Windows versions lack; nullptr when the DLL or the function is missing.
template <typename Function>
Function BindSystemFunction(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) return nullptr;
  // Through the generic function type, which GCC accepts to cast from and to
  // any function pointer without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

// The outcome of a call that reports failure by its result and the reason
// through the thread's last error: call it right after that call.
inline Outcome Made(BOOL made) { return Outcome::Of(made != 0, GetLastError()); }

}  // namespace qm::platform::win32

#endif
