#ifndef QUILLMARK_PLATFORM_MOVE_FOLDER_TREE_H
#define QUILLMARK_PLATFORM_MOVE_FOLDER_TREE_H

#include <string>

#include "platform/file_system.h"

namespace qm::platform {

// Moves a folder with everything in it to `to` (made when missing, merged
// with what it holds): each file is copied over its target (whose
// attributes are cleared first) and then deleted, so that the move also
// works between drives; the emptied folders are removed. True when every
// file arrived; a file that could not be copied stays where it was.
bool MoveFolderTree(FileSystem& fs, const std::string& from, const std::string& to);

}  // namespace qm::platform

#endif
