// The global assembly cache of the .NET Framework: assemblies installed for
// every program of the machine.
#ifndef QUILLMARK_PLATFORM_ASSEMBLY_CACHE_H
#define QUILLMARK_PLATFORM_ASSEMBLY_CACHE_H

#include <string>

#include "platform/outcome.h"

namespace qm::platform {

class AssemblyCache {
 public:
  virtual ~AssemblyCache() = default;
  // Installs the assembly file; `displayName` is its full name
  // ("Name, Version=1.0.0.0, Culture=neutral, PublicKeyToken=..."), which
  // the package gives. `refresh` replaces an installed assembly of the same
  // name and version.
  virtual Outcome Install(const std::string& path, const std::string& displayName,
                          bool refresh) = 0;
  virtual Outcome Uninstall(const std::string& displayName) = 0;
};

}  // namespace qm::platform

#endif
