#include <vector>

#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

class Win32IniFiles : public IniFiles {
 public:
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& defaultValue,
                         size_t bufferSize) override {
    if (bufferSize == 0) return {};
    std::vector<wchar_t> buffer(bufferSize, L'\0');
    DWORD length = GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                            Widen(defaultValue).c_str(), buffer.data(),
                                            static_cast<DWORD>(bufferSize), Widen(file).c_str());
    return Narrow(std::wstring_view(buffer.data(), length));
  }

  Outcome WriteString(const std::string& file, const std::string& section,
                      const std::string& key, const std::string& value) override {
    return Made(WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                           Widen(value).c_str(), Widen(file).c_str()));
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
