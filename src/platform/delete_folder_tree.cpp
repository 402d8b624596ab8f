/*
 * Walks one folder's listing: deletes each file and, when recursing, empties each subfolder depth
 * first and then removes it.
 */
#include "platform/delete_folder_tree.h"

#include "text/win_path.h"

namespace qm::platform {

void DeleteFolderTree(platform::FileSystem& fs, const std::string& folder, bool recurse) {
  const std::string base = IncludeTrailingBackslash(folder);
  for (const auto& entry : fs.List(base, "*")) {
    std::string path = base + entry.name;
    if (entry.attributes & platform::kAttrDirectory) {
      if (!recurse) continue;
      DeleteFolderTree(fs, path, true);
      // Leaving only the directory bit drops the read-only, hidden and system flags before
      // removal.
      fs.SetAttributes(path, platform::kAttrDirectory);
      fs.RemoveDirectory(path);
      continue;
    }
    // Windows refuses to delete a read-only file, so its attributes are reset first.
    fs.SetAttributes(path, platform::kAttrNormal);
    fs.DeleteFile(path);
  }
}

}  // namespace qm::platform
