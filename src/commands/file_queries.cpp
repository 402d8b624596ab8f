/*
 * Reads a file's fixed version information through the engine's file system as four 16-bit parts.
 * The commands use it to format that version, compare it with another file or a version text, and
 * test whether a path exists.
 */
#include "commands/file_queries.h"

#include "script/engine.h"
#include "script/conditions.h"

namespace qm {

FileVersion ReadFileVersion(Engine& engine, const std::string& path) {
  auto info = engine.FileSystem().VersionInfo(path);
  if (!info) return {};
  // Each 32-bit half holds two 16-bit parts, high part first; for example, a value of 0x00020005
  // gives 2 and 5.
  return {info->fileVersionMs >> 16, info->fileVersionMs & 0xFFFF, info->fileVersionLs >> 16,
          info->fileVersionLs & 0xFFFF};
}

void GetFileVersionCommand(ScriptLine& line) {
  FileVersion v = ReadFileVersion(line.engine, line.Path(1));
  line.SetResult(2, std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) +
                        "." + std::to_string(v[3]));
}

void CheckFileVersionCommand(ScriptLine& line) {
  const FileVersion version = ReadFileVersion(line.engine, line.Path(2));
  FileVersion reference{};
  if (line.Flag(3)) {
    reference = ReadFileVersion(line.engine, line.Path(4));
  } else {
    // The text's numbers compare unsigned, as the file's do.
    VersionParts parts = ReadVersion(line.Expanded(5));
    // The text's parts are converted to unsigned so both versions compare on the same footing.
    for (size_t i = 0; i < reference.size(); ++i) reference[i] = static_cast<uint32_t>(parts[i]);
  }
  line.SetResult(1, BoolText(version > reference));
}

void DoesFileExistCommand(ScriptLine& line) {
  const std::string path = line.Path(2);
  // The flag picks a file test or a folder test, so a folder path with the flag set counts as
  // missing.
  bool exists = line.Flag(3) ? platform::FileExists(line.engine.FileSystem(), path)
                             : platform::DirectoryExists(line.engine.FileSystem(), path);
  line.SetResult(1, BoolText(exists));
}

}  // namespace qm
