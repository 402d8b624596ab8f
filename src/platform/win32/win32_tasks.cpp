/*
 * Implements Tasks on Win32: RunningProcesses walks a toolhelp process snapshot, and
 * ServiceStateOf opens the service control manager, then the service, then queries its status.
 * ServiceHandle wraps both handles, so every early return closes whatever was opened, the service
 * before the manager.
 */
#include "platform/win32/services.h"
#include "platform/win32/wide_text.h"
// tlhelp32.h needs the types windows.h defines first.
// clang-format off
#include "platform/win32/windows_api.h"
#include <tlhelp32.h>
// clang-format on

namespace qm::platform::win32 {
namespace {

// A service manager handle closed when it goes out of scope.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  // Only a non-null handle is closed, so a failed open can be wrapped as it is.
  ~ServiceHandle() {
    if (handle_) CloseServiceHandle(handle_);
  }
  // Copying is deleted because a copy would close the same handle twice.
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE Get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

class Win32Tasks : public Tasks {
 public:
  std::vector<std::string> RunningProcesses() override {
    std::vector<std::string> running;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A failed snapshot gives an empty list, the same as no processes.
    if (snapshot == INVALID_HANDLE_VALUE) return running;
    PROCESSENTRY32W entry{};
    // The entry's size must be set before Process32FirstW, or the walk fails at once.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
      running.push_back(Narrow(entry.szExeFile));
    }
    CloseHandle(snapshot);
    return running;
  }

  std::optional<uint32_t> ServiceStateOf(const std::string& computer,
                                         const std::string& service) override {
    std::wstring machine = Widen(computer);
    // An empty computer name passes null, which means this machine; connect access is enough to
    // open a service on it.
    ServiceHandle manager(
        OpenSCManagerW(computer.empty() ? nullptr : machine.c_str(), nullptr, SC_MANAGER_CONNECT));
    if (!manager.Get()) return std::nullopt;
    ServiceHandle handle(OpenServiceW(manager.Get(), Widen(service).c_str(), SERVICE_QUERY_STATUS));
    if (!handle.Get()) return std::nullopt;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(handle.Get(), &status)) return std::nullopt;
    // dwCurrentState uses the ServiceState numbers, e.g. 4 for a running service.
    return status.dwCurrentState;
  }
};

}  // namespace

std::unique_ptr<Tasks> MakeTasks() { return std::make_unique<Win32Tasks>(); }

}  // namespace qm::platform::win32
