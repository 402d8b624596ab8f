// 8-bit code pages: the character set of a package's texts. Script values are
// bytes in this code page; conversion to Unicode happens only at the edges
// (platform calls, archive names).
#ifndef QUILLMARK_TEXT_CODE_PAGE_H
#define QUILLMARK_TEXT_CODE_PAGE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/unicode.h"

namespace qm {

class CodePage {
 public:
  // The code page with this Windows number; Windows-1252 for numbers this
  // build has no table for, since that is what packages default to.
  static const CodePage& ForNumber(int number);
  static const CodePage& Windows1252() { return ForNumber(1252); }

  int Number() const { return number_; }

  unsigned char Upper(unsigned char c) const { return upper_[c]; }
  unsigned char Lower(unsigned char c) const { return lower_[c]; }
  char32_t ToUnicode(unsigned char c) const { return unicode_[c]; }
  // The byte for a code point, or nothing when the code page lacks it.
  std::optional<unsigned char> FromUnicode(char32_t u) const;

  std::string ToUtf8(std::string_view text) const;
  std::u16string ToUtf16(std::string_view text) const;
  // Characters the code page cannot hold become `replacement`; `lossless`
  // (when given) tells whether that happened.
  std::string FromUtf8(std::string_view utf8, char replacement = '?',
                       bool* lossless = nullptr) const;
  std::string FromUtf16(std::u16string_view utf16, char replacement = '?',
                        bool* lossless = nullptr) const;

 private:
  CodePage(int number, const std::array<char32_t, 128>& high);

  int number_;
  std::array<char32_t, 256> unicode_{};
  std::array<unsigned char, 256> upper_{};
  std::array<unsigned char, 256> lower_{};
  std::unordered_map<char32_t, unsigned char> reverse_;
};

}  // namespace qm

#endif
