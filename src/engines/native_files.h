// The native engine's changes to files and folders, each with its undo entry
// logged before it is made: folders made with their missing parents, files
// installed over what is there (kept for the undo), files in use replaced
// when the computer restarts, and files removed or moved aside.
#ifndef QUILLMARK_ENGINES_NATIVE_FILES_H
#define QUILLMARK_ENGINES_NATIVE_FILES_H

#include <cstdint>
#include <optional>
#include <string>

#include "engines/native_context.h"
#include "text/string_list.h"

namespace qm {

// The folders of a path that do not exist yet, deepest first.
StringList MissingFolders(platform::FileSystem& files, const std::string& folder);

// Makes a folder with its missing parents: one "Create Folder" entry lists
// the folders made (none when the folder exists); a failure counts as done
// when the folder exists afterwards.
ChangeResult MakeFolder(NativeContext& context, const std::string& folder);

// How an installed file is logged for its undo.
enum class FileUndo {
  kLog,   // a new file is deleted again, a replaced one gets its old content back
  kNone,  // permanent, shared, or left alone by the operation's rules
};

enum class InstallResult {
  kCopied,
  kCopiedAtRestart,  // in use: it replaces the target when the computer restarts
  kSkipped,          // the overwrite rules kept the existing file
  kFailed,           // failed, and the error processor said to go on
  kAborted,
};

struct FileInstall {
  std::string source;
  std::string target;
  FileUndo undo = FileUndo::kLog;
  // The overwrite rules decide about an existing target (else it is
  // replaced without asking).
  bool askOverwrite = true;
  // The bytes copied are added to the progress as they go.
  bool countBytes = true;
  // Whether the target exists, when the caller has just looked; else it is
  // looked up.
  std::optional<bool> targetExists;
};

// Installs one file: the overwrite rules, a missing folder made (logged),
// the undo entry, the copy (a file in use is replaced at restart), a failure
// given to the error processor.
InstallResult InstallFile(NativeContext& context, const FileInstall& install);

// Deletes a file for an undo: a missing file counts as deleted, a file in
// use is moved aside and deleted when the computer restarts.
platform::Outcome RemoveFile(NativeContext& context, const std::string& path);

// Puts back the content a "Restore File" entry kept: the copy in `backup`
// replaces `target` (at restart when the target is in use), and a
// replacement still waiting for the restart is called off.
platform::Outcome RestoreFile(NativeContext& context, const StringList& data);

// The folder of the undo logs, where placeholders and kept files go.
std::string EngineDataFolder(const NativeContext& context);

}  // namespace qm

#endif
