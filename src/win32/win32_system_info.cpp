/*
 * Answers questions about the running system and its user by calling Windows directly: version,
 * bitness, administrator rights and group membership, names, memory, screen, locale text and signs
 * of a virtual machine. Token wraps a token handle so that each token query closes it however it
 * ends, and the group and account lookups read their answers from its information buffers. Calls
 * that older systems lack are bound at run time, and their absence gives an empty or false answer
 * rather than a failure. Win32SystemInfo keeps no state, so its methods may be called in any
 * order.
 */
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
#include "win32/wmi_query.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qm::platform::win32 {
namespace {

// A token handle closed when it goes out of scope.
class Token {
 public:
  // The thread's token, else the process token.
  static Token Effective() {
    HANDLE handle = nullptr;
    // OpenThreadToken fails when the thread is not impersonating, so the process token stands in;
    // after both fail the handle stays null and Information returns empty.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &handle)) {
      handle = nullptr;
      if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handle)) handle = nullptr;
    }
    return Token(handle);
  }
  static Token OfProcess() {
    HANDLE handle = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handle)) handle = nullptr;
    return Token(handle);
  }
  ~Token() {
    if (handle_) CloseHandle(handle_);
  }
  // Moving leaves the source null, so only one of the two closes the handle.
  Token(Token&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  // The token's information of one class; empty on failure.
  std::vector<unsigned char> Information(TOKEN_INFORMATION_CLASS kind) const {
    DWORD size = 0;
    if (!handle_) return {};
    // The first call, with no buffer, only reports the size needed; a size of zero means there is
    // nothing to read, and the second call fills a buffer of that size.
    GetTokenInformation(handle_, kind, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(handle_, kind, buffer.data(), size, &size)) return {};
    return buffer;
  }

 private:
  explicit Token(HANDLE handle) : handle_(handle) {}
  HANDLE handle_;
};

// The hypervisor's vendor text from the processor identification, or empty
// when no hypervisor announces itself.
std::string HypervisorVendor() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Bit 31 of ECX from leaf 1 is set only under a hypervisor; without it leaf 0x40000000 is not
  // consulted and the answer is empty.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & (1u << 31)) == 0) return {};
  __cpuid(0x40000000, eax, ebx, ecx, edx);
  // The twelve vendor bytes come from EBX, ECX and EDX in that order; the thirteenth stays zero
  // and ends the text.
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &ecx, 4);
  std::memcpy(vendor + 8, &edx, 4);
  return vendor;
#else
  return {};
#endif
}

class Win32SystemInfo : public SystemInfo {
 public:
  // The version call of the system's own library reports the true version;
  // the documented one is told a lower version by compatibility shims when
  // the program lacks a manifest for the newer ones.
  WindowsVersion Version() override {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    auto rtlGetVersion = BindSystemFunction<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
    // RtlGetVersion returns a status where zero means success; otherwise the structure is reset
    // for the documented call, and if that fails too a default version is returned.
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
    // A 64-bit process can only run on 64-bit Windows; a 32-bit one is on 64-bit Windows exactly
    // when it runs under WOW64, and a missing function or failed call counts as 32-bit.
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
    // Before version 6.0 there is no elevation, so membership alone decides; from 6.0 on the
    // process token must also be elevated. Example: version 5.1 with membership returns true
    // without reading elevation.
    return !Version().AtLeast(6, 0) || IsProcessElevated();
  }

  std::string UserName() override {
    wchar_t buffer[257];  // the longest user name and its terminator
    DWORD size = 257;
    // On success size counts the terminator, hence size - 1: for a user "abc" size is 4 and three
    // characters are kept.
    if (!GetUserNameW(buffer, &size) || size == 0) return {};
    return Narrow(std::wstring_view(buffer, size - 1));
  }

  std::string ComputerName() override {
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // Unlike GetUserNameW, size comes back without the terminator, so all of it is kept.
    if (!GetComputerNameW(buffer, &size)) return {};
    return Narrow(std::wstring_view(buffer, size));
  }

  int AnsiCodePage() override { return static_cast<int>(GetACP()); }

  std::optional<std::string> LocaleInfo(uint32_t locale, uint32_t item) override {
    wchar_t buffer[128];
    int length = GetLocaleInfoW(locale, item, buffer, 128);
    // The returned length counts the terminator, so a four-character answer comes back as 5 and 4
    // characters are kept; zero means failure.
    if (length <= 0) return std::nullopt;
    return Narrow(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
  }

  bool TokenHasGroup(BuiltinGroup group) override {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID wanted = nullptr;
    // Builds the SID of the builtin group whose relative id is the group value, under the NT
    // authority.
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, group, 0, 0, 0, 0,
                                  0, 0, &wanted)) {
      return false;
    }
    // This compares SIDs only, so a group marked deny-only in the token still counts as present,
    // unlike the membership test in InAdministratorsGroup.
    std::vector<unsigned char> buffer = Token::Effective().Information(TokenGroups);
    bool found = false;
    if (!buffer.empty()) {
      const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
      for (DWORD i = 0; i < groups->GroupCount && !found; ++i) {
        found = EqualSid(groups->Groups[i].Sid, wanted) != FALSE;
      }
    }
    FreeSid(wanted);
    return found;
  }

  bool IsElevated() override { return IsProcessElevated(); }

  AccountName TokenAccount() override {
    // The process token, not an impersonation token, so the answer is the account the process runs
    // as.
    std::vector<unsigned char> buffer = Token::OfProcess().Information(TokenUser);
    if (buffer.empty()) return {};
    PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    wchar_t name[257], domain[257];
    DWORD nameSize = 257, domainSize = 257;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
    return {Narrow(name), Narrow(domain)};
  }

  std::optional<uint64_t> PhysicalMemory() override {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // A failed call gives no value rather than zero.
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return status.ullTotalPhys;
  }

  uint64_t PhysicalMemory32() override {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    // GlobalMemoryStatus reports no failure, so the value is returned as read.
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
  }

  ScreenInfo Screen() override {
    ScreenInfo screen;
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
    if (HDC dc = GetDC(nullptr)) {
      // Bits per pixel times planes gives the colour depth: 32 bits in one plane gives 32, 1 bit
      // in 4 planes gives 4. Without a screen context, bitsPerPixel and dpi keep ScreenInfo's
      // defaults.
      screen.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
      screen.dpi = GetDeviceCaps(dc, LOGPIXELSX);
      ReleaseDC(nullptr, dc);
    }
    return screen;
  }

  bool IsTabletPc() override { return GetSystemMetrics(SM_TABLETPC) != 0; }
  bool IsMediaCenter() override { return GetSystemMetrics(SM_MEDIACENTER) != 0; }

  std::optional<uint16_t> NativeProcessorArchitecture() override {
    // GetNativeSystemInfo reports the machine's own architecture even to a WOW64 process; without
    // it there is no answer.
    auto getNativeSystemInfo =
        BindSystemFunction<GetNativeSystemInfoFunction>(L"kernel32.dll", "GetNativeSystemInfo");
    if (!getNativeSystemInfo) return std::nullopt;
    SYSTEM_INFO info{};
    getNativeSystemInfo(&info);
    return info.wProcessorArchitecture;
  }

  // The hypervisor names itself through the processor identification,
  // which needs no privileged instruction.
  bool InVmware() override { return HypervisorVendor() == "VMwareVMware"; }

  // Virtual PC announces no hypervisor; its firmware shows Microsoft's
  // virtual machine board. Hyper-V shows the same board but announces
  // itself.
  bool InVirtualPc() override {
    if (!HypervisorVendor().empty()) return false;
    std::string board = BaseBoard();
    return board.find("Microsoft") != std::string::npos &&
           board.find("Virtual Machine") != std::string::npos;
  }

  std::string BaseBoard() override {
    // The manufacturer and product are joined by a space; no row gives an empty text.
    auto row = QueryWmiRow(L"root\\CIMV2", L"SELECT Manufacturer, Product FROM Win32_BaseBoard",
                           {L"Manufacturer", L"Product"});
    if (!row) return {};
    return Narrow((*row)[0]) + " " + Narrow((*row)[1]);
  }

  std::string ErrorText(uint32_t error) override {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which must then go back through LocalFree; inserts are
    // ignored because no arguments are passed.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A code with no message gives a fallback such as "Error 70000".
    if (length == 0 || !buffer) return "Error " + std::to_string(error);
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return Narrow(text);
  }

  std::string LanguageName(uint32_t languageId) override {
    wchar_t buffer[256] = {};
    // Zero means failure; the buffer starts zeroed and wcsnlen stops at 255, so the text has an
    // end either way.
    if (VerLanguageNameW(languageId, buffer, 256) == 0) return {};
    // Some systems count the terminator in the length they return.
    return Narrow(std::wstring_view(buffer, wcsnlen(buffer, 255)));
  }

 private:
  using GetNativeSystemInfoFunction = void(WINAPI*)(SYSTEM_INFO*);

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
    // With no token given, the thread's effective token is checked; a failed check counts as not a
    // member.
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
    return member != FALSE;
  }

  static bool IsProcessElevated() {
    HANDLE token = nullptr;
    // Any failure to open or query the token counts as not elevated.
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
