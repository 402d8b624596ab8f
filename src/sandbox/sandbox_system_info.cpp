/*
 * Answers system queries from the machine profile, shaped the way the profiled Windows version
 * would answer. Several queries return nothing or an empty account on the 9x family, or on NT
 * releases older than the call. Language names and error texts come from small fixed tables, with
 * a generic answer for any value that is not listed.
 */
#include "sandbox/sandbox_system_info.h"

#include "sandbox/locale_format.h"
#include "text/text.h"

namespace qm::platform::sandbox {

WindowsVersion SandboxSystemInfo::Version() {
  WindowsVersion v = profile_.version;
  if (v.platformId == kPlatformWindows9x) {
    // The 9x build packs major, minor and the low 16 bits of the build into one word. For example,
    // major 4, minor 10 and build 2222 give 0x040A08AE. NT profiles keep their build unchanged.
    v.build = (v.major & 0xFF) << 24 | (v.minor & 0xFF) << 16 | (v.build & 0xFFFF);
  }
  return v;
}

bool SandboxSystemInfo::IsAdministrator() {
  // Before Vista an administrator always ran with full rights.
  if (!profile_.administrator || !profile_.HasGroup(kAdministratorsGroup)) return false;
  // Both the flag and the group are required first. On NT 6 or later the profile must also be
  // elevated, so an unelevated administrator there gets false.
  return profile_.elevated || !profile_.version.IsNT() || profile_.version.major < 6;
}

std::optional<std::string> SandboxSystemInfo::LocaleInfo(uint32_t locale, uint32_t item) {
  if (locale == kLocaleUserDefault || locale == kLocaleSystemDefault) {
    // Only the two default identifiers are replaced. Any other locale id reaches LocaleInfoOf
    // unchanged.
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
  // Returns the full byte count uncapped, unlike PhysicalMemory32.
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

// A profile naming neither value gets false from both InVmware and InVirtualPc.
bool SandboxSystemInfo::InVmware() { return SameAscii(profile_.virtualMachine, "VMware"); }

bool SandboxSystemInfo::InVirtualPc() { return SameAscii(profile_.virtualMachine, "VirtualPC"); }

std::string SandboxSystemInfo::LanguageName(uint32_t languageId) {
  // The low 16 bits of the profile's locale id are compared with the language id. A match returns
  // the profile's own name, so the profile's language is named even when the table lacks it.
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
  // Any id that matches neither the profile nor the table gets this name.
  return "Language Neutral";
}

// Returns the same text as the free WindowsErrorText, which needs no instance.
std::string SandboxSystemInfo::ErrorText(uint32_t error) { return WindowsErrorText(error); }

std::string WindowsErrorText(uint32_t error) {
  struct Text {
    uint32_t error;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {kErrorSuccess, "The operation completed successfully."},
      {kErrorInvalidFunction, "Incorrect function."},
      {kErrorFileNotFound, "The system cannot find the file specified."},
      {kErrorPathNotFound, "The system cannot find the path specified."},
      {kErrorAccessDenied, "Access is denied."},
      {kErrorInvalidData, "The data is invalid."},
      {kErrorWriteProtect, "The media is write protected."},
      {kErrorNotReady, "The device is not ready."},
      {kErrorSharingViolation,
       "The process cannot access the file because it is being used by another process."},
      {kErrorFileExists, "The file exists."},
      {kErrorInvalidParameter, "The parameter is incorrect."},
      {kErrorDiskFull, "There is not enough space on the disk."},
      {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
      {kErrorDirectoryNotEmpty, "The directory is not empty."},
      {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
      {kErrorServiceAlreadyRunning, "An instance of the service is already running."},
      {kErrorServiceDoesNotExist, "The specified service does not exist as an installed service."},
      {kErrorServiceCannotAcceptControl,
       "The service cannot accept control messages at this time."},
      {kErrorServiceNotActive, "The service has not been started."},
      {kErrorServiceMarkedForDelete, "The specified service has been marked for deletion."},
      {kErrorServiceExists, "The specified service already exists."},
      {kErrorRequestAborted, "The request was aborted."},
  };
  // This is a linear scan, and each code appears once in the table.
  for (const Text& t : kTexts) {
    if (t.error == error) return t.text;
  }
  // An unlisted code reads as, for example, "Error 1234.", with the number in decimal.
  return "Error " + std::to_string(error) + ".";
}

}  // namespace qm::platform::sandbox
