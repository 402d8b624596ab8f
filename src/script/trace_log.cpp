#include "script/trace_log.h"

namespace qm {

void TraceLog::WriteLine(const std::string& path, std::string_view text) {
  if (path.empty()) return;
  std::string line(text);
  line += "\r\n";
  std::string bytes;
  if (wide_) {
    std::u16string units = cp_->ToUtf16(line);
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
  } else {
    bytes = std::move(line);
  }
  std::lock_guard guard(lock_);
  if (!started_) {
    started_ = true;
    platform::WriteWholeFile(*fs_, path, bytes);
    return;
  }
  platform::AppendToFile(*fs_, path, bytes);
}

}  // namespace qm
