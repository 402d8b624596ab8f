#include "run/support_folder.h"

#include "platform/delete_folder_tree.h"
#include "script/engine.h"
#include "text/win_path.h"

namespace qm {

void RemoveSupportFolder(Engine& engine) {
  platform::FileSystem& fs = engine.FileSystem();
  const std::string& folder = engine.startup.SupportFolder;
  if (folder.empty() || !platform::DirectoryExists(fs, folder)) return;
  // Files still locked by a process that is ending get further chances.
  for (int round = 0; round < 3; ++round) DeleteFolderTree(fs, folder, true);
  fs.RemoveDirectory(ExcludeTrailingBackslash(folder));
}

}  // namespace qm
