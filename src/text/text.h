// Text helpers over 8-bit script values. Case folding uses the code page's
// table; the default is Windows-1252, the code page packages are built for.
#ifndef QUILLMARK_TEXT_TEXT_H
#define QUILLMARK_TEXT_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace qm {

std::string UpperCase(std::string_view text, const CodePage& cp = CodePage::Windows1252());
std::string LowerCase(std::string_view text, const CodePage& cp = CodePage::Windows1252());
bool SameText(std::string_view a, std::string_view b,
              const CodePage& cp = CodePage::Windows1252());
// Position of `needle` in `text` ignoring case, or npos.
size_t FindText(std::string_view text, std::string_view needle, size_t from = 0,
                const CodePage& cp = CodePage::Windows1252());
// Every occurrence replaced; `ignoreCase` compares with the code page table.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase, const CodePage& cp = CodePage::Windows1252());
bool StartsWith(std::string_view text, std::string_view prefix);
bool StartsWithText(std::string_view text, std::string_view prefix,
                    const CodePage& cp = CodePage::Windows1252());
bool EndsWith(std::string_view text, std::string_view suffix);

// Blanks and control characters (codes up to 32) removed at both ends.
std::string Trim(std::string_view text);

// The value of a digit in `base` (up to 16, either letter case); -1 for a
// character that is no such digit.
int DigitValue(char c, int base);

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
