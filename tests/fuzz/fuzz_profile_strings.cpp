// Feeds arbitrary bytes to the sandbox's profile-string reader as an INI
// file, with a section and a key taken from the first bytes: it answers a
// value or nothing, and never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sandbox/sandbox_ini_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view section = bytes.substr(0, bytes.size() > 0 ? data[0] % 8 : 0);
  std::string_view key = bytes.substr(section.size(), bytes.size() > 1 ? data[1] % 8 : 0);
  auto value = qm::platform::sandbox::FindProfileValue(bytes, section, key,
                                                        qm::CodePage::Windows1252());
  if (value) qm::platform::sandbox::CopyProfileValue(*value, size % 64);
  return 0;
}
