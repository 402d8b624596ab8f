/*
 * Text helpers over 8-bit bytes, with case folding taken byte by byte from the caller's code page,
 * plus reading and writing of hexadecimal text and integers. FindText builds on SameText.
 * ReplaceAll and ReplaceText share one replacement loop and differ only in how the next hit is
 * found. ParseInteger accumulates into an unsigned 64-bit value against an overflow bound chosen
 * by the sign, and ParseInt32 narrows its result.
 */
#include "text/text.h"

#include <limits>

namespace qm {

std::string UpperCase(std::string_view text, const CodePage& cp) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(cp.Upper(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase(std::string_view text, const CodePage& cp) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(cp.Lower(static_cast<unsigned char>(c)));
  return out;
}

bool SameText(std::string_view a, std::string_view b, const CodePage& cp) {
  // Folding maps one byte to one byte, so texts of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (cp.Upper(static_cast<unsigned char>(a[i])) != cp.Upper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool SameAscii(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

size_t FindText(std::string_view text, std::string_view needle, const CodePage& cp, size_t from) {
  // An empty needle matches at `from` itself, as long as that lies within the text or just past
  // its end.
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (SameText(text.substr(i, needle.size()), needle, cp)) return i;
  }
  return std::string_view::npos;
}

namespace {

// Every hit that `find` (text, from, position) reports replaced by `to`.
template <typename Find>
std::string ReplaceEach(std::string_view text, std::string_view from, std::string_view to,
                        Find find) {
  // An empty `from` would match at every position without advancing, so the text comes back
  // unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = find(text, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // Scanning resumes after the hit, so hits never overlap: in "aaa", replacing "aa" by "b" gives
    // "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  return ReplaceEach(text, from, to, [](std::string_view t, std::string_view f, size_t at) {
    return t.find(f, at);
  });
}

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to,
                        const CodePage& cp) {
  return ReplaceEach(text, from, to, [&cp](std::string_view t, std::string_view f, size_t at) {
    return FindText(t, f, cp, at);
  });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithText(std::string_view text, std::string_view prefix, const CodePage& cp) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix, cp);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

int DigitValue(char c, int base) {
  // A character that is no hexadecimal digit gets 99, which no base up to 16 accepts, so the check
  // below turns it into -1. Letters are refused in base 10 the same way, since 10 to 15 are not
  // below 10.
  int v = (c >= '0' && c <= '9')   ? c - '0'
          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                   : 99;
  return v < base ? v : -1;
}

// The value is masked to its low four bits, so 16 gives '0'.
char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

std::string HexText(std::string_view bytes, HexCase letters) {
  const char* digits = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::optional<uint8_t> HexByte(char high, char low) {
  const int h = DigitValue(high, 16), l = DigitValue(low, 16);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<uint8_t>(h * 16 + l);
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16, ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16, ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  // A text that is empty after the blanks, sign and prefix, such as "-" or "$", yields nothing.
  if (i >= text.size()) return std::nullopt;
  uint64_t value = 0;
  // A negative number may reach 2^63, whose negation is INT64_MIN; a positive one may reach only
  // 2^63-1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], base);
    if (d < 0) return std::nullopt;
    // This checks before multiplying whether value*base+d would pass the limit, so the unsigned
    // value never wraps.
    if (value > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      // Hexadecimal numbers may use the full unsigned range, as two's complement.
      if (base == 16 && !negative && value <= (UINT64_MAX - d) / 16) {
        value = value * 16 + static_cast<uint64_t>(d);
        continue;
      }
      return std::nullopt;
    }
    value = value * base + static_cast<uint64_t>(d);
  }
  // Negating in unsigned arithmetic lets 2^63 become INT64_MIN without signed overflow.
  if (negative) return static_cast<int64_t>(0 - value);
  return static_cast<int64_t>(value);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  auto v = ParseInteger(text);
  if (!v) return std::nullopt;
  // Hexadecimal texts of up to eight digits wrap as 32-bit two's complement.
  std::string_view t = text;
  bool hex = t.find_first_of("$xX") != std::string_view::npos;
  // A hexadecimal value up to 0xFFFFFFFF takes its 32-bit two's complement meaning, so "$FFFFFFFF"
  // gives -1. Decimal "4294967295" instead falls through to the range check and yields nothing.
  if (hex && *v >= 0 && *v <= 0xFFFFFFFFLL) return static_cast<int32_t>(static_cast<uint32_t>(*v));
  if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::string IntToText(int64_t value) { return std::to_string(value); }

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  if (separator.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) break;
    parts.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  parts.emplace_back(text.substr(pos));
  return parts;
}

std::string HexOfBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<std::string> BytesOfHex(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  // -1 means that no high digit is pending. A separator, or the end of the text, while a high
  // digit is pending means a pair was cut in half.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == ',') {
      if (high >= 0) return std::nullopt;
      continue;
    }
    const int value = digit(c);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>(high << 4 | value);
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

}  // namespace qm
