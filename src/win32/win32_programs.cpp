#include "win32/service_handle.h"
#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <tlhelp32.h>

namespace qm::platform::win32 {
namespace {

// Privileges are off in a token until a program switches them on; a token
// without the privilege keeps working without it.
void EnablePrivilege(const wchar_t* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

bool IsNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  wchar_t title[512] = {};
  wchar_t className[256] = {};
  GetWindowTextW(window, title, 512);
  GetClassNameW(window, className, 256);
  reinterpret_cast<std::vector<TopLevelWindow>*>(list)->push_back(
      {reinterpret_cast<WindowHandle>(window), Narrow(title), Narrow(className)});
  return TRUE;
}

class Win32Programs : public Programs {
 public:
  std::vector<RunningProcess> Processes() override {
    std::vector<RunningProcess> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
      processes.push_back({entry.th32ProcessID, Narrow(entry.szExeFile)});
    }
    CloseHandle(snapshot);
    return processes;
  }

  // The process is made to call the system's exit routine itself, on a
  // thread started inside it, with the exit code it reports meanwhile.
  bool EndProcess(uint32_t id, uint32_t waitMilliseconds) override {
    if (IsNtFamily()) EnablePrivilege(SE_DEBUG_NAME);
    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                     PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                 FALSE, id);
    if (!process) return false;
    HANDLE full = nullptr;
    bool ended = false;
    if (DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &full,
                        PROCESS_ALL_ACCESS, FALSE, 0)) {
      DWORD exitCode = 0;
      auto exitProcess = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess")));
      if (GetExitCodeProcess(full, &exitCode) && exitProcess) {
        HANDLE thread = CreateRemoteThread(
            full, nullptr, 0, exitProcess,
            reinterpret_cast<void*>(static_cast<uintptr_t>(exitCode)), 0, nullptr);
        if (thread) {
          WaitForSingleObject(full, waitMilliseconds);
          CloseHandle(thread);
          ended = true;
        }
      }
      CloseHandle(full);
    }
    CloseHandle(process);
    return ended;
  }

  std::vector<TopLevelWindow> TopLevelWindows() override {
    std::vector<TopLevelWindow> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
  }

  void PostClose(WindowHandle window) override {
    HWND hwnd = reinterpret_cast<HWND>(window);
    PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }

  std::optional<uint32_t> ServiceStateOf(const std::string& computer,
                                         const std::string& service) override {
    std::wstring machine = Widen(computer);
    ServiceHandle manager(
        OpenSCManagerW(computer.empty() ? nullptr : machine.c_str(), nullptr, SC_MANAGER_CONNECT));
    if (!manager.Get()) return std::nullopt;
    ServiceHandle handle(OpenServiceW(manager.Get(), Widen(service).c_str(), SERVICE_QUERY_STATUS));
    if (!handle.Get()) return std::nullopt;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(handle.Get(), &status)) return std::nullopt;
    return status.dwCurrentState;
  }

  bool RequestRestart() override {
    if (IsNtFamily()) EnablePrivilege(SE_SHUTDOWN_NAME);
    return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION |
                                         SHTDN_REASON_MINOR_INSTALLATION |
                                         SHTDN_REASON_FLAG_PLANNED) != FALSE;
  }

  std::optional<uint32_t> RunAndWait(const std::string& commandLine) override {
    std::wstring line = Widen(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return std::nullopt;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
  }

  // Windows that do not answer within five seconds are not waited for.
  void BroadcastSettingChange(const std::string& setting) override {
    std::wstring text = Widen(setting);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
  }
};

}  // namespace

std::unique_ptr<Programs> MakePrograms() { return std::make_unique<Win32Programs>(); }

}  // namespace qm::platform::win32
