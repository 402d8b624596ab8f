// Writing and reading the selections file (its layout: selections_parser.h)
// against the run's component table and variables.
#ifndef QUILLMARK_COMMANDS_SELECTIONS_FILE_H
#define QUILLMARK_COMMANDS_SELECTIONS_FILE_H

#include <string>

#include "commands/selections_parser.h"

namespace qm {

class Engine;

// Creates or replaces the file with the whole state. `dataFolderLine` is
// empty, or the short form of the data folder when the installer cache
// writes. Throws ScriptError when the file cannot be written.
void WriteSelectionsFile(Engine& engine, const std::string& path,
                         const std::string& dataFolderLine);

// Writes the current persisted variables and marker pairs into an existing
// file, keeping its component sections and folder lines; a missing file
// stays missing. False when the file could not be rewritten.
bool RewriteSelectionVariables(Engine& engine, const std::string& path);

enum class SelectionsReadMode {
  // Into a table that is still empty (a maintenance run): the saved lists
  // are appended to the run's own.
  kReplace,
  // "Load Feature Selections": the saved states go to the components this
  // run defines, and the deleted, hidden and locked lists are replaced.
  kMerge,
};

// Reads the file; the folder variables and persisted variables are set and
// the 64-bit mode follows the file when it names one. Saved sizes are
// discarded in merge mode, and in replace mode when asked. Throws
// ScriptError when an existing file cannot be read; a missing file changes
// nothing (false).
bool ReadSelectionsFile(Engine& engine, const std::string& path, SelectionsReadMode mode,
                        bool discardSizes = false);

}  // namespace qm

#endif
