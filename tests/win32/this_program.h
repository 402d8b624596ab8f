// The test program's own file: the tests make it a service's program, a
// driver's setup library and a shortcut's target.
#ifndef QUILLMARK_TESTS_WIN32_THIS_PROGRAM_H
#define QUILLMARK_TESTS_WIN32_THIS_PROGRAM_H

#include <string>

#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform {

inline std::string ThisProgramPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return win32::Narrow(self);
}

}  // namespace qm::platform

#endif
