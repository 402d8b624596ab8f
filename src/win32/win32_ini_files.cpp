/*
 * Reads and writes INI files through the system's private profile calls, widening every name and
 * value for each call. Single values use a buffer whose size the caller chooses. Section and key
 * name lists go through NameList, which doubles its buffer from 4096 characters until the list
 * fits or the size reaches 2^24 characters. Deletes pass null key or value arguments, which the
 * system takes as removal.
 */
#include <cwchar>
#include <vector>

#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

// A list of names the system writes into a buffer, each ending in a zero,
// the list in two; a buffer too small comes back filled to its size less
// two, and is tried again twice as large.
template <typename Read>
std::vector<std::string> NameList(const Read& read) {
  for (DWORD size = 4096;; size *= 2) {
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = read(buffer.data(), size);
    // A result of size - 2 signals truncation. At 16777216 characters the cut list is taken as it
    // is, and a list exactly size - 2 long is only read again larger.
    if (length == size - 2 && size < (1u << 24)) continue;
    std::vector<std::string> names;
    // A cut buffer still ends in two zeros, so the walk stops inside it.
    for (const wchar_t* name = buffer.data(); *name; name += wcslen(name) + 1) {
      names.push_back(Narrow(name));
    }
    return names;
  }
}

class Win32IniFiles : public IniFiles {
 public:
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& defaultValue,
                         size_t bufferSize) override {
    // A zero size leaves no room even for the terminator, so an empty text is returned without a
    // call.
    if (bufferSize == 0) return {};
    std::vector<wchar_t> buffer(bufferSize, L'\0');
    DWORD length = GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                            Widen(defaultValue).c_str(), buffer.data(),
                                            static_cast<DWORD>(bufferSize), Widen(file).c_str());
    // length excludes the terminator; a value longer than bufferSize - 1 comes back cut to fit.
    return Narrow(std::wstring_view(buffer.data(), length));
  }

  Outcome WriteString(const std::string& file, const std::string& section,
                      const std::string& key, const std::string& value) override {
    return Made(WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                           Widen(value).c_str(), Widen(file).c_str()));
  }

  std::vector<std::string> SectionNames(const std::string& file) override {
    return NameList([&](wchar_t* buffer, DWORD size) {
      return GetPrivateProfileSectionNamesW(buffer, size, Widen(file).c_str());
    });
  }

  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override {
    return NameList([&](wchar_t* buffer, DWORD size) {
      // A null key asks for the section's key names instead of a value.
      return GetPrivateProfileStringW(Widen(section).c_str(), nullptr, L"", buffer, size,
                                      Widen(file).c_str());
    });
  }

  Outcome DeleteSection(const std::string& file, const std::string& section) override {
    // A null key removes the whole section with its keys.
    return Made(WritePrivateProfileStringW(Widen(section).c_str(), nullptr, nullptr,
                                           Widen(file).c_str()));
  }

  // A null value removes the key; the system counts a missing one as removed.
  Outcome DeleteKey(const std::string& file, const std::string& section,
                    const std::string& key) override {
    return Made(WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), nullptr,
                                           Widen(file).c_str()));
  }
};

}  // namespace

std::unique_ptr<IniFiles> MakeIniFiles() { return std::make_unique<Win32IniFiles>(); }

}  // namespace qm::platform::win32
