#ifndef QUILLMARK_PLATFORM_DELETE_FOLDER_TREE_H
#define QUILLMARK_PLATFORM_DELETE_FOLDER_TREE_H

#include <string>

#include "platform/file_system.h"

namespace qm::platform {

// Clears the read-only, hidden and system attributes of every file in the
// folder and deletes it; with `recurse` every subfolder is emptied the same
// way first and removed. The folder itself stays; failures are ignored, so
// a locked file simply remains.
void DeleteFolderTree(platform::FileSystem& fs, const std::string& folder, bool recurse);

}  // namespace qm::platform

#endif
