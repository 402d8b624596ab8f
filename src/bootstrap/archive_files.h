// The engine's two entry points into the archive library tul.lib.
#ifndef QUILLMARK_BOOTSTRAP_ARCHIVE_FILES_H
#define QUILLMARK_BOOTSTRAP_ARCHIVE_FILES_H

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/library.h"
#include "text/string_list.h"
#include "tul_api.h"

namespace qm {

// The archive library's four exports as the engine calls them.
struct ArchiveLibrary {
  decltype(&OpenListArchive) openList = nullptr;
  decltype(&CloseListArchive) closeList = nullptr;
  decltype(&ExtractArchive) extract = nullptr;
  decltype(&GetLastArchiveError) lastError = nullptr;
};

enum class ArchiveLibraryStatus { kLoaded, kMissing, kDamaged };

struct LoadedArchiveLibrary {
  ArchiveLibraryStatus status = ArchiveLibraryStatus::kMissing;
  ArchiveLibrary functions;
  std::string path;    // the library's Windows path
  std::string reason;  // why it did not load
  bool noted = false;  // the machine's loader has noted the failure itself
};

// Binds tul.lib beside the executable (`exeFolder`, with its trailing
// backslash). On Windows it is the program's import, which the system
// loaded with it. Elsewhere it is loaded now, from that folder only: a
// missing file is kMissing; a file whose own headers give lengths past its
// end (a truncated library, which the system's loader would map beyond the
// file's end and die on), one the loader refuses, or one without the four
// exports is kDamaged and not loaded.
LoadedArchiveLibrary LoadArchiveLibrary(platform::FileSystem& fs, platform::Libraries& libraries,
                                        const std::string& exeFolder);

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
bool ListArchiveEntries(const ArchiveLibrary& library, platform::FileSystem& fs,
                        const std::string& archive,
                        const std::string& password, StringList& names, std::string& errorText);

// Extracts the named entries (all entries without a list) below the
// destination. keepFolders keeps the entries' folder names; overwrite
// replaces existing files without asking. On failure the error text is "#"
// and the library's error code, or the listing's reason.
// A destination the machine does not let the library change fails as a
// write failure of the library.
bool ExtractArchiveFiles(const ArchiveLibrary& library, platform::FileSystem& fs,
                         const std::string& archive,
                         const std::string& password, const std::string& destination,
                         bool keepFolders, bool overwrite, std::string& errorText,
                         const StringList* names = nullptr,
                         const ArchiveCallbacks* callbacks = nullptr);

}  // namespace qm

#endif
