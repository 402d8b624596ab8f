/*
 * Answers Windows Installer questions about a product code: its install state and a named
 * property. Every query first calls Bind, which loads msi.dll and its two functions once. When the
 * DLL or either function is missing, the state is kProductUnknown and a property is nothing. Codes
 * and names are widened to UTF-16 for the calls, and values are narrowed back.
 */
#include "win32/windows_api.h"

#include <mutex>
#include <optional>
#include <string>

#include "win32/services.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// msi.dll is bound when first needed, so that the engine starts on a
// machine without Windows Installer; without it every product is unknown.
class Win32WindowsInstaller : public WindowsInstaller {
 public:
  ~Win32WindowsInstaller() override {
    if (library_) FreeLibrary(library_);
  }

  int ProductState(const std::string& productCode) override {
    if (!Bind()) return kProductUnknown;
    return queryState_(Widen(productCode).c_str());
  }

  std::optional<std::string> ProductInfo(const std::string& productCode,
                                         const std::string& property) override {
    if (!Bind()) return std::nullopt;
    std::wstring code = Widen(productCode), name = Widen(property);
    DWORD size = 0;
    wchar_t probe[1] = {};
    // The first call passes a zero-size buffer only to learn the length. size comes back as the
    // character count without the terminator, with ERROR_MORE_DATA, or with success for an empty
    // value.
    UINT result = getInfo_(code.c_str(), name.c_str(), probe, &size);
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return std::nullopt;
    // The buffer gets one extra character for the terminator. A value "1.2" reports 3 and gets a
    // 4-character buffer; the second call sets size back to 3, so resize drops the terminator.
    std::wstring value(size + 1, L'\0');
    size = static_cast<DWORD>(value.size());
    if (getInfo_(code.c_str(), name.c_str(), value.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    value.resize(size);
    return Narrow(value);
  }

 private:
  using QueryStateFn = INT(WINAPI*)(LPCWSTR);
  using GetInfoFn = UINT(WINAPI*)(LPCWSTR, LPCWSTR, LPWSTR, LPDWORD);

  bool Bind() {
    // call_once makes concurrent first queries load the library a single time, and later calls
    // only test the pointers.
    std::call_once(bound_, [this] {
      library_ = LoadLibraryW(L"msi.dll");
      if (library_) {
        queryState_ = reinterpret_cast<QueryStateFn>(
            reinterpret_cast<void*>(GetProcAddress(library_, "MsiQueryProductStateW")));
        getInfo_ = reinterpret_cast<GetInfoFn>(
            reinterpret_cast<void*>(GetProcAddress(library_, "MsiGetProductInfoW")));
      }
    });
    // Both functions must be present; having only one counts as no Windows Installer.
    return queryState_ && getInfo_;
  }

  std::once_flag bound_;
  HMODULE library_ = nullptr;
  QueryStateFn queryState_ = nullptr;
  GetInfoFn getInfo_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowsInstaller> MakeWindowsInstaller() {
  return std::make_unique<Win32WindowsInstaller>();
}

}  // namespace qm::platform::win32
