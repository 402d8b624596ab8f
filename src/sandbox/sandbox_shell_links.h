// Shell links on the sandbox machine: real ".lnk" files in the shell link
// format, with the target as the shell's item list and as link
// information, so that the shell of Windows (or Wine) opens them too.
#ifndef QUILLMARK_SANDBOX_SANDBOX_SHELL_LINKS_H
#define QUILLMARK_SANDBOX_SANDBOX_SHELL_LINKS_H

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/shell_links.h"
#include "sandbox/shell_link_file.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxShellLinks : public ShellLinks {
 public:
  SandboxShellLinks(FileSystem& files, const CodePage& cp) : files_(files), cp_(cp) {}

  // The target's folders and file are described as the machine has them
  // (a missing one as a file, and the folders above it as folders).
  Outcome Save(const std::string& path, const ShellLink& link) override;
  // A target the file names only by its path relative to the link is taken
  // from the link's folder.
  std::optional<ShellLink> Load(const std::string& path) override;

 private:
  LinkTargetFacts TargetFacts(const std::string& linkPath, const std::string& target);

  FileSystem& files_;
  const CodePage& cp_;
};

// The path of `target` relative to `folder` (".\a.exe", "..\b\a.exe"), or
// "" when they lie on different roots.
std::string RelativeLinkPath(const std::string& folder, const std::string& target,
                             const CodePage& cp);

}  // namespace qm::platform::sandbox

#endif
