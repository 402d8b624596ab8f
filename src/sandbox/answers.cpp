/*
 * Loads the answers file into two views in one pass: a flat list of entries that questions draw on
 * one at a time, and a copy of each section that a dialog takes whole. One mutex guards both, so
 * two callers cannot both take the same section or the same non-wildcard entry.
 */
#include "sandbox/answers.h"

#include "text/text.h"

namespace qm::platform::sandbox {

Answers::Answers(const IniFile& file, const CodePage& cp) : cp_(&cp) {
  for (const auto& section : file.Sections()) {
    Section whole{cp.FromUtf8(section.name), {}};
    for (const auto& entry : section.entries) {
      // The entry keeps the section name as the file spells it, while the section copy converts
      // it; Take compares it with SameAscii.
      entries_.push_back({section.name, cp.FromUtf8(entry.key), cp.FromUtf8(entry.value)});
      whole.entries.emplace_back(entries_.back().key, entries_.back().answer);
    }
    sections_.push_back(std::move(whole));
  }
}

std::optional<std::vector<std::pair<std::string, std::string>>> Answers::TakeSection(
    std::string_view section) {
  std::lock_guard lock(mutex_);
  for (Section& s : sections_) {
    if (s.taken || !SameText(s.name, section, *cp_)) continue;
    s.taken = true;
    return s.entries;
  }
  return std::nullopt;
}

std::optional<std::string> Answers::Take(std::string_view section,
                                         const std::vector<std::string>& texts) {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) {
    if (e.used || !SameAscii(e.section, section)) continue;
    bool wildcard = e.key == "*";
    bool matches = wildcard;
    for (const auto& text : texts) {
      // A question matches when any of its texts contains the key; an empty key matches no
      // question.
      if (!matches && !e.key.empty() && FindText(text, e.key, *cp_) != std::string::npos) {
        matches = true;
      }
    }
    if (!matches) continue;
    // A "*" entry is never marked used, so one placed before a specific entry in the same section
    // shadows that entry.
    if (!wildcard) e.used = true;
    return e.answer;
  }
  return std::nullopt;
}

}  // namespace qm::platform::sandbox
