// Windows attributes and creation times the host file system cannot hold,
// kept in a small text file per folder (kAttributeFileName). Only files
// whose attributes or creation time were set have a line; read-only of a
// file lives in the host's write bit instead.
#ifndef QUILLMARK_SANDBOX_ATTRIBUTE_STORE_H
#define QUILLMARK_SANDBOX_ATTRIBUTE_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace qm::platform::sandbox {

struct StoredAttributes {
  std::optional<uint32_t> attributes;
  std::optional<FileTime> creation;
};

class AttributeStore {
 public:
  // What is kept for a host path (a file or folder), if anything.
  StoredAttributes Get(const std::string& hostPath);
  // Everything kept for the entries of one host folder, by host name (a
  // listing reads it once instead of once per entry).
  std::map<std::string, StoredAttributes> Folder(const std::string& hostFolder);
  // Sets the given parts and leaves the others; `keptBits` of attributes
  // already kept stay as they are whatever the update says.
  void Set(const std::string& hostPath, const StoredAttributes& update, uint32_t keptBits = 0);
  void Remove(const std::string& hostPath);
  // Carries the line of `from` over to `to` (a rename or move).
  void Move(const std::string& from, const std::string& to);

 private:
  std::mutex mutex_;
};

}  // namespace qm::platform::sandbox

#endif
