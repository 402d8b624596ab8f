// Feeds arbitrary bytes to the version-resource reader as the contents of a
// file: it answers a version or nothing, and never reads outside the bytes,
// crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::platform::ReadPeVersion(bytes);
  return 0;
}
