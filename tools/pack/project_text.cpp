/*
 * Reads project files into data lines and converts their escaped fields to code page text and
 * back. ReadProjectLines drops a UTF-8 byte order mark, the "\r" of CRLF endings, and blank and
 * "#" lines, but keeps each line's 0-based number so that ProjectLine::Fail can name it.
 * SplitFields copies every escape pair whole, so an escaped separator never splits a field.
 * DecodeField then resolves the escapes through Unescape, trims unescaped blanks and converts to
 * the code page. EncodeField is the writing direction.
 */
#include "project_text.h"

#include <fstream>

#include "pack_error.h"

namespace qm::pack {
namespace {

constexpr char kEscape = '^';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character of a field after escapes, remembering whether it was escaped,
// since only unescaped blanks are trimmed.
struct FieldChar {
  std::string text;
  bool escaped;
};

// Each resolved character becomes one entry, so "^n" expands to the whole marker as a single unit;
// for example "a^nb" gives "a", "$NEWLINE$", "b". Errors go through line.Fail, which throws.
std::vector<FieldChar> Unescape(std::string_view field, const ProjectLine& line) {
  std::vector<FieldChar> chars;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != kEscape) {
      chars.push_back({std::string(1, field[i]), false});
      continue;
    }
    // A lone "^" as the last byte makes ++i reach the size; Fail throws, so field[i] is never read
    // past the end.
    if (++i == field.size())
      line.Fail("\"^\" at the end of a field escapes nothing (write \"^^\")");
    const char c = field[i];
    if (c == 'n') {
      chars.push_back({"$NEWLINE$", true});
    } else if (c == 'e') {
      // Nothing: lets a one-entry-per-line file hold an empty entry.
      chars.push_back({"", true});
    } else if (c == 's') {
      chars.push_back({" ", true});
    } else if (!IsAlphanumeric(c)) {
      // Any character that is not a letter or digit stands for itself after "^": "^|" gives "|"
      // and "^^" gives "^". Letters and digits other than n, e and s are refused.
      chars.push_back({std::string(1, c), true});
    } else {
      line.Fail(std::string("unknown escape \"^") + c + "\"");
    }
  }
  return chars;
}

}  // namespace

void ProjectLine::Fail(std::string_view message) const {
  throw PackError(file + ":" + std::to_string(number + 1) + ": " + std::string(message));
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Opening at the end (ate) lets tellg give the file size for the buffer before seeking back to
  // read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw PackError("cannot read " + path.string());
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw PackError("cannot read " + path.string());
  return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed final flush show up in the stream state.
  out.close();
  if (!out) throw PackError("cannot write " + path.string());
}

std::vector<ProjectLine> ReadProjectLines(const std::filesystem::path& path,
                                          const std::string& displayName, bool optional) {
  std::error_code error;
  // The error_code form of exists does not throw; only an optional file may be absent, otherwise
  // ReadFileBytes throws.
  if (optional && !std::filesystem::exists(path, error)) return {};
  std::string bytes = ReadFileBytes(path);
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<ProjectLine> lines;
  size_t number = 0;
  // number counts every physical line, including skipped ones. A last line without "\n" is still
  // read, and a trailing "\n" adds no empty line because pos then equals the size.
  for (size_t pos = 0; pos < text.size(); ++number) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    size_t first = 0;
    while (first < raw.size() && IsBlank(raw[first])) ++first;
    // A line is a comment only when "#" is its first non-blank character, so a leading "^#" keeps
    // the line as data.
    if (first == raw.size() || raw[first] == '#') continue;
    lines.push_back({displayName, number, std::string(raw)});
  }
  return lines;
}

std::vector<std::string> SplitFields(std::string_view text, char separator, size_t maxFields) {
  // Starts with one empty field, so an empty text gives one empty field and n separators give n+1
  // fields.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Once maxFields fields exist, further separators stay in the last one: "a|b|c" with a maximum
    // of 2 gives "a" and "b|c".
    if (text[i] == separator && fields.size() < maxFields) {
      fields.emplace_back();
      continue;
    }
    fields.back() += text[i];
    // The escape and the character after it are copied together, so "^|" never splits. A trailing
    // lone "^" is kept for Unescape to refuse.
    if (text[i] == kEscape && i + 1 < text.size()) fields.back() += text[++i];
  }
  return fields;
}

std::string DecodeField(std::string_view field, const ProjectLine& line, const CodePage& cp) {
  std::vector<FieldChar> chars = Unescape(field, line);
  size_t begin = 0, end = chars.size();
  auto trimmable = [&](size_t i) {
    // Escaped entries are never trimmed, so " ^sx " keeps its escaped blank and decodes to " x".
    return !chars[i].escaped && !chars[i].text.empty() && IsBlank(chars[i].text[0]);
  };
  while (begin < end && trimmable(begin)) ++begin;
  while (end > begin && trimmable(end - 1)) --end;
  std::string utf8;
  for (size_t i = begin; i < end; ++i) utf8 += chars[i].text;
  bool lossless = true;
  // Characters the code page lacks become "?" and clear lossless; the error message quotes the
  // UTF-8 text.
  std::string text = cp.FromUtf8(utf8, '?', &lossless);
  if (!lossless) {
    line.Fail("\"" + utf8 + "\" has characters that code page " + std::to_string(cp.Number()) +
              " cannot hold");
  }
  return text;
}

std::string EncodeField(std::string_view text, const CodePage& cp, std::string_view specials,
                        bool lineStart) {
  const std::string utf8 = cp.ToUtf8(text);
  // An empty text at the start of a line becomes "^e"; elsewhere an empty field stays empty.
  if (utf8.empty() && lineStart) return "^e";
  std::string field;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // edge is true for the first and last byte, and for both at once in a one-byte text.
    const bool edge = i == 0 || i + 1 == utf8.size();
    if (c == kEscape || specials.find(c) != std::string_view::npos) {
      field += kEscape;
      field += c;
    } else if (c == ' ' && edge) {
      field += "^s";
    } else if (IsBlank(c) && edge) {
      field += kEscape;
      field += c;
    } else if (i == 0 && lineStart && (c == '#' || c == '/' || c == '{' || c == '[')) {
      field += kEscape;
      field += c;
    } else {
      field += c;
    }
  }
  return field;
}

}  // namespace qm::pack
