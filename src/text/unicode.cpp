/*
 * Converts between code points and UTF-8 or UTF-16 one character at a time, and builds whole-text
 * conversions from those steps. The UTF-8 reader rejects malformed sequences, and the UTF-8 to
 * UTF-16 conversion puts U+FFFD in their place. The UTF-16 reader rejects nothing.
 */
#include "text/unicode.h"

namespace qm {

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::optional<char32_t> NextUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  // The lead byte gives the count of continuation bytes. Bytes 0x80 to 0xC1 (continuation bytes
  // and overlong two-byte leads) and 0xF5 and up (beyond U+10FFFF) start no sequence.
  const int extra = b0 >= 0xF0 && b0 < 0xF5 ? 3 : b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
  if (extra < 0 || static_cast<size_t>(extra) > s.size() - i) return std::nullopt;
  // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes; for one extra byte, 0x3F
  // >> 1 is 0x1F.
  char32_t u = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (b & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // A value below the least one that needs this length is overlong; for example, E0 80 80 decodes
  // to 0 and is refused.
  if (u < kLeast[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  i += static_cast<size_t>(extra);
  return u;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (!NextUtf8(s, i)) return false;
  }
  return true;
}

void AppendUtf16(std::u16string& out, char32_t u) {
  if (u < 0x10000) {
    out += static_cast<char16_t>(u);
  } else {
    u -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (u >> 10));
    out += static_cast<char16_t>(0xDC00 | (u & 0x3FF));
  }
}

char32_t NextUtf16(std::u16string_view s, size_t& i) {
  char32_t u = s[i++];
  if (u >= 0xD800 && u < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000) {
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
    u = 0x10000 + ((u - 0xD800) << 10) + (s[i++] - 0xDC00);
  }
  return u;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    AppendUtf16(out, NextUtf8(utf8, i).value_or(kReplacementCharacter));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) AppendUtf8(out, NextUtf16(utf16, i));
  return out;
}

}  // namespace qm
