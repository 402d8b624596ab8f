// UTF-8 and UTF-16: the one codec of the engine, the sandbox, the form
// notation, the package builder and the archive library.
#ifndef QUILLMARK_TEXT_UNICODE_H
#define QUILLMARK_TEXT_UNICODE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

void AppendUtf8(std::string& out, char32_t u);
// The code point of the UTF-8 sequence at `i`, and `i` moved past it.
// Nothing for a malformed sequence (cut short, overlong, a surrogate, beyond
// U+10FFFF); `i` has then moved past its first byte only.
std::optional<char32_t> NextUtf8(std::string_view s, size_t& i);
bool IsValidUtf8(std::string_view s);

// A code point beyond U+FFFF becomes a surrogate pair.
void AppendUtf16(std::u16string& out, char32_t u);
// The code point at `i`: a surrogate pair joined, a lone surrogate as it is.
char32_t NextUtf16(std::u16string_view s, size_t& i);

// Whole texts; a malformed UTF-8 sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace qm

#endif
