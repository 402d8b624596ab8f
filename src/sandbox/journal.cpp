#include "sandbox/journal.h"

#include <cstdio>

#include "sandbox/host_files.h"
#include "text/text.h"

namespace qm::platform::sandbox {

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
  std::string line = stamp;
  line += ' ';
  line += event;
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    line += Quote(cp_.ToUtf8(value));
  }
  line += '\n';

  std::lock_guard lock(mutex_);
  const std::string reserve = path_ + ".reserve";
  if (!reserved_) {
    reserved_ = true;
    ReserveHostSpace(reserve, kJournalReserveBytes);
  }
  // O_APPEND puts the line at the end in one piece even when another
  // process shares the journal.
  AppendWholeToHostFile(path_, line, reserve);
}

}  // namespace qm::platform::sandbox
