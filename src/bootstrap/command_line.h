#ifndef QUILLMARK_BOOTSTRAP_COMMAND_LINE_H
#define QUILLMARK_BOOTSTRAP_COMMAND_LINE_H

#include <string>
#include <string_view>

#include "script/startup_state.h"
#include "text/string_list.h"

namespace qm {

// The raw command line without the program name: a quoted program path,
// its closing quote and the one character after it are dropped; otherwise
// everything up to the first blank; a command line of the program alone
// leaves nothing.
std::string CommandLineRest(std::string_view rawCommandLine);

// Fills the command-line part of the start-up state from the arguments
// (program name excluded, quotes removed): silent and update switches, the
// /g= /m= /l= /p= paths (first argument that contains the switch, lower
// case, without the switch's three characters) and the NAME=VALUE pairs.
// Names and paths fold case with `cp`, the engine's code page.
void ParseCommandLine(const StringList& arguments, std::string_view rawCommandLine,
                      const CodePage& cp, StartupState& state);

// What /? and /help show: the arguments the engine understands.
std::string_view CommandLineUsage();

}  // namespace qm

#endif
