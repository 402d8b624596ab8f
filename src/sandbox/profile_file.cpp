/*
 * Rewrites one section of the profile file on the host and passes every other line through byte
 * for byte. EditSection reads the file under the mutex and lets the edit callback keep, replace or
 * drop each entry of the first matching section. It inserts the appended lines after that
 * section's last non-blank line, or adds the section at the end when the file has none. The joined
 * result then replaces the file.
 */
#include "sandbox/profile_file.h"

#include "sandbox/host_files.h"
#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

// The key and value of an entry line, by the profile reader's rules.
std::optional<IniEntry> EntryOf(const std::string& trimmed) {
  // Blank lines and lines starting with ';' or '#' are not entries, and neither is a line without
  // '='.
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return std::nullopt;
  const size_t eq = trimmed.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return IniEntry{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

std::optional<std::string> SectionName(const std::string& trimmed) {
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return Trim(trimmed.substr(1, trimmed.size() - 2));
}

// The file's lines with their line ends.
std::vector<std::string> RawLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Each line keeps its '\n', so joining the lines gives the text back exactly; a last line
    // without '\n' is kept as it is.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

}  // namespace

bool ProfileFile::EditSection(std::string_view section, const LineEdit& edit,
                              const std::vector<std::string>& appended) {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> bytes = ReadHostFile(path_);
  if (!bytes) return false;
  const std::vector<std::string> lines = RawLines(*bytes);
  // New lines end as the file's lines do.
  const std::string newline =
      !lines.empty() && EndsWith(lines.front(), "\r\n") ? std::string("\r\n") : std::string("\n");

  std::vector<std::string> out;
  bool inSection = false, seenSection = false;
  // Where appended lines go: after the section's last line that is not blank.
  std::optional<size_t> insertAt;
  for (const std::string& raw : lines) {
    const std::string trimmed = Trim(raw);
    if (auto name = SectionName(trimmed)) {
      // Only the first section whose name matches, ignoring ASCII case, is edited; a later
      // duplicate passes through unchanged.
      inSection = !seenSection && SameAscii(*name, section);
      seenSection = seenSection || inSection;
      out.push_back(raw);
      if (inSection) insertAt = out.size();
      continue;
    }
    if (inSection) {
      if (auto entry = EntryOf(trimmed)) {
        // The edit returns nullopt to keep the line, an empty string to drop it, or new text that
        // keeps the old line's end.
        if (auto changed = edit(*entry)) {
          if (changed->empty()) continue;
          const size_t body = raw.find_last_not_of("\r\n") + 1;
          out.push_back(*changed + raw.substr(body));
          insertAt = out.size();
          continue;
        }
      }
      // A non-blank line, comments included, moves the insertion point past itself, so blank lines
      // at the section's end stay after the appended lines.
      if (!trimmed.empty()) insertAt = out.size() + 1;
    }
    out.push_back(raw);
  }
  if (!appended.empty()) {
    std::vector<std::string> added;
    if (!insertAt) {
      // The section is missing, so the file's last line gets a line end if it lacks one, and a new
      // header goes ahead of the appended lines at the end.
      if (!out.empty() && out.back().back() != '\n') out.back() += newline;
      added.push_back("[" + std::string(section) + "]" + newline);
      insertAt = out.size();
    } else if (*insertAt == out.size() && !out.empty() && out.back().back() != '\n') {
      out.back() += newline;
    }
    for (const std::string& line : appended) added.push_back(line + newline);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(*insertAt), added.begin(), added.end());
  }

  std::string text;
  for (const std::string& line : out) text += line;
  return ReplaceHostFile(path_, text);
}

}  // namespace qm::platform::sandbox
