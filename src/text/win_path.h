// Windows path texts, taken apart as Windows does: the separators are '\'
// and '/', a drive is "C:", a network share "\\server\share"; "\\?\" and
// "\\.\" in front name a drive, a share ("\\?\UNC\server\share") or a
// device.
#ifndef QUILLMARK_TEXT_WIN_PATH_H
#define QUILLMARK_TEXT_WIN_PATH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

bool IsPathSeparator(char c);

// The root a path starts with. The views point into the path parsed.
struct PathRoot {
  enum class Kind : uint8_t {
    kNone,    // relative: "a\b", "\a" (rooted on the current drive)
    kDrive,   // "C:\a", and "C:a" (relative to the drive's current folder)
    kShare,   // "\\server\share\a"; server or share may be empty in a bad path
    kDevice,  // "\\.\PIPE\a", "\\?\Volume{...}\a"
  };
  Kind kind = Kind::kNone;
  std::string_view drive;          // kDrive: "C:", the letter as written
  std::string_view server, share;  // kShare
  // The length of the root in the path, prefix included ("\\?\C:" is 6);
  // 0 for a relative path.
  size_t end = 0;
};
PathRoot ParseRoot(std::string_view path);
// "C:\a\b.txt" -> "C:\a\"; "b.txt" -> "".
std::string ExtractFilePath(std::string_view path);
// "C:\a\b.txt" -> "b.txt".
std::string ExtractFileName(std::string_view path);
// "C:\a\b.txt" -> ".txt"; no extension -> "".
std::string ExtractFileExt(std::string_view path);
// File name without its extension.
std::string ExtractBaseName(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);
// The root with one backslash after it ("C:\", "\\server\share\",
// "\\?\C:\"), or "" for a relative path.
std::string ExtractRoot(std::string_view path);
// The parent folder of a folder path (with or without trailing backslash),
// with a trailing backslash; "" when there is none.
std::string ParentFolder(std::string_view path);
// Joins a folder and a relative name with exactly one backslash between.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace qm

#endif
