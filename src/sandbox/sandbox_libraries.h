// Loadable libraries on the sandbox machine.
#ifndef QUILLMARK_SANDBOX_SANDBOX_LIBRARIES_H
#define QUILLMARK_SANDBOX_SANDBOX_LIBRARIES_H

#include <string>

#include "platform/file_system.h"
#include "platform/library.h"
#include "platform/process.h"
#include "sandbox/journal.h"

namespace qm::platform::sandbox {

// Plug-ins of a package on the sandbox are ELF shared libraries; a Windows
// path names the host file through the file system's mapping. A library
// that does not load is journaled with the loader's reason.
class SandboxLibraries : public Libraries {
 public:
  SandboxLibraries(FileSystem& files, Process& self, Journal& journal)
      : files_(files), self_(self), journal_(journal) {}
  Handle Load(const std::string& path) override;
  void* Symbol(Handle library, const std::string& name) override;
  void Free(Handle library) override;

 private:
  FileSystem& files_;
  Process& self_;
  Journal& journal_;
};

}  // namespace qm::platform::sandbox

#endif
