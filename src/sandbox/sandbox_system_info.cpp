#include "sandbox/sandbox_system_info.h"

#include "sandbox/locale_format.h"
#include "text/text.h"

namespace qm::platform::sandbox {

WindowsVersion SandboxSystemInfo::Version() {
  WindowsVersion v = profile_.version;
  if (v.platformId == kPlatformWindows9x) {
    v.build = (v.major & 0xFF) << 24 | (v.minor & 0xFF) << 16 | (v.build & 0xFFFF);
  }
  return v;
}

bool SandboxSystemInfo::IsAdministrator() {
  // Before Vista an administrator always ran with full rights.
  if (!profile_.administrator || !profile_.HasGroup(kAdministratorsGroup)) return false;
  return profile_.elevated || !profile_.version.IsNT() || profile_.version.major < 6;
}

std::optional<std::string> SandboxSystemInfo::LocaleInfo(uint32_t locale, uint32_t item) {
  if (locale == kLocaleUserDefault || locale == kLocaleSystemDefault) {
    locale = static_cast<uint32_t>(profile_.localeId);
  }
  return LocaleInfoOf(locale, item);
}

bool SandboxSystemInfo::IsElevated() {
  // Elevation exists from Vista on.
  return profile_.elevated && profile_.version.IsNT() && profile_.version.major >= 6;
}

AccountName SandboxSystemInfo::TokenAccount() {
  // The 9x family has no security accounts, only a logon name.
  if (!profile_.version.IsNT()) return {};
  return {profile_.userName, profile_.domain};
}

std::optional<uint64_t> SandboxSystemInfo::PhysicalMemory() {
  // The 64-bit memory status came with Windows 2000.
  if (!profile_.version.IsNT() || profile_.version.major < 5) return std::nullopt;
  return profile_.memoryBytes;
}

uint64_t SandboxSystemInfo::PhysicalMemory32() {
  // The engine is not large-address aware: the 32-bit status stops at 2 GB.
  return std::min<uint64_t>(profile_.memoryBytes, 0x7FFFFFFF);
}

ScreenInfo SandboxSystemInfo::Screen() {
  return {profile_.screenWidth, profile_.screenHeight, profile_.colorDepth, profile_.dpi};
}

std::optional<uint16_t> SandboxSystemInfo::NativeProcessorArchitecture() {
  // The native query came with Windows XP.
  if (!profile_.version.IsNT() || !profile_.version.AtLeast(5, 1)) return std::nullopt;
  return profile_.processorArchitecture;
}

bool SandboxSystemInfo::InVmware() { return SameAscii(profile_.virtualMachine, "VMware"); }

bool SandboxSystemInfo::InVirtualPc() { return SameAscii(profile_.virtualMachine, "VirtualPC"); }

std::string SandboxSystemInfo::LanguageName(uint32_t languageId) {
  if (languageId == (static_cast<uint32_t>(profile_.localeId) & 0xFFFF)) {
    return profile_.languageName;
  }
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {0x0407, "German (Germany)"},
      {0x0409, "English (United States)"},
      {0x0809, "English (United Kingdom)"},
      {0x040C, "French (France)"},
      {0x0410, "Italian (Italy)"},
      {0x0411, "Japanese (Japan)"},
      {0x0413, "Dutch (Netherlands)"},
      {0x0416, "Portuguese (Brazil)"},
      {0x0419, "Russian (Russia)"},
      {0x0804, "Chinese (Simplified, PRC)"},
      {0x0C0A, "Spanish (Spain, International Sort)"},
  };
  for (const auto& [id, name] : kNames) {
    if (id == languageId) return name;
  }
  return "Language Neutral";
}

}  // namespace qm::platform::sandbox
