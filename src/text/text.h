// Text helpers over 8-bit script values. Case folding uses the table of the
// code page the caller names: the engine's (Engine::Codes()) for script
// values, the machine's for what a machine keeps. There is no default, so
// that two parts that compare the same texts cannot fold them differently.
#ifndef QUILLMARK_TEXT_TEXT_H
#define QUILLMARK_TEXT_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace qm {

std::string UpperCase(std::string_view text, const CodePage& cp);
std::string LowerCase(std::string_view text, const CodePage& cp);
bool SameText(std::string_view a, std::string_view b, const CodePage& cp);
// Letter case of A to Z ignored, every other byte compared exactly: for the
// engine's own ASCII words (TRUE, switch and key names), which fold alike in
// every code page, in units that hold none; and for UTF-8 texts (the
// sandbox's INI files), whose multi-byte characters no code page folds.
bool SameAscii(std::string_view a, std::string_view b);
// Position of `needle` in `text` at or after `from`, ignoring case, or npos.
size_t FindText(std::string_view text, std::string_view needle, const CodePage& cp,
                size_t from = 0);
// Every occurrence of `from` replaced: ReplaceAll compares bytes exactly,
// ReplaceText ignores case.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to,
                        const CodePage& cp);
bool StartsWith(std::string_view text, std::string_view prefix);
bool StartsWithText(std::string_view text, std::string_view prefix, const CodePage& cp);
bool EndsWith(std::string_view text, std::string_view suffix);

// Blanks and control characters (codes up to 32) removed at both ends.
std::string Trim(std::string_view text);

// The value of a digit in `base` (up to 16, either letter case); -1 for a
// character that is no such digit.
int DigitValue(char c, int base);

// Hexadecimal text: the digit of a value 0 to 15 (upper case); bytes as two
// digits each, high digit first; and the byte of two digits (either case),
// nothing when either is no digit.
char HexDigit(unsigned value);
enum class HexCase { kUpper, kLower };
std::string HexText(std::string_view bytes, HexCase letters = HexCase::kUpper);
std::optional<uint8_t> HexByte(char high, char low);

// Integer reading as the engine's numbers are written: optional blanks
// before, an optional sign, decimal digits, or a hexadecimal number with the
// prefix "$", "0x" or "0X"; nothing else may follow. Nothing on failure or
// overflow.
std::optional<int64_t> ParseInteger(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);
std::string IntToText(int64_t value);

// Bytes as hexadecimal text, two upper-case digits each; and back, where
// blanks and commas may stand between the pairs. Nothing for an odd digit
// count or a character that is neither.
std::string HexOfBytes(std::string_view bytes);
std::optional<std::string> BytesOfHex(std::string_view text);

// Splits at every occurrence of the separator (empty parts kept).
std::vector<std::string> Split(std::string_view text, std::string_view separator);

}  // namespace qm

#endif
