// The machine's journal: what the sandbox was asked to do but cannot do for
// real (restart, run a program, show a dialog), one event per line, so a
// test or a setup author can grep for it afterwards.
#ifndef QUILLMARK_SANDBOX_JOURNAL_H
#define QUILLMARK_SANDBOX_JOURNAL_H

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

using JournalFields = std::vector<std::pair<std::string, std::string>>;

class Journal {
 public:
  // `hostPath` is the journal file; field values are 8-bit texts in `cp`.
  Journal(std::string hostPath, const CodePage& cp, Clock& clock);

  // Appends "YYYY-MM-DD HH:MM:SS.mmm Event key="value" ..." and closes the
  // file again, so every line is on disk when the call returns. A line the
  // disk has no room for is never left torn: the file is cut back, the
  // journal's reserve (journal.log.reserve, 64 KiB set aside at the first
  // event) is given up and the line written again, so the events that tell
  // why a run failed on a full disk are still written.
  void Record(std::string_view event, const JournalFields& fields = {});

  // Also writes the readable line of each event that has one
  // (terminal_lines.h) to this file descriptor; -1 stops it.
  void EchoTo(int fd) { echoFd_ = fd; }

  const std::string& Path() const { return path_; }
  // The code page of the texts it is given.
  const CodePage& Cp() const { return cp_; }

  // One field value as the journal writes it: UTF-8 in double quotes, with
  // '"', '\' and control characters escaped so that an event stays one line.
  static std::string Quote(std::string_view utf8);

 private:
  std::string path_;
  const CodePage& cp_;
  Clock& clock_;
  int echoFd_ = -1;
  std::mutex mutex_;
  bool reserved_ = false;  // the reserve was looked for in this process
};

// The room the journal sets aside for its last events on a full disk.
inline constexpr long kJournalReserveBytes = 64 * 1024;

}  // namespace qm::platform::sandbox

#endif
