// The global assembly cache of the .NET Framework 2.0 on the sandbox
// machine, in the folders Windows keeps it in:
// WINDOWS\assembly\GAC_MSIL\NAME\VERSION_CULTURE_TOKEN\FILE, the culture
// empty for a neutral one (GAC_32 and GAC_64 for assemblies whose display
// name says they are built for x86 or AMD64).
#ifndef QUILLMARK_SANDBOX_SANDBOX_ASSEMBLY_CACHE_H
#define QUILLMARK_SANDBOX_SANDBOX_ASSEMBLY_CACHE_H

#include <optional>
#include <string>

#include "platform/assembly_cache.h"
#include "platform/file_system.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// An assembly's full name taken apart.
struct AssemblyName {
  std::string name;
  std::string version;         // "1.2.3.4"
  std::string culture;         // "" for neutral
  std::string publicKeyToken;  // 16 hexadecimal digits, lower case
  std::string architecture;    // "", "MSIL", "x86", "AMD64" ...
};

// "Name, Version=1.2.3.4, Culture=neutral, PublicKeyToken=abcdef0123456789"
// (attribute names in any letter case and order); nothing without a name,
// a version of one to four numbers or a token of 16 hexadecimal digits, or
// with a name or culture that is no folder name.
std::optional<AssemblyName> ParseAssemblyName(const std::string& displayName, const CodePage& cp);

// The folder of the cache in `windowsFolder` that holds an assembly's files.
std::string AssemblyFolder(const std::string& windowsFolder, const AssemblyName& assembly,
                           const CodePage& cp);

class SandboxAssemblyCache : public AssemblyCache {
 public:
  SandboxAssemblyCache(FileSystem& files, std::string windowsFolder, const CodePage& cp)
      : files_(files), windowsFolder_(std::move(windowsFolder)), cp_(cp) {}

  Outcome Install(const std::string& path, const std::string& displayName, bool refresh) override;
  // The assembly's files go, then its folders as they become empty; an
  // assembly that is not installed counts as removed.
  Outcome Uninstall(const std::string& displayName) override;

 private:
  FileSystem& files_;
  std::string windowsFolder_;
  const CodePage& cp_;
};

}  // namespace qm::platform::sandbox

#endif
