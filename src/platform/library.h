#ifndef QUILLMARK_PLATFORM_LIBRARY_H
#define QUILLMARK_PLATFORM_LIBRARY_H

#include <string>

namespace qm::platform {

// Loadable libraries (plug-ins, system DLLs bound at run time).
class Libraries {
 public:
  using Handle = void*;
  virtual ~Libraries() = default;
  // A loaded library, or nullptr; the path is a Windows path.
  virtual Handle Load(const std::string& path) = 0;
  virtual void* Symbol(Handle library, const std::string& name) = 0;
  virtual void Free(Handle library) = 0;
};

}  // namespace qm::platform

#endif
