/*
 * Converts between UTF-16 text and the 8-bit host code page, folds 8-bit names so they can be
 * compared, and turns caller text and UTF-16 components into host paths. Windows uses its ANSI
 * code page and wide paths; elsewhere 8-bit text is Windows-1252 and paths are UTF-8 bytes.
 */
#include "host_text.h"

#include "text/code_page.h"
#include "text/unicode.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qm::archive {

#if defined(_WIN32)

std::string ToHostCodePage(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // The first call only measures. A result of 0 or less leaves the string empty, and the second
  // call fills exactly n bytes.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string FromHostCodePage(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string FoldForMatching(std::string_view name) {
  const CodePage& codePage = CodePage::ForNumber(static_cast<int>(GetACP()));
  std::string folded;
  // Folding goes byte by byte, turning '/' into '\' and uppercasing through the code page, so
  // names that differ only in separator or case fold alike.
  for (char c : name)
    folded.push_back(c == '/' ? '\\'
                              : static_cast<char>(codePage.Upper(static_cast<unsigned char>(c))));
  return folded;
}

std::filesystem::path HostPath(std::string_view text) {
  const std::u16string wide = FromHostCodePage(text);
  // wchar_t is 16 bits on Windows, so each UTF-16 unit copies across unchanged.
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

std::filesystem::path JoinComponents(const std::filesystem::path& base,
                                     const std::vector<std::u16string>& components) {
  std::filesystem::path path = base;
  // '/=' with an absolute component would replace base, so every component must be relative.
  for (const std::u16string& c : components) path /= std::wstring(c.begin(), c.end());
  return path;
}

#else

// Windows-1252 here is no default: the library's interface defines its 8-bit
// names and passwords on POSIX as Windows-1252 (host_text.h).
std::string ToHostCodePage(std::u16string_view text) {
  return CodePage::Windows1252().FromUtf16(text);
}

std::u16string FromHostCodePage(std::string_view text) {
  return CodePage::Windows1252().ToUtf16(text);
}

std::string FoldForMatching(std::string_view name) {
  const CodePage& codePage = CodePage::Windows1252();
  std::string folded;
  for (char c : name)
    folded.push_back(c == '/' ? '\\'
                              : static_cast<char>(codePage.Upper(static_cast<unsigned char>(c))));
  return folded;
}

std::filesystem::path HostPath(std::string_view text) {
  // Bytes that are not valid UTF-8, such as a lone high byte, are read as Windows-1252 and
  // re-encoded as UTF-8.
  if (IsValidUtf8(text)) return std::filesystem::path(std::string(text));
  return std::filesystem::path(CodePage::Windows1252().ToUtf8(text));
}

std::filesystem::path JoinComponents(const std::filesystem::path& base,
                                     const std::vector<std::u16string>& components) {
  std::filesystem::path path = base;
  for (const std::u16string& c : components) path /= Utf16ToUtf8(c);
  return path;
}

#endif

}  // namespace qm::archive
