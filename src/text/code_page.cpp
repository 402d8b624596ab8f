/*
 * Turns single-byte text of code pages 1250, 1251 and 1252 into UTF-8 or UTF-16 and back, and
 * converts between UTF-8 and UTF-16 directly. ForNumber hands out one immutable CodePage per page.
 * Its constructor fills unicode_ from byte to code point, reverse_ from code point to byte, and
 * upper_/lower_ by pairing bytes with the byte of their upper-case partner. Conversions into a
 * page decode one code point at a time and look it up through FromUnicode.
 */
#include "text/code_page.h"

namespace qm {
namespace {

// Bytes 0x80..0xFF of each code page; 0xFFFD marks an unassigned byte, which
// Windows maps to the same-numbered control character.
constexpr std::array<char32_t, 128> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0,
    0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1,
    0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC,
    0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2,
    0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED,
    0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8,
    0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

constexpr std::array<char32_t, 128> kWindows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160,
    0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
    0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
    0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
    0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
    0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

constexpr std::array<char32_t, 128> kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
    0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432,
    0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
    0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Simple upper-case mapping for the scripts these code pages hold (Latin,
// Latin Extended-A, Cyrillic). Letters without a single upper-case partner
// (sharp s, final forms) stay as they are, as the system's table keeps them.
char32_t UnicodeUpper(char32_t u) {
  // ASCII letters: 'a' (0x61) becomes 'A' (0x41).
  if (u >= 'a' && u <= 'z') return u - 32;
  // Latin-1 small letters lie 32 above their capitals; 0xF7 is excluded, so it maps to itself, and
  // 0xFF's partner lies elsewhere.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return u - 32;
  if (u == 0xFF) return 0x178;
  if (u >= 0x100 && u <= 0x17F) {
    // Latin Extended-A pairs alternate; the odd block 0x139..0x148 and
    // 0x179..0x17E pair the other way round.
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) return (u % 2 == 0) ? u - 1 : u;
    if (u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return u;
    // Elsewhere in the block the odd code point is the small letter: 0x101 becomes 0x100.
    return (u % 2 == 1) ? u - 1 : u;
  }
  // Cyrillic: 0x430..0x44F move down 32 to 0x410..0x42F, and 0x450..0x45F move down 80 to
  // 0x400..0x40F.
  if (u >= 0x430 && u <= 0x44F) return u - 32;
  if (u >= 0x450 && u <= 0x45F) return u - 80;
  if (u == 0x491) return 0x490;
  return u;
}

}  // namespace

CodePage::CodePage(int number, const std::array<char32_t, 128>& high) : number_(number) {
  for (int i = 0; i < 128; ++i) unicode_[i] = static_cast<char32_t>(i);
  for (int i = 0; i < 128; ++i) unicode_[128 + i] = high[i];
  // Walking down from 255 makes the lowest byte win when two bytes decode to the same code point,
  // since each later assignment overwrites.
  for (int i = 255; i >= 0; --i) reverse_[unicode_[i]] = static_cast<unsigned char>(i);
  for (int i = 0; i < 256; ++i) {
    upper_[i] = lower_[i] = static_cast<unsigned char>(i);
  }
  for (int i = 0; i < 256; ++i) {
    char32_t up = UnicodeUpper(unicode_[i]);
    if (up == unicode_[i]) continue;
    // The partner must itself be encodable in this page; when it is, the two bytes point at each
    // other through upper_ and lower_, otherwise the byte keeps its identity mapping.
    auto found = reverse_.find(up);
    if (found == reverse_.end()) continue;
    upper_[i] = found->second;
    lower_[found->second] = static_cast<unsigned char>(i);
  }
}

// Any number other than 1250 or 1251, zero and negatives included, gets the 1252 tables.
const CodePage& CodePage::ForNumber(int number) {
  // Immutable tables built once on first use; they hold no run state.
  static const CodePage k1252(1252, kWindows1252);
  static const CodePage k1250(1250, kWindows1250);
  static const CodePage k1251(1251, kWindows1251);
  switch (number) {
    case 1250: return k1250;
    case 1251: return k1251;
    default: return k1252;
  }
}

// Bytes below 128 decode to themselves in every page, so they skip the map lookup; nullopt means
// this page has no byte for `u`.
std::optional<unsigned char> CodePage::FromUnicode(char32_t u) const {
  if (u < 128) return static_cast<unsigned char>(u);
  auto found = reverse_.find(u);
  if (found == reverse_.end()) return std::nullopt;
  return found->second;
}

namespace {

// One to four bytes by the size of `u`; e.g. U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) is
// 0xC3 and 0x80|(0xE9&0x3F) is 0xA9.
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

// Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
// 0xD800|0x3D = 0xD83D and 0xDC00|0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t u) {
  if (u < 0x10000) {
    out += static_cast<char16_t>(u);
  } else {
    u -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (u >> 10));
    out += static_cast<char16_t>(0xDC00 | (u & 0x3FF));
  }
}

// Decodes one code point; malformed bytes decode as U+FFFD one at a time.
char32_t NextUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  // The lead byte fixes how many continuation bytes follow; a stray continuation byte (0x80..0xBF)
  // or a byte from 0xF8 up gets -1.
  int extra = (c >= 0xF0 && c < 0xF8) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  // A bad lead or a sequence cut off by the end yields U+FFFD having consumed only the lead, so
  // each trailing byte then decodes as U+FFFD too.
  if (extra < 0 || i + extra > s.size()) return 0xFFFD;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra bytes;
  // e.g. C3 A9 gives 0x03, then (0x03<<6)|0x29 = 0xE9.
  char32_t u = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    unsigned char n = static_cast<unsigned char>(s[i + k]);
    // `i` has not been advanced past this byte, so it is read again as the next lead.
    if ((n & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (n & 0x3F);
  }
  i += extra;
  return u;
}

char32_t NextUtf16(std::u16string_view s, size_t& i) {
  char32_t u = s[i++];
  // Only a high surrogate directly followed by a low one combines, e.g. D83D DE00 into 0x1F600;
  // any other unit, lone surrogates included, is returned as it stands.
  if (u >= 0xD800 && u < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000) {
    u = 0x10000 + ((u - 0xD800) << 10) + (s[i++] - 0xDC00);
  }
  return u;
}

}  // namespace

std::string CodePage::ToUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, unicode_[c]);
  return out;
}

std::u16string CodePage::ToUtf16(std::string_view text) const {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf16(out, unicode_[c]);
  return out;
}

// Each code point the page cannot encode becomes `replacement`; `lossless`, when not null, tells
// whether none occurred. The output holds one byte per decoded code point.
std::string CodePage::FromUtf8(std::string_view utf8, char replacement, bool* lossless) const {
  std::string out;
  out.reserve(utf8.size());
  bool exact = true;
  for (size_t i = 0; i < utf8.size();) {
    auto b = FromUnicode(NextUtf8(utf8, i));
    if (!b) exact = false;
    out += b ? static_cast<char>(*b) : replacement;
  }
  if (lossless) *lossless = exact;
  return out;
}

std::string CodePage::FromUtf16(std::u16string_view utf16, char replacement,
                                bool* lossless) const {
  std::string out;
  out.reserve(utf16.size());
  bool exact = true;
  for (size_t i = 0; i < utf16.size();) {
    auto b = FromUnicode(NextUtf16(utf16, i));
    if (!b) exact = false;
    out += b ? static_cast<char>(*b) : replacement;
  }
  if (lossless) *lossless = exact;
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  // Malformed UTF-8 arrives as U+FFFD, one per bad byte, and is written as that unit.
  for (size_t i = 0; i < utf8.size();) AppendUtf16(out, NextUtf8(utf8, i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) AppendUtf8(out, NextUtf16(utf16, i));
  return out;
}

}  // namespace qm
