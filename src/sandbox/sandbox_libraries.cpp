#include "sandbox/sandbox_libraries.h"

#include <dlfcn.h>

#include "bootstrap/image_end.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

Libraries::Handle SandboxLibraries::Load(const std::string& path) {
  std::string windowsPath = path;
  if (path.find_first_of("\\/:") == std::string::npos) {
    // A bare name is looked for beside the program, as Windows looks first.
    windowsPath = ExtractFilePath(self_.ModulePath()) + path;
  }
  std::string host = files_.NativePath(windowsPath);
  // The system's loader maps the file's segments as its headers give them:
  // a page past the end of a cut file would kill the process when touched.
  if (!host.empty() && FileExists(files_, windowsPath) && !ImageEndOfFile(files_, windowsPath)) {
    journal_.Record("Library.NotLoaded",
                    {{"path", windowsPath},
                     {"reason", "its headers give lengths past the end of the file"}});
    return nullptr;
  }
  Handle library = host.empty() ? nullptr : ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = host.empty() ? "no such path" : ::dlerror();
    journal_.Record("Library.NotLoaded", {{"path", windowsPath}, {"reason", reason ? reason : ""}});
  }
  return library;
}

void* SandboxLibraries::Symbol(Handle library, const std::string& name) {
  return library ? ::dlsym(library, name.c_str()) : nullptr;
}

void SandboxLibraries::Free(Handle library) {
  if (library) ::dlclose(library);
}

}  // namespace qm::platform::sandbox
