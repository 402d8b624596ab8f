/*
 * Moves a folder tree by recursion: subfolders are handled as they are listed, each file is copied
 * and then deleted, and the source folder is removed last.
 */
#include "platform/move_folder_tree.h"

#include "text/win_path.h"

namespace qm::platform {

bool MoveFolderTree(FileSystem& fs, const std::string& from, const std::string& to) {
  const std::string source = IncludeTrailingBackslash(from);
  const std::string target = IncludeTrailingBackslash(to);
  if (!ForceDirectories(fs, target)) return false;
  bool moved = true;
  for (const DirectoryEntry& entry : fs.List(source, "*")) {
    if (entry.attributes & kAttrDirectory) {
      // The recursive call sits before `&& moved`, so an earlier failure still lets later
      // subfolders move.
      moved = MoveFolderTree(fs, source + entry.name, target + entry.name) && moved;
      continue;
    }
    if (FileExists(fs, target + entry.name)) fs.SetAttributes(target + entry.name, kAttrNormal);
    if (!fs.CopyFile(source + entry.name, target + entry.name, false)) {
      moved = false;
      continue;
    }
    fs.SetAttributes(source + entry.name, kAttrNormal);
    fs.DeleteFile(source + entry.name);
  }
  // Its result is ignored; only `moved` reports failure.
  fs.RemoveDirectory(ExcludeTrailingBackslash(source));
  return moved;
}

}  // namespace qm::platform
