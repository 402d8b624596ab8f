/*
 * Builds each journal event as one timestamped line of quoted UTF-8 fields, optionally echoes a
 * readable form to a descriptor, and appends the line to the host file. Formatting happens before
 * the mutex is taken. The echo, the one-time reserve and the append all run under the mutex. This
 * way events of one Journal object reach both outputs in the same order.
 */
#include "sandbox/journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sandbox/host_files.h"
#include "sandbox/terminal_lines.h"
#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

// A terminal line in one piece, so that lines of threads do not mix.
void WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    // A failed or empty write drops the rest of the line; the echo is best effort.
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

Journal::Journal(std::string hostPath, const CodePage& cp, Clock& clock)
    : path_(std::move(hostPath)), cp_(cp), clock_(clock) {}

std::string Journal::Quote(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          // Other control bytes and DEL become \x followed by HexText of that byte. Bytes of 0x80
          // and above pass through, so UTF-8 sequences stay intact.
          out += "\\x" + HexText(std::string(1, c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void Journal::Record(std::string_view event, const JournalFields& fields) {
  LocalTime t = clock_.Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  JournalFields utf8;
  // Values are converted from the code page once, before both the echo and the file use them.
  for (const auto& [key, value] : fields) utf8.emplace_back(key, cp_.ToUtf8(value));
  std::string line = stamp;
  line += ' ';
  line += event;
  for (const auto& [key, value] : utf8) {
    line += ' ';
    line += key;
    line += '=';
    line += Quote(value);
  }
  line += '\n';

  std::lock_guard lock(mutex_);
  if (echoFd_ >= 0) {
    if (auto readable = TerminalLine(event, utf8)) WriteAll(echoFd_, *readable);
  }
  const std::string reserve = path_ + ".reserve";
  // Only the first event of this object tries to set the reserve aside.
  if (!reserved_) {
    reserved_ = true;
    ReserveHostSpace(reserve, kJournalReserveBytes);
  }
  // O_APPEND puts the line at the end in one piece even when another
  // process shares the journal.
  AppendWholeToHostFile(path_, line, reserve);
}

}  // namespace qm::platform::sandbox
