// Shell links (".lnk" files): the shortcuts a setup creates, with the
// properties the taskbar and the Start menu read from them. Both machines
// write real link files; the win32 machine reads the sandbox's.
#ifndef QUILLMARK_PLATFORM_SHELL_LINKS_H
#define QUILLMARK_PLATFORM_SHELL_LINKS_H

#include <cstdint>
#include <optional>
#include <string>

#include "platform/outcome.h"

namespace qm::platform {

// Show commands with the values Windows uses.
enum ShowCommand : int {
  kShowNormal = 1,
  kShowMaximized = 3,
  kShowMinimizedNoActive = 7,
};

// The link's data flag that starts its target as administrator.
inline constexpr uint32_t kLinkRunAsUser = 0x2000;

struct ShellLink {
  std::string target;
  std::string arguments;
  std::string workingFolder;
  std::string description;
  std::string iconFile;
  int iconIndex = 0;
  int showCommand = kShowNormal;
  // Extra data flags set on top of the ones the link needs (kLinkRunAsUser).
  uint32_t extraFlags = 0;
  // Properties of the link's property store (Windows 7 and later); a
  // property that is not given is not written.
  std::optional<std::string> appUserModelId;
  std::optional<bool> preventPinning;
  std::optional<bool> excludeFromShowInNewInstall;
  std::optional<uint32_t> startPinOption;
};

class ShellLinks {
 public:
  virtual ~ShellLinks() = default;
  // Writes the link file, replacing one that is there.
  virtual Outcome Save(const std::string& path, const ShellLink& link) = 0;
  // The link a file holds; nothing when it is no link file.
  virtual std::optional<ShellLink> Load(const std::string& path) = 0;
};

}  // namespace qm::platform

#endif
