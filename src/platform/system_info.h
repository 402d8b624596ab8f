// What the machine is: Windows version record, family, bitness, the user.
#ifndef QUILLMARK_PLATFORM_SYSTEM_INFO_H
#define QUILLMARK_PLATFORM_SYSTEM_INFO_H

#include <cstdint>
#include <optional>
#include <string>

namespace qm::platform {

enum PlatformId : uint32_t { kPlatformWin32s = 0, kPlatformWindows9x = 1, kPlatformNT = 2 };
enum ProductType : uint8_t { kWorkstation = 1, kDomainController = 2, kServer = 3 };

// Locale queries, with the numbers Windows uses: the locale is a locale id or
// one of the two defaults, the item a locale information number.
enum LocaleSelector : uint32_t { kLocaleUserDefault = 0x400, kLocaleSystemDefault = 0x800 };
enum LocaleItem : uint32_t {
  kLocaleLanguage = 0x1,             // language id, 4 hexadecimal digits
  kLocaleDefaultLanguage = 0x9,      // default language id, 4 hexadecimal digits
  kLocaleEnglishLanguage = 0x1001,   // English name of the language ("German")
};

// The extended version record Windows reports.
struct WindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = kPlatformNT;
  std::string servicePackText;  // "Service Pack 1", or empty
  uint16_t servicePackMajor = 0;
  uint16_t servicePackMinor = 0;
  uint16_t suiteMask = 0;
  uint8_t productType = kWorkstation;

  bool IsNT() const { return platformId == kPlatformNT; }
  // major.minor at least the given pair.
  bool AtLeast(uint32_t maj, uint32_t min) const {
    return major > maj || (major == maj && minor >= min);
  }
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual WindowsVersion Version() = 0;
  virtual bool Is64BitWindows() = 0;
  // Whether the engine process itself is 64-bit (only the test build).
  virtual bool Is64BitProcess() = 0;
  // Member of the built-in Administrators group and, from Vista on, elevated.
  virtual bool IsAdministrator() = 0;
  virtual std::string UserName() = 0;
  virtual std::string ComputerName() = 0;
  // The ANSI code page of the machine (1252 on a western machine).
  virtual int AnsiCodePage() = 0;
  // Locale information as the system gives it; nothing when it has none.
  virtual std::optional<std::string> LocaleInfo(uint32_t locale, uint32_t item) = 0;
};

}  // namespace qm::platform

#endif
