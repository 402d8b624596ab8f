// The answers file of the sandbox machine: what the user would answer to
// the questions and dialogs of a run.
#ifndef QUILLMARK_SANDBOX_ANSWERS_H
#define QUILLMARK_SANDBOX_ANSWERS_H

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/ini_file.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// Answers by section. Questions ("MessageBox", "BrowseForFolder"): each
// entry's key is looked for in the question's texts (letter case ignored)
// and the first unused match in file order answers it, once; the key "*"
// matches every question and is never used up. Dialogs ("Dialog <name>"):
// one section per display, taken whole in file order.
class Answers {
 public:
  // No answers: every question gets its default.
  explicit Answers(const CodePage& cp) : cp_(&cp) {}
  // Keys and answers of the (UTF-8) file become 8-bit texts in `cp`.
  Answers(const IniFile& file, const CodePage& cp);

  // The code page of the answers: the machine's.
  const CodePage& Codes() const { return *cp_; }

  std::optional<std::string> Take(std::string_view section, const std::vector<std::string>& texts);
  // The entries (key, answer) of the first section of this name (letter
  // case ignored) not taken yet; taking it uses it up.
  std::optional<std::vector<std::pair<std::string, std::string>>> TakeSection(
      std::string_view section);

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string answer;
    bool used = false;
  };
  const CodePage* cp_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    bool taken = false;
  };
  std::vector<Section> sections_;
};

}  // namespace qm::platform::sandbox

#endif
