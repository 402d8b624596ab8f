/*
 * Splits an entry name on both '/' and '\', and drops empty and "." components. The whole name is
 * refused if any remaining component is unsafe or if none remains.
 */
#include "path_safety.h"

#include <array>

namespace qm::archive {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Only ASCII letters fold, and every device name compared is ASCII.
char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool OnlyDotsAndSpaces(std::u16string_view component) {
  return component.find_first_not_of(u". ") == std::u16string_view::npos;
}

bool AcceptableComponent(std::u16string_view component) {
  if (OnlyDotsAndSpaces(component)) return false;  // "..", and what Windows trims to it
  for (char16_t c : component) {
    // ':' rules out both drive names like "C:" and stream names like "a:b".
    if (c < 0x20 || c == u':') return false;
  }
  return !IsDeviceName(component);
}

}  // namespace

bool IsDeviceName(std::u16string_view component) {
  // Windows opens the device whatever follows the first dot, and ignores
  // trailing spaces before it.
  std::u16string_view base = component.substr(0, component.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  // "nul .txt" is cut at the dot and trimmed to "nul", which matches NUL.
  static constexpr std::array<std::u16string_view, 7> kPlain = {
      u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$", u"CLOCK$"};
  for (std::u16string_view device : kPlain) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  // A port name needs exactly one character after COM or LPT, so "com1.log" matches and "COM10"
  // does not.
  if (base.size() == 4 && (EqualsIgnoringCase(base.substr(0, 3), u"COM") ||
                           EqualsIgnoringCase(base.substr(0, 3), u"LPT"))) {
    const char16_t n = base[3];
    // Digits, and the superscript digits Windows also maps to ports.
    return (n >= u'0' && n <= u'9') || n == u'\u00B9' || n == u'\u00B2' || n == u'\u00B3';
  }
  return false;
}

std::optional<std::vector<std::u16string>> SafeComponents(std::u16string_view name) {
  if (name.empty() || IsSeparator(name.front())) return std::nullopt;
  std::vector<std::u16string> components;
  size_t start = 0;
  // Running up to start == size makes the loop look at the piece after a trailing separator, which
  // is empty and dropped: "a//b/./c/" gives a, b and c.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::u16string_view component = name.substr(start, end - start);
    if (!component.empty() && component != u".") {
      if (!AcceptableComponent(component)) return std::nullopt;
      components.emplace_back(component);
    }
    start = end + 1;
  }
  // A name like "./" leaves no component, so it is refused.
  if (components.empty()) return std::nullopt;
  return components;
}

}  // namespace qm::archive
