// The start-up and run trace written to the /l= path. Each line is opened,
// appended and closed, so the log survives a crash and worker threads can
// write to it too.
#ifndef QUILLMARK_SCRIPT_TRACE_LOG_H
#define QUILLMARK_SCRIPT_TRACE_LOG_H

#include <mutex>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/process.h"
#include "text/code_page.h"

namespace qm {

class TraceLog {
 public:
  // NT-family machines get UTF-16LE lines without byte-order mark, the 9x
  // family 8-bit lines. A log that cannot be written is told to `process`
  // (the machine's record of the run).
  TraceLog(platform::FileSystem& fs, platform::Process& process, bool wideLines,
           const CodePage& cp)
      : fs_(&fs), process_(&process), wide_(wideLines), cp_(&cp) {}

  // Appends text and CR LF to the file at `path`; nothing while the path is
  // empty. The first line of the process creates or empties the file. The
  // first line at a path makes its missing folders, as the system does for
  // the installer's log it appends to the same file.
  void WriteLine(const std::string& path, std::string_view text);

 private:
  void ReportUnwritable(const std::string& path);

  platform::FileSystem* fs_;
  platform::Process* process_;
  bool wide_;
  const CodePage* cp_;
  std::mutex lock_;
  bool started_ = false;
  // The path of the last line, and whether a failure there was reported:
  // once per path, not once per line.
  std::string path_;
  bool reported_ = false;
};

}  // namespace qm

#endif
