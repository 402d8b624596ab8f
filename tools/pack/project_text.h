// The text conventions shared by every project file: UTF-8 lines, "#"
// comment lines, fields split at a separator, and "^" escapes.
//
// Escapes: "^n" is the engine's line-break marker "$NEWLINE$", "^s" a
// blank that is not trimmed away, "^e" nothing (an empty entry on a line of
// its own), and "^" before any other character that
// is not a letter or digit is that character itself ("^^", "^|", "^=",
// "^#", "^ "). Unescaped blanks at both ends of a field are dropped.
#ifndef QUILLMARK_TOOLS_PACK_PROJECT_TEXT_H
#define QUILLMARK_TOOLS_PACK_PROJECT_TEXT_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace qm::pack {

// One line of a project file that carries data (not blank, not a comment).
struct ProjectLine {
  std::string file;   // as it appears in messages
  size_t number = 0;  // 0-based line number in the file
  std::string text;   // still escaped, UTF-8

  // "file:line: message" with the line counted from 1, as editors show it.
  [[noreturn]] void Fail(std::string_view message) const;
};

// The data lines of a file; a missing file gives no lines when `optional`.
std::vector<ProjectLine> ReadProjectLines(const std::filesystem::path& path,
                                          const std::string& displayName, bool optional);

// Splits at every separator that is not escaped; at most `maxFields` fields
// (the last takes the rest of the line). Escapes stay in the fields.
std::vector<std::string> SplitFields(std::string_view text, char separator,
                                     size_t maxFields = std::string_view::npos);

// Escapes resolved, outer blanks trimmed, converted from UTF-8 to the code
// page. Fails on an unknown escape or a character the code page lacks.
std::string DecodeField(std::string_view field, const ProjectLine& line, const CodePage& cp);

// The inverse for writing project files: converts from the code page to
// UTF-8 and escapes what would otherwise be read differently. `specials`
// are the separators of the position the field is written to; `lineStart`
// protects a "#" (and "//", "{", "[") that would begin the line, and writes
// an empty text as "^e" there.
std::string EncodeField(std::string_view text, const CodePage& cp, std::string_view specials,
                        bool lineStart = false);

// Reads a whole file as bytes.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qm::pack

#endif
