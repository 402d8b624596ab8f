// Windows path texts, taken apart as Windows does: the separators are '\'
// and '/', a drive is "C:", a network share "\\server\share".
#ifndef QUILLMARK_TEXT_WIN_PATH_H
#define QUILLMARK_TEXT_WIN_PATH_H

#include <string>
#include <string_view>

namespace qm {

bool IsPathSeparator(char c);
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
// "C:\", "\\server\share\" or "" for a relative path.
std::string ExtractRoot(std::string_view path);
// The parent folder of a folder path (with or without trailing backslash),
// with a trailing backslash; "" when there is none.
std::string ParentFolder(std::string_view path);
// Joins a folder and a relative name with exactly one backslash between.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace qm

#endif
