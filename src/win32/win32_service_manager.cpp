// The service control manager of this computer: every call opens the
// manager and the service with only the rights it needs, so that asking
// after a service works without an administrator's token.
#include <string>
#include <vector>

#include "win32/service_handle.h"
#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

// An empty text is passed as none: an empty account would name no account
// rather than the local system's.
const wchar_t* OrNone(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

class Win32ServiceManager : public ServiceManager {
 public:
  // A service the manager refuses to open for any other reason than that
  // it is missing is there.
  bool Exists(const std::string& name) override {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return false;
    const std::wstring wideName = Widen(name);
    ServiceHandle service(OpenServiceW(manager.Get(), wideName.c_str(), SERVICE_QUERY_STATUS));
    return service || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
  }

  Outcome Create(const ServiceDefinition& definition) override {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return Made(FALSE);
    // Named, so that nothing is freed between the call and its last error.
    const std::wstring name = Widen(definition.name);
    const std::wstring displayName = Widen(definition.displayName);
    const std::wstring binaryPath = Widen(definition.binaryPath);
    const std::wstring dependencies = WideList(definition.dependencies);
    const std::wstring account = Widen(definition.account);
    const std::wstring password = Widen(definition.password);
    ServiceHandle service(CreateServiceW(
        manager.Get(), name.c_str(), displayName.c_str(), SERVICE_ALL_ACCESS, definition.type,
        definition.start, definition.errorControl, binaryPath.c_str(), nullptr, nullptr,
        definition.dependencies.empty() ? nullptr : dependencies.c_str(), OrNone(account),
        OrNone(password)));
    return Made(service.Get() != nullptr);
  }

  Outcome Delete(const std::string& name) override {
    return OnService(name, DELETE, [](SC_HANDLE service) { return DeleteService(service); });
  }

  Outcome Start(const std::string& name, const std::vector<std::string>& arguments) override {
    std::vector<std::wstring> wide;
    for (const std::string& argument : arguments) wide.push_back(Widen(argument));
    std::vector<const wchar_t*> vector;
    for (const std::wstring& argument : wide) vector.push_back(argument.c_str());
    return OnService(name, SERVICE_START, [&vector](SC_HANDLE service) {
      return StartServiceW(service, static_cast<DWORD>(vector.size()),
                           vector.empty() ? nullptr : vector.data());
    });
  }

  Outcome Stop(const std::string& name) override {
    return OnService(name, SERVICE_STOP, [](SC_HANDLE service) {
      SERVICE_STATUS status{};
      return ControlService(service, SERVICE_CONTROL_STOP, &status);
    });
  }

  std::optional<uint32_t> State(const std::string& name) override {
    std::optional<uint32_t> state;
    OnService(name, SERVICE_QUERY_STATUS, [&state](SC_HANDLE service) {
      SERVICE_STATUS status{};
      if (!QueryServiceStatus(service, &status)) return FALSE;
      state = status.dwCurrentState;
      return TRUE;
    });
    return state;
  }

 private:
  // Opens the service with `access` and makes the call of the "fails with
  // the last error" kind on it.
  template <typename Call>
  static Outcome OnService(const std::string& name, DWORD access, Call call) {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return Made(FALSE);
    const std::wstring wideName = Widen(name);
    ServiceHandle service(OpenServiceW(manager.Get(), wideName.c_str(), access));
    if (!service) return Made(FALSE);
    return Made(call(service.Get()));
  }
};

}  // namespace

std::unique_ptr<ServiceManager> MakeServiceManager() {
  return std::make_unique<Win32ServiceManager>();
}

}  // namespace qm::platform::win32
