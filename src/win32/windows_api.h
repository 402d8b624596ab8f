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

// A function of a loaded library; nullptr when the library or the function
// is missing.
template <typename Function>
Function LibraryFunction(HMODULE library, const char* name) {
  if (!library) return nullptr;
  // Through the generic function type, which GCC accepts to cast from and to
  // any function pointer without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// A function of a system DLL bound at run time, for calls that older
// Windows versions lack; nullptr when the DLL or the function is missing.
template <typename Function>
Function BindSystemFunction(const wchar_t* module, const char* name) {
  return LibraryFunction<Function>(GetModuleHandleW(module), name);
}

// The outcome of a call that reports failure by its result and the reason
// through the thread's last error: call it right after that call.
inline Outcome Made(BOOL made) { return Outcome::Of(made != 0, GetLastError()); }

// The outcome of a COM call: a Windows error wrapped in the result gives its
// own code, any other failure the result itself, which the system's message
// texts know as well.
inline Outcome OutcomeOf(HRESULT result) {
  if (SUCCEEDED(result)) return Outcome();
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return Outcome(HRESULT_CODE(result));
  return Outcome(static_cast<uint32_t>(result));
}

}  // namespace qm::platform::win32

#endif
