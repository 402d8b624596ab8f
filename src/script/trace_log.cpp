/*
 * Writes trace lines one at a time, converting them to UTF-16LE when wide lines are asked for.
 * Under the lock it makes folders for a path it has not seen before, then truncates or appends the
 * file.
 */
#include "script/trace_log.h"

#include "text/win_path.h"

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
      // The low byte goes first, giving little-endian units.
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
  } else {
    bytes = std::move(line);
  }
  std::lock_guard guard(lock_);
  if (path != path_) {
    path_ = path;
    reported_ = false;
    const std::string folder = ExtractFilePath(path);
    if (!folder.empty()) platform::ForceDirectories(*fs_, folder);
  }
  const bool written = started_ ? platform::AppendToFile(*fs_, path, bytes)
                                : platform::WriteWholeFile(*fs_, path, bytes);
  // This is set even when the write failed, so only the first attempt of the process truncates and
  // later lines append.
  started_ = true;
  if (!written) ReportUnwritable(path);
}

void TraceLog::ReportUnwritable(const std::string& path) {
  if (reported_) return;
  reported_ = true;
  if (unwritable_) unwritable_(path);
}

}  // namespace qm
