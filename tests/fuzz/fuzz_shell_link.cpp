// Feeds arbitrary bytes to the sandbox's shell link reader: it answers a
// link or nothing, and never crashes or hangs; a link it answers is written
// again and read back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sandbox/shell_link_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qm::platform::sandbox;
  const qm::CodePage& cp = qm::CodePage::Windows1252();
  auto link = DecodeShellLink(std::string_view(reinterpret_cast<const char*>(data), size), cp);
  if (link) {
    auto bytes = EncodeShellLink(link->link, LinkTargetFacts(), cp);
    if (bytes && !DecodeShellLink(*bytes, cp)) __builtin_trap();
  }
  return 0;
}
