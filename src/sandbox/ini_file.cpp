/*
 * Parses INI text line by line into sections kept in file order. A nameless section always comes
 * first, so Sections() always starts with it and Section("") finds it. Lookups scan linearly and
 * return the first match, which leaves later duplicates reachable only through Sections().
 */
#include "sandbox/ini_file.h"

#include "text/text.h"

namespace qm::platform::sandbox {

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // A UTF-8 byte order mark at the start is dropped so that the first line parses normally.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  ini.sections_.push_back({"", {}});
  size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    // Moves past the newline. On a last line without one, pos goes beyond the size and the loop
    // ends.
    pos = end + 1;
    ++number;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      ini.sections_.push_back({Trim(std::string_view(line).substr(1, line.size() - 2)), {}});
      continue;
    }
    // A line is unreadable when it has no '=' or starts with '['. An entry is also unreadable
    // while sections_ holds only the nameless section. So "[a=b" and a "k=v" above any header both
    // land there.
    size_t eq = line.find('=');
    // Not a line of the format, or an entry of no section: what it meant is
    // unknown.
    if (eq == std::string::npos || line.front() == '[' || ini.sections_.size() == 1) {
      ini.unreadable_.push_back(number);
      continue;
    }
    ini.sections_.back().entries.push_back(
        {Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1))});
  }
  return ini;
}

const IniSection* IniFile::Section(std::string_view name) const {
  for (const auto& section : sections_) {
    if (SameAscii(section.name, name)) return &section;
  }
  return nullptr;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const IniSection* s = Section(section);
  if (!s) return std::nullopt;
  for (const auto& entry : s->entries) {
    if (SameAscii(entry.key, key)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace qm::platform::sandbox
