// Handles of the service control manager and of its services, closed when
// they go out of scope.
#ifndef QUILLMARK_WIN32_SERVICE_HANDLE_H
#define QUILLMARK_WIN32_SERVICE_HANDLE_H

#include "win32/windows_api.h"

namespace qm::platform::win32 {

class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ServiceHandle() {
    if (handle_) CloseServiceHandle(handle_);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

}  // namespace qm::platform::win32

#endif
