/*
 * Splits text into lines and keeps a case-blind lookup over a line list. HashedStringList maps
 * each line's upper-cased form, folded by its code page, to the index of that line. Add updates
 * the map directly, while Assign and Set only mark it stale, and the next IndexOf then rebuilds it
 * in full.
 */
#include "text/string_list.h"

#include "text/text.h"

namespace qm {

StringList TextLines(std::string_view bytes) {
  StringList lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

int IndexOfText(const StringList& list, std::string_view text, const CodePage& cp) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (SameText(list[i], text, cp)) return static_cast<int>(i);
  }
  return -1;
}

std::string HashedStringList::Key(std::string_view text) const { return UpperCase(text, *cp_); }

void HashedStringList::Add(std::string line) {
  // While the index is current, try_emplace keeps an earlier equal line's index, so the first of
  // the duplicates wins. While it is stale, the new line waits for Rebuild.
  if (!stale_) index_.try_emplace(Key(line), static_cast<int>(lines_.size()));
  lines_.push_back(std::move(line));
}

void HashedStringList::Assign(StringList lines) {
  lines_ = std::move(lines);
  stale_ = true;
}

void HashedStringList::Clear() {
  lines_.clear();
  index_.clear();
  stale_ = false;
}

void HashedStringList::Set(size_t i, std::string line) {
  lines_[i] = std::move(line);
  stale_ = true;
}

void HashedStringList::Rebuild() const {
  index_.clear();
  index_.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) index_.try_emplace(Key(lines_[i]), static_cast<int>(i));
  stale_ = false;
}

int HashedStringList::IndexOf(std::string_view text) const {
  if (stale_) Rebuild();
  auto found = index_.find(Key(text));
  return found == index_.end() ? -1 : found->second;
}

}  // namespace qm
