// Conversion between the engine's 8-bit texts, which are in the system's
// ANSI code page on Windows, and the UTF-16 texts of the wide API calls.
#ifndef QUILLMARK_WIN32_WIDE_TEXT_H
#define QUILLMARK_WIN32_WIDE_TEXT_H

#include <string>
#include <string_view>
#include <vector>

namespace qm::platform::win32 {

std::wstring Widen(std::string_view text);
// Characters the code page cannot hold become '?'; `lossless` (when given)
// tells whether that happened. No best-fit mapping: a path whose letters were
// silently replaced by look-alikes would name a different file.
std::string Narrow(std::wstring_view text, bool* lossless = nullptr);

// A list as the system takes it in one text: each item ended by a zero
// character and the list by one more (the string's own terminator beyond
// its size is not counted on).
std::wstring WideList(const std::vector<std::string>& items);

}  // namespace qm::platform::win32

#endif
