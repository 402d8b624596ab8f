// A small INI reader for the sandbox's readable files (machine.ini, the
// answers file). Sections and entries keep their file order and duplicates,
// since the answers file relies on both.
#ifndef QUILLMARK_SANDBOX_INI_FILE_H
#define QUILLMARK_SANDBOX_INI_FILE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform::sandbox {

struct IniEntry {
  std::string key;
  std::string value;
};

struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};

class IniFile {
 public:
  // Lines "[Section]", "key = value" (blanks around both trimmed), comments
  // starting with ';' or '#'. Entries before any section are not taken
  // (they count among the unreadable lines).
  static IniFile Parse(std::string_view text);

  // The first section of that name (ASCII letter case ignored), or nullptr.
  const IniSection* Section(std::string_view name) const;
  // The first entry of the key in the first section of that name.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  const std::vector<IniSection>& Sections() const { return sections_; }
  // The numbers of the lines (1 for the first) that are neither blank, a
  // comment, a section nor an entry, and of entries before any section.
  const std::vector<int>& UnreadableLines() const { return unreadable_; }

 private:
  std::vector<IniSection> sections_;
  std::vector<int> unreadable_;
};

}  // namespace qm::platform::sandbox

#endif
