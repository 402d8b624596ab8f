// Feeds arbitrary bytes to the sandbox's profile-string reader and writer as
// an INI file, with a section and a key taken from the first bytes: the
// reader answers a value or nothing and never crashes or hangs, and what the
// writer writes the reader finds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sandbox/sandbox_ini_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view section = bytes.substr(0, bytes.size() > 0 ? data[0] % 8 : 0);
  std::string_view key = bytes.substr(section.size(), bytes.size() > 1 ? data[1] % 8 : 0);
  auto value =
      qm::platform::sandbox::FindProfileValue(bytes, section, key, qm::CodePage::Windows1252());
  if (value) qm::platform::sandbox::CopyProfileValue(*value, size % 64);
  const auto& cp = qm::CodePage::Windows1252();
  auto written = qm::platform::sandbox::ProfileFileWithKey(bytes, section, key, "v", cp);
  // A key the reader would take for something else (a comment, a section,
  // a name ending earlier) is written as given, as the system writes it.
  const size_t first = key.find_first_not_of(" \t\v\f");
  const bool plainKey =
      key.find('=') == std::string_view::npos &&
      (first == std::string_view::npos || (key[first] != ';' && key[first] != '['));
  if (written && plainKey &&
      qm::platform::sandbox::FindProfileValue(*written, section, key, cp) != "v") {
    __builtin_trap();
  }
  qm::platform::sandbox::ProfileFileWithoutKey(bytes, section, key, cp);
  return 0;
}
