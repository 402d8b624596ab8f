#include "platform/win32/services.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

class Win32SystemInfo : public SystemInfo {
 public:
  // The version call of the system's own library reports the true version;
  // the documented one is told a lower version by compatibility shims when
  // the program lacks a manifest for the newer ones.
  WindowsVersion Version() override {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    auto rtlGetVersion = BindSystemFunction<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
    if (!rtlGetVersion || rtlGetVersion(&info) != 0) {
      info = OSVERSIONINFOEXW{};
      info.dwOSVersionInfoSize = sizeof info;
      if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return {};
    }
    WindowsVersion version;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    version.platformId = info.dwPlatformId;
    version.servicePackText = Narrow(info.szCSDVersion);
    version.servicePackMajor = info.wServicePackMajor;
    version.servicePackMinor = info.wServicePackMinor;
    version.suiteMask = info.wSuiteMask;
    version.productType = info.wProductType;
    return version;
  }

  bool Is64BitWindows() override {
    if (Is64BitProcess()) return true;
    // Missing before XP SP2, where there is no 64-bit Windows to run on.
    auto isWow64Process =
        BindSystemFunction<IsWow64ProcessFunction>(L"kernel32.dll", "IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
  }

  bool Is64BitProcess() override { return sizeof(void*) == 8; }

  bool IsAdministrator() override {
    if (!InAdministratorsGroup()) return false;
    return !Version().AtLeast(6, 0) || IsElevated();
  }

  std::string UserName() override {
    wchar_t buffer[257];  // the longest user name and its terminator
    DWORD size = 257;
    if (!GetUserNameW(buffer, &size) || size == 0) return {};
    return Narrow(std::wstring_view(buffer, size - 1));
  }

  std::string ComputerName() override {
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(buffer, &size)) return {};
    return Narrow(std::wstring_view(buffer, size));
  }

  int AnsiCodePage() override { return static_cast<int>(GetACP()); }

  std::optional<std::string> LocaleInfo(uint32_t locale, uint32_t item) override {
    wchar_t buffer[128];
    int length = GetLocaleInfoW(locale, item, buffer, 128);
    if (length <= 0) return std::nullopt;
    return Narrow(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
  }

 private:
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, BOOL*);

  // With a filtered (not elevated) token the group is present but marked
  // for denial only, and the membership test says no.
  static bool InAdministratorsGroup() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
      return false;
    }
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
    return member != FALSE;
  }

  static bool IsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
  }
};

}  // namespace

std::unique_ptr<SystemInfo> MakeSystemInfo() { return std::make_unique<Win32SystemInfo>(); }

}  // namespace qm::platform::win32
