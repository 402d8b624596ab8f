// The commands that ask about files: their versions and whether they exist.
#ifndef QUILLMARK_COMMANDS_FILE_QUERIES_H
#define QUILLMARK_COMMANDS_FILE_QUERIES_H

#include <array>
#include <cstdint>
#include <string>

#include "script/script_line.h"

namespace qm {

class Engine;

// A file's version from its fixed version information: major, minor,
// build, revision; 0.0.0.0 for a missing file or one without version
// information.
using FileVersion = std::array<uint32_t, 4>;
FileVersion ReadFileVersion(Engine& engine, const std::string& path);

// 1 file, 2 result variable: "major.minor.build.revision".
void GetFileVersionCommand(ScriptLine& line);
// 1 result variable, 2 file, 3 flag: compare with the file of 4, else with
// the version text of 5. "TRUE" when the file is newer.
void CheckFileVersionCommand(ScriptLine& line);
// 1 result variable, 2 path, 3 flag: a file, else a folder.
void DoesFileExistCommand(ScriptLine& line);

}  // namespace qm

#endif
