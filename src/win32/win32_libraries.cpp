/*
 * Loads libraries by wide path, looks up exported symbols by name and frees libraries; a null
 * handle means nothing to look up or free.
 */
#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

class Win32Libraries : public Libraries {
 public:
  Handle Load(const std::string& path) override { return LoadLibraryW(Widen(path).c_str()); }

  void* Symbol(Handle library, const std::string& name) override {
    if (!library) return nullptr;
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name.c_str());
    // The function pointer is returned as void*, null when the name is not exported.
    return reinterpret_cast<void*>(symbol);
  }

  void Free(Handle library) override {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
  }
};

}  // namespace

std::unique_ptr<Libraries> MakeLibraries() { return std::make_unique<Win32Libraries>(); }

}  // namespace qm::platform::win32
