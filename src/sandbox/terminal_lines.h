// The journal's events that a person running a package in a terminal wants
// to see as they happen, one readable line each: what a message box or
// another question said and how it was answered, a runtime error or a
// refused script, a line that did nothing, and the exit code.
#ifndef QUILLMARK_SANDBOX_TERMINAL_LINES_H
#define QUILLMARK_SANDBOX_TERMINAL_LINES_H

#include <optional>
#include <string>
#include <string_view>

#include "sandbox/journal.h"

namespace qm::platform::sandbox {

// The line for an event whose field values are UTF-8, ending in a line
// feed; nothing for the events the terminal is not shown.
std::optional<std::string> TerminalLine(std::string_view event, const JournalFields& utf8Fields);

// Whether the journal's terminal lines go to standard error: as
// QUILLMARK_VERBOSE says ("1" on, "0" off), else when standard error is a
// terminal.
bool TerminalLinesWanted();

}  // namespace qm::platform::sandbox

#endif
