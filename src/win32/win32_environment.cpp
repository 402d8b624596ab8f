/*
 * Reads, sets, removes and expands the process's environment variables through the wide API,
 * converting names and values with Widen and Narrow. Reading and expanding retry with the buffer
 * grown to the length the system reports, until the result fits.
 */
#include <cwchar>

#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

class Win32Environment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    std::wstring wideName = Widen(name);
    std::wstring buffer(256, L'\0');
    for (;;) {
      // An empty value also returns 0; only the error code tells them apart.
      SetLastError(ERROR_SUCCESS);
      DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()));
      if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      // A length below the buffer size is the value's own length without terminator; otherwise it
      // is the size needed and the loop tries again.
      if (length < buffer.size()) return Narrow(std::wstring_view(buffer.data(), length));
      buffer.resize(length);  // the size it needs, terminator included
    }
  }

  bool Set(const std::string& name, const std::string& value) override {
    return SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str()) != 0;
  }

  bool Remove(const std::string& name) override {
    return SetEnvironmentVariableW(Widen(name).c_str(), nullptr) != 0;
  }

  std::string ExpandStrings(const std::string& text) override {
    std::wstring wide = Widen(text);
    std::wstring buffer(wide.size() + 256, L'\0');
    for (;;) {
      DWORD length =
          ExpandEnvironmentStringsW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
      // On failure the unexpanded input is returned as it was.
      if (length == 0) return text;
      // The length counts the terminator.
      if (length <= buffer.size()) return Narrow(std::wstring_view(buffer.data(), length - 1));
      buffer.resize(length);
    }
  }

  std::vector<std::string> Block() override {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return entries;
    // The block is a run of zero-ended entries closed by an empty one; the loop stops at that
    // empty entry.
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
      entries.push_back(Narrow(entry));
    }
    // Freed only after every entry has been copied out through Narrow.
    FreeEnvironmentStringsW(block);
    return entries;
  }
};

}  // namespace

std::unique_ptr<Environment> MakeEnvironment() { return std::make_unique<Win32Environment>(); }

}  // namespace qm::platform::win32
