/*
 * Reads and edits INI file bytes the way the system's profile-string functions do. Each free
 * function first finds the encoding from a byte-order mark and turns the bytes into a working text
 * (UTF-8, or the raw 8-bit text). It then scans trimmed lines, edits the working text by offset
 * and encodes it again with the same mark. LocateProfileKey is shared by the reader, the key
 * writer and the key deleter, so all three pick the same line. SandboxIniFiles places bare file
 * names in the Windows folder and reads whole files through the FileSystem; its three changes hold
 * mutex_ across read, edit and write, while reads take no lock.
 */
#include "sandbox/sandbox_ini_files.h"

#include <algorithm>

#include "sandbox/file_bytes.h"
#include "text/byte_order.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The result is a view into the caller's buffer, so a ProfileSpot built from it is only usable
// while that text is unchanged; ProfileFileWithKey copies keyName out before it replaces anything.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

enum class Encoding { kAnsi, kUtf16Le, kUtf16Be, kUtf8 };

// Only a byte-order mark chooses the encoding; a file that is just FF FE is UTF-16 LE with an
// empty text.
Encoding EncodingOf(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Encoding::kUtf16Le;
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return Encoding::kUtf16Be;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return Encoding::kUtf8;
  return Encoding::kAnsi;
}

// The file's text without loss: 8-bit text in the machine's code page for
// a file without byte-order mark, else UTF-8.
std::string WorkingText(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le:
      // substr(2) drops the mark here, and EncodedText writes it back, so the file keeps its mark
      // when rewritten.
      return Utf16ToUtf8(Utf16FromBytes(bytes.substr(2), ByteOrder::kLittleEndian));
    case Encoding::kUtf16Be:
      return Utf16ToUtf8(Utf16FromBytes(bytes.substr(2), ByteOrder::kBigEndian));
    case Encoding::kUtf8:
      return std::string(bytes.substr(3));
    case Encoding::kAnsi:
      break;
  }
  return std::string(bytes);
}

// The bytes of a working text in the file's encoding.
std::string EncodedText(const std::string& text, Encoding encoding) {
  // 8-bit text was never converted, so its working text is already the file's bytes.
  if (encoding == Encoding::kAnsi) return text;
  if (encoding == Encoding::kUtf8) return "\xEF\xBB\xBF" + text;
  const bool bigEndian = encoding == Encoding::kUtf16Be;
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : Utf8ToUtf16(text)) {
    // Each UTF-16 unit becomes two bytes: 'A' (0x0041) is written 41 00 in little-endian order and
    // 00 41 in big-endian order.
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Where the reader finds a section and a key in a file's working text.
struct ProfileSpot {
  // The end of the section's last line that is not blank.
  std::optional<size_t> sectionEnd;
  // The key's line (without its line end), its name as written and its
  // value, both trimmed.
  std::optional<size_t> keyLine;
  // Offset of the CR or LF that ends the key's line, or the text's size when the line ends the
  // file.
  size_t keyLineEnd = 0;
  std::string_view keyName;
  std::string_view value;
};

// With `utf8`, names in the text are converted to `cp` before SameText, because `wanted` is in
// `cp`. Lines are split at each CR or LF, so a CR LF pair yields an empty line in between, which
// is skipped.
ProfileSpot LocateProfileKey(std::string_view text, std::string_view section, std::string_view key,
                             bool utf8, const CodePage& cp) {
  const std::string_view wantedSection = TrimBlanks(section);
  const std::string_view wantedKey = TrimBlanks(key);
  auto same = [&](std::string_view name, std::string_view wanted) {
    return utf8 ? SameText(cp.FromUtf8(name), wanted, cp) : SameText(name, wanted, cp);
  };
  ProfileSpot spot;
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    const size_t lineStart = pos;
    // end + 1 steps over one break character; the LF of a CR LF then starts an empty line that the
    // next pass skips.
    pos = end + 1;
    if (line.empty()) continue;
    // A '[' line without a ']' after its first character is not a section; it falls through and
    // can even be a key, e.g. "[a=b" is key "[a".
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        // Only the first section of a name is searched.
        if (inSection) return spot;
        inSection = same(TrimBlanks(line.substr(1, close - 1)), wantedSection);
        // Starting sectionEnd at the header's end lets a section with no keys take a new key right
        // after its header.
        if (inSection) spot.sectionEnd = end;
        continue;
      }
    }
    if (!inSection) continue;
    // Set before the comment and '=' checks, so comments and other non-blank lines also move the
    // insertion point past them.
    spot.sectionEnd = end;
    if (line.front() == ';') continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The first matching key wins; later duplicates in the section are never seen.
    if (same(TrimBlanks(line.substr(0, equals)), wantedKey)) {
      spot.keyLine = lineStart;
      spot.keyLineEnd = end;
      spot.keyName = TrimBlanks(line.substr(0, equals));
      spot.value = TrimBlanks(line.substr(equals + 1));
      return spot;
    }
  }
  return spot;
}

// The length of the line break at `pos` (CR LF, LF or CR); 0 at the end.
size_t LineBreakAt(std::string_view text, size_t pos) {
  // Expects `pos` to be a CR or LF found by find_first_of; anything there other than CR LF counts
  // as one character.
  if (pos >= text.size()) return 0;
  return text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view fileBytes, std::string_view section,
                                            std::string_view key, const CodePage& cp) {
  const Encoding encoding = EncodingOf(fileBytes);
  const std::string text = WorkingText(fileBytes, encoding);
  const ProfileSpot spot = LocateProfileKey(text, section, key, encoding != Encoding::kAnsi, cp);
  if (!spot.keyLine) return std::nullopt;
  return encoding == Encoding::kAnsi ? std::string(spot.value) : cp.FromUtf8(spot.value);
}

std::optional<std::string> ProfileFileWithKey(std::string_view fileBytes, std::string_view section,
                                              std::string_view key, std::string_view value,
                                              const CodePage& cp) {
  // A break inside a name or value would split the written line, and the reader could not find it
  // again.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return std::nullopt;
  const Encoding encoding = EncodingOf(fileBytes);
  std::string text = WorkingText(fileBytes, encoding);
  const bool utf8 = encoding != Encoding::kAnsi;
  // Converts `cp` text into the file's working text, the reverse of the conversion the reader
  // applies.
  auto own = [&](std::string_view ansi) { return utf8 ? cp.ToUtf8(ansi) : std::string(ansi); };
  const ProfileSpot spot = LocateProfileKey(text, section, key, utf8, cp);
  if (spot.keyLine) {
    // The whole untrimmed line is replaced, so indentation and blanks around '=' go: "  Name = x"
    // becomes "Name=y".
    const std::string line = std::string(spot.keyName) + "=" + own(value);
    text.replace(*spot.keyLine, spot.keyLineEnd - *spot.keyLine, line);
  } else if (spot.sectionEnd) {
    // sectionEnd sits before the last line's break, e.g. "[S]\r\na=1\r\n" has sectionEnd 8, and
    // inserting "\r\nb=2" there gives "[S]\r\na=1\r\nb=2\r\n".
    text.insert(*spot.sectionEnd, "\r\n" + own(key) + "=" + own(value));
  } else {
    // Makes sure the new header starts its own line when the file's last line has no break.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
    text += "[" + own(section) + "]\r\n" + own(key) + "=" + own(value) + "\r\n";
  }
  return EncodedText(text, encoding);
}

std::optional<std::string> ProfileFileWithoutKey(std::string_view fileBytes,
                                                 std::string_view section, std::string_view key,
                                                 const CodePage& cp) {
  const Encoding encoding = EncodingOf(fileBytes);
  std::string text = WorkingText(fileBytes, encoding);
  const ProfileSpot spot = LocateProfileKey(text, section, key, encoding != Encoding::kAnsi, cp);
  if (!spot.keyLine) return std::nullopt;
  const size_t lineBreak = LineBreakAt(text, spot.keyLineEnd);
  // A key on the file's last line without a break removes only the line, since LineBreakAt returns
  // 0 there.
  text.erase(*spot.keyLine, spot.keyLineEnd - *spot.keyLine + lineBreak);
  return EncodedText(text, encoding);
}

namespace {

// A section line's name: "[name]" up to its last ']', trimmed; nothing for
// any other line.
std::optional<std::string_view> SectionNameOf(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1));
}

}  // namespace

std::vector<ProfileSection> ProfileSections(std::string_view fileBytes, const CodePage& cp) {
  const Encoding encoding = EncodingOf(fileBytes);
  const std::string text = WorkingText(fileBytes, encoding);
  auto own = [&](std::string_view utf8) {
    return encoding == Encoding::kAnsi ? std::string(utf8) : cp.FromUtf8(utf8);
  };
  std::vector<ProfileSection> sections;
  ProfileSection* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view line = TrimBlanks(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (auto name = SectionNameOf(line)) {
      const std::string wanted = own(*name);
      current = nullptr;
      // All earlier sections are compared, case-insensitively in `cp`, to find a duplicate name.
      for (ProfileSection& known : sections) {
        if (SameText(known.name, wanted, cp)) current = &known;
      }
      // A later section of the same name is never searched: its keys count
      // for nothing.
      if (!current) {
        sections.push_back({wanted, {}});
        current = &sections.back();
      } else {
        // A repeated section gets no entry, and clearing `current` makes its key lines skipped
        // until the next header.
        current = nullptr;
      }
      continue;
    }
    if (!current || line.front() == ';') continue;
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      // Duplicate key names within one section are each listed, as written.
      current->keys.push_back(own(TrimBlanks(line.substr(0, equals))));
    }
  }
  return sections;
}

std::optional<std::string> ProfileFileWithoutSection(std::string_view fileBytes,
                                                     std::string_view section,
                                                     const CodePage& cp) {
  const Encoding encoding = EncodingOf(fileBytes);
  std::string text = WorkingText(fileBytes, encoding);
  const bool utf8 = encoding != Encoding::kAnsi;
  std::optional<size_t> start;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view line = TrimBlanks(std::string_view(text).substr(pos, end - pos));
    const size_t lineStart = pos;
    // Unlike the other scans, a CR LF is stepped over whole, so lineStart of the next header is
    // exact; at the text's end LineBreakAt gives 0 and the loop ends.
    pos = end + LineBreakAt(text, end);
    auto name = SectionNameOf(line);
    if (!name) continue;
    // The first header after the match ends the range, even one of the same name, and the comments
    // and blank lines before it go too.
    if (start) {
      text.erase(*start, lineStart - *start);
      return EncodedText(text, encoding);
    }
    const std::string found = utf8 ? cp.FromUtf8(*name) : std::string(*name);
    if (SameText(found, TrimBlanks(section), cp)) start = lineStart;
  }
  if (!start) return std::nullopt;
  // The matched section runs to the end of the file.
  text.erase(*start);
  return EncodedText(text, encoding);
}

// E.g. "\"abc\"" with bufferSize 10 gives abc; with 4, copy is "abc" (3 of 4 characters), so the
// cut already took the quote and nothing more goes; with 3, "ab".
std::string CopyProfileValue(std::string_view value, size_t bufferSize) {
  if (bufferSize == 0) return {};
  bool quoted = value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front();
  if (quoted) value.remove_prefix(1);
  std::string copy(value.substr(0, bufferSize - 1));
  // The closing quote goes only when the whole value fitted.
  if (quoted && copy.size() == value.size()) copy.pop_back();
  return copy;
}

// A file named without a folder is the Windows folder's, for the reader
// and the writer alike.
std::string SandboxIniFiles::PathOf(const std::string& file) const {
  // A name with a root, such as a drive, is not bare even without a separator.
  const bool bare = file.find_first_of("\\/") == std::string::npos &&
                    ParseRoot(file).kind == PathRoot::Kind::kNone;
  return bare ? JoinPath(windowsFolder_, file) : file;
}

std::string SandboxIniFiles::ReadString(const std::string& file, const std::string& section,
                                        const std::string& key, const std::string& defaultValue,
                                        size_t bufferSize) {
  std::optional<std::string> value;
  if (auto bytes = ReadWholeFile(files_, PathOf(file))) {
    value = FindProfileValue(*bytes, section, key, cp_);
  }
  // The default also passes through CopyProfileValue, so it is cut and unquoted like a found
  // value.
  return CopyProfileValue(value ? *value : defaultValue, bufferSize);
}

Outcome SandboxIniFiles::WriteString(const std::string& file, const std::string& section,
                                     const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  const std::string path = PathOf(file);
  std::optional<std::string> bytes = ReadWholeFile(files_, path);
  if (!bytes) {
    // A file that exists but cannot be read is refused rather than overwritten; a missing file
    // starts empty.
    if (files_.Stat(path)) return Outcome(kErrorAccessDenied);
    bytes.emplace();
  }
  auto changed = ProfileFileWithKey(*bytes, section, key, value, cp_);
  // ProfileFileWithKey fails only for text holding a line break.
  if (!changed) return Outcome(kErrorInvalidParameter);
  return WriteFileBytes(files_, path, *changed);
}

Outcome SandboxIniFiles::DeleteKey(const std::string& file, const std::string& section,
                                   const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::string path = PathOf(file);
  std::optional<std::string> bytes = ReadWholeFile(files_, path);
  // Deleting from a missing file succeeds with nothing to do.
  if (!bytes) return files_.Stat(path) ? Outcome(kErrorAccessDenied) : Outcome();
  auto changed = ProfileFileWithoutKey(*bytes, section, key, cp_);
  // No such key leaves the file unwritten and still succeeds.
  return changed ? WriteFileBytes(files_, path, *changed) : Outcome();
}

std::vector<std::string> SandboxIniFiles::SectionNames(const std::string& file) {
  std::vector<std::string> names;
  if (auto bytes = ReadWholeFile(files_, PathOf(file))) {
    for (ProfileSection& section : ProfileSections(*bytes, cp_)) {
      names.push_back(std::move(section.name));
    }
  }
  return names;
}

std::vector<std::string> SandboxIniFiles::KeyNames(const std::string& file,
                                                   const std::string& section) {
  if (auto bytes = ReadWholeFile(files_, PathOf(file))) {
    for (ProfileSection& found : ProfileSections(*bytes, cp_)) {
      // ProfileSections lists a name once, so the first match holds all keys the reader would
      // search.
      if (SameText(found.name, Trim(section), cp_)) return std::move(found.keys);
    }
  }
  return {};
}

Outcome SandboxIniFiles::DeleteSection(const std::string& file, const std::string& section) {
  std::lock_guard lock(mutex_);
  const std::string path = PathOf(file);
  std::optional<std::string> bytes = ReadWholeFile(files_, path);
  if (!bytes) return files_.Stat(path) ? Outcome(kErrorAccessDenied) : Outcome();
  auto changed = ProfileFileWithoutSection(*bytes, section, cp_);
  // A missing section leaves the file unwritten and still succeeds.
  return changed ? WriteFileBytes(files_, path, *changed) : Outcome();
}

}  // namespace qm::platform::sandbox
