// The engine's two entry points into the archive library tul.lib.
#ifndef QUILLMARK_BOOTSTRAP_ARCHIVE_FILES_H
#define QUILLMARK_BOOTSTRAP_ARCHIVE_FILES_H

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "text/string_list.h"

namespace qm {

// Optional callbacks of an extraction; a missing one gets the default.
struct ArchiveCallbacks {
  // Copies a password into the text and answers true, or answers false.
  std::function<bool(std::string&)> password;
  // Entry name, bytes done, bytes total; false cancels.
  std::function<bool(const std::string&, uint64_t, uint64_t)> fileProgress;
  std::function<bool(int32_t, int32_t)> archiveProgress;
  // Asked when a target file exists: one of the library's decision answers.
  std::function<int32_t()> decision;
};

// Lists the entry names. On failure the error text names the reason.
bool ListArchiveEntries(platform::FileSystem& fs, const std::string& archive,
                        const std::string& password, StringList& names, std::string& errorText);

// Extracts the named entries (all entries without a list) below the
// destination. keepFolders keeps the entries' folder names; overwrite
// replaces existing files without asking. On failure the error text is "#"
// and the library's error code, or the listing's reason.
bool ExtractArchiveFiles(platform::FileSystem& fs, const std::string& archive,
                         const std::string& password, const std::string& destination,
                         bool keepFolders, bool overwrite, std::string& errorText,
                         const StringList* names = nullptr,
                         const ArchiveCallbacks* callbacks = nullptr);

}  // namespace qm

#endif
