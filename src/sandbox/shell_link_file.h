// The binary shell link format (".lnk" files) as Windows writes and reads
// it: the header with the link flags, the target as an item list and as
// link information, the string data, and the extra data blocks, among them
// the property store with the application model properties the taskbar and
// the Start menu read.
#ifndef QUILLMARK_SANDBOX_SHELL_LINK_FILE_H
#define QUILLMARK_SANDBOX_SHELL_LINK_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/shell_links.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// Link flags that announce a part of the file; the others are data flags
// the caller may set (ShellLink::extraFlags).
inline constexpr uint32_t kLinkStructureFlags = 0x00005AFF;

// A folder or file on the way to the target, as the target's item list
// describes it.
struct LinkPathItem {
  std::string name;       // the long name
  std::string shortName;  // its 8.3 name, or the long name again
  bool folder = true;
  uint32_t attributes = 0;
  uint64_t size = 0;
  FileTime creation = 0, access = 0, write = 0;
};

// What the file says of the target besides its path.
struct LinkTargetFacts {
  // "C:\" (the target gets an item list and local link information) or
  // "\\SERVER\SHARE\" (network link information only); empty for a target
  // that is no absolute path.
  std::string root;
  uint32_t driveType = kDriveFixed;
  std::vector<LinkPathItem> items;  // below the root, the target last
  std::string relativePath;         // from the link's folder; "" for none
};

// The bytes of a link file; nothing when a text is too long for the
// format.
std::optional<std::string> EncodeShellLink(const ShellLink& link, const LinkTargetFacts& target,
                                           const CodePage& cp);

struct DecodedShellLink {
  // The target comes from the link information, else the item list, else
  // the environment block; empty when none names it.
  ShellLink link;
  std::string relativePath;
};

// The link in a file's bytes; nothing for bytes that are no well-formed
// link file. Parts the engine does not use are skipped.
std::optional<DecodedShellLink> DecodeShellLink(std::string_view bytes, const CodePage& cp);

}  // namespace qm::platform::sandbox

#endif
