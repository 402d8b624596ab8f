// What the machine is: Windows version record, family, bitness, the user
// and the groups of the token, memory, screen, processor and the virtual
// machine it may run in.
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

// The built-in groups by their relative identifier in the built-in domain.
enum BuiltinGroup : uint32_t {
  kAdministratorsGroup = 544,
  kUsersGroup = 545,
  kGuestsGroup = 546,
  kPowerUsersGroup = 547,
};

// The processor architecture codes of the native system information.
enum ProcessorArchitecture : uint16_t {
  kArchitectureX86 = 0,
  kArchitectureIa64 = 6,
  kArchitectureAmd64 = 9,
  kArchitectureArm64 = 12,
  kArchitectureUnknown = 0xFFFF,
};

// The primary screen. `dpi` is -1 when no screen context is available.
struct ScreenInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int dpi = -1;
};

// The account a token belongs to; both empty when it cannot be looked up.
struct AccountName {
  std::string name;
  std::string domain;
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
  // Whether the group is among the groups of the thread's token (the
  // process token when the thread has none), whatever its attributes: a
  // token filtered by user account control still lists Administrators.
  virtual bool TokenHasGroup(BuiltinGroup group) = 0;
  // Whether the process token is elevated (false before Vista).
  virtual bool IsElevated() = 0;
  virtual AccountName TokenAccount() = 0;

  // Total physical memory in bytes: from the 64-bit memory status (nothing
  // where the system lacks it), and as the 32-bit status reports it to this
  // process.
  virtual std::optional<uint64_t> PhysicalMemory() = 0;
  virtual uint64_t PhysicalMemory32() = 0;
  virtual ScreenInfo Screen() = 0;
  virtual bool IsTabletPc() = 0;
  virtual bool IsMediaCenter() = 0;
  // From the native system information; nothing where the call is missing.
  virtual std::optional<uint16_t> NativeProcessorArchitecture() = 0;

  // Whether the engine runs inside a VMware or a Virtual PC virtual machine.
  virtual bool InVmware() = 0;
  virtual bool InVirtualPc() = 0;
  // The base board's manufacturer and product name joined by a blank;
  // empty when the system cannot tell.
  virtual std::string BaseBoard() = 0;

  // The system's display name of a language identifier ("English (United
  // States)").
  virtual std::string LanguageName(uint32_t languageId) = 0;

  // The system's message for an error code ("Access is denied."), without
  // the line break Windows ends it with.
  virtual std::string ErrorText(uint32_t error) = 0;
};

}  // namespace qm::platform

#endif
