/*
 * Converts between the engine's 8-bit texts and UTF-16 by asking the system first for the size it
 * needs and then converting into a buffer of exactly that size. WideList builds on Widen to pack
 * several texts into one zero-separated text.
 */
#include "win32/wide_text.h"

#include <climits>

#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

// The system calls take an int length, so a longer view is cut to INT_MAX characters rather than
// wrapping to a negative count.
int ClampedLength(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  int length = ClampedLength(text.size());
  int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  // A failed size query gives an empty text, the same as empty input.
  if (needed <= 0) return {};
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string Narrow(std::wstring_view text, bool* lossless) {
  if (lossless) *lossless = true;
  if (text.empty()) return {};
  int length = ClampedLength(text.size());
  // A UTF-8 system code page takes neither the flag nor the default-char
  // report, and it holds every character anyway.
  bool utf8 = GetACP() == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  int needed =
      WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    // A failed size query also counts as lossy, so a caller cannot take the empty result for a
    // faithful one.
    if (lossless) *lossless = false;
    return {};
  }
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, flags, text.data(), length, narrow.data(), needed, nullptr,
                      usedDefaultOut);
  // usedDefault stays FALSE on a UTF-8 code page, since no pointer to it is passed there.
  if (lossless && usedDefault) *lossless = false;
  return narrow;
}

std::wstring WideList(const std::vector<std::string>& items) {
  std::wstring list;
  for (const std::string& item : items) {
    list += Widen(item);
    list += L'\0';
  }
  list += L'\0';
  return list;
}

}  // namespace qm::platform::win32
