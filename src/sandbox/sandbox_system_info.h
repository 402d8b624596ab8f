// The sandbox machine's system information: the profile's Windows release,
// user, hardware and locale.
#ifndef QUILLMARK_SANDBOX_SANDBOX_SYSTEM_INFO_H
#define QUILLMARK_SANDBOX_SANDBOX_SYSTEM_INFO_H

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system_info.h"
#include "sandbox/machine_profile.h"

namespace qm::platform::sandbox {

class SandboxSystemInfo : public SystemInfo {
 public:
  explicit SandboxSystemInfo(const MachineProfile& profile) : profile_(profile) {}
  // On the 9x family the build number carries the version in its high word,
  // as those systems report it.
  WindowsVersion Version() override;
  bool Is64BitWindows() override { return profile_.is64Bit; }
  // The sandbox plays the shipped engine, a 32-bit program.
  bool Is64BitProcess() override { return false; }
  bool IsAdministrator() override;
  std::string UserName() override { return profile_.userName; }
  std::string ComputerName() override { return profile_.computerName; }
  int AnsiCodePage() override { return profile_.ansiCodePage; }
  // The profile's locale is the user's and the system's default locale.
  std::optional<std::string> LocaleInfo(uint32_t locale, uint32_t item) override;

  bool TokenHasGroup(BuiltinGroup group) override { return profile_.HasGroup(group); }
  bool IsElevated() override;
  AccountName TokenAccount() override;
  std::optional<uint64_t> PhysicalMemory() override;
  uint64_t PhysicalMemory32() override;
  ScreenInfo Screen() override;
  bool IsTabletPc() override { return profile_.tabletPc; }
  bool IsMediaCenter() override { return profile_.mediaCenter; }
  std::optional<uint16_t> NativeProcessorArchitecture() override;
  bool InVmware() override;
  bool InVirtualPc() override;
  std::string BaseBoard() override { return profile_.baseBoard; }
  std::string LanguageName(uint32_t languageId) override;
  // The English texts of the errors the sandbox reports.
  std::string ErrorText(uint32_t error) override;

 private:
  const MachineProfile& profile_;
};


// The system's text for an error code, as FormatMessage gives it.
std::string WindowsErrorText(uint32_t error);

}  // namespace qm::platform::sandbox

#endif
