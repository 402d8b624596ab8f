// The start-up and run trace written to the /l= path. Each line is opened,
// appended and closed, so the log survives a crash and worker threads can
// write to it too.
#ifndef QUILLMARK_SCRIPT_TRACE_LOG_H
#define QUILLMARK_SCRIPT_TRACE_LOG_H

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/code_page.h"

namespace qm {

class TraceLog {
 public:
  // Told the path of a log that cannot be written, once per path.
  using UnwritableReport = std::function<void(const std::string& path)>;

  // NT-family machines get UTF-16LE lines without byte-order mark, the 9x
  // family 8-bit lines.
  TraceLog(platform::FileSystem& fs, bool wideLines, const CodePage& cp,
           UnwritableReport unwritable = {})
      : fs_(&fs), wide_(wideLines), cp_(&cp), unwritable_(std::move(unwritable)) {}

  // Appends text and CR LF to the file at `path`; nothing while the path is
  // empty. The first line of the process creates or empties the file. The
  // first line at a path makes its missing folders, as the system does for
  // the installer's log it appends to the same file.
  void WriteLine(const std::string& path, std::string_view text);

 private:
  void ReportUnwritable(const std::string& path);

  platform::FileSystem* fs_;
  bool wide_;
  const CodePage* cp_;
  UnwritableReport unwritable_;
  std::mutex lock_;
  bool started_ = false;
  // The path of the last line, and whether a failure there was reported:
  // once per path, not once per line.
  std::string path_;
  bool reported_ = false;
};

}  // namespace qm

#endif
