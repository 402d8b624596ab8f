// COM lifetimes as scopes: an interface released, and the thread's COM
// apartment left, when the scope ends.
#ifndef QUILLMARK_WIN32_COM_PTR_H
#define QUILLMARK_WIN32_COM_PTR_H

#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <objbase.h>

namespace qm::platform::win32 {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  Interface* operator->() const { return pointer_; }
  Interface* Get() const { return pointer_; }
  Interface** Out() { return &pointer_; }
  void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  Interface* pointer_ = nullptr;
};

// COM for this thread while the scope lasts; a thread that already has
// another apartment keeps it.
class ComScope {
 public:
  ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialized_;
};

}  // namespace qm::platform::win32

#endif
