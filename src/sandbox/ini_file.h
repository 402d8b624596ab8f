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
  // starting with ';' or '#'. Entries before any section belong to "".
  static IniFile Parse(std::string_view text);

  // The first section of that name (ASCII letter case ignored), or nullptr.
  const IniSection* Section(std::string_view name) const;
  // The first entry of the key in the first section of that name.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  const std::vector<IniSection>& Sections() const { return sections_; }

 private:
  std::vector<IniSection> sections_;
};

}  // namespace qm::platform::sandbox

#endif
