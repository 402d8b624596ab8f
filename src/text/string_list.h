// Ordered lists of text lines. The hashed list answers IndexOf without
// regard to letter case in constant time; the first of equal lines wins.
#ifndef QUILLMARK_TEXT_STRING_LIST_H
#define QUILLMARK_TEXT_STRING_LIST_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/code_page.h"

namespace qm {

using StringList = std::vector<std::string>;

// The lines of a text as the engine's text files and item lists are read: a
// line ends at CR LF, LF or a lone CR; a last line without line end counts,
// and a break at the very end starts no further line.
StringList TextLines(std::string_view bytes);

// Index of the first line equal to `text` ignoring case, or -1.
int IndexOfText(const StringList& list, std::string_view text, const CodePage& cp);

class HashedStringList {
 public:
  explicit HashedStringList(const CodePage& cp) : cp_(&cp) {}

  void Add(std::string line);
  void Assign(StringList lines);
  void Clear();
  // Replaces line i; the index is rebuilt lazily.
  void Set(size_t i, std::string line);

  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  const StringList& Lines() const { return lines_; }

  // Index of the first line equal to `text` ignoring case, or -1.
  int IndexOf(std::string_view text) const;

 private:
  std::string Key(std::string_view text) const;
  void Rebuild() const;

  const CodePage* cp_;
  StringList lines_;
  mutable std::unordered_map<std::string, int> index_;
  mutable bool stale_ = false;
};

}  // namespace qm

#endif
