// docs/commands.md, made from the command registry: every command with its
// parameters and their treatment, its result variables, what the
// compilation check requires of it, whether it is an install action (and
// what undoes it) and whether this engine runs it. The page is generated so
// that it cannot drift from the rows the engine reads.
#ifndef QUILLMARK_TOOLS_COMMANDS_PAGE_COMMANDS_PAGE_H
#define QUILLMARK_TOOLS_COMMANDS_PAGE_COMMANDS_PAGE_H

#include <string>

#include "script/command_info.h"

namespace qm {

std::string CommandsPage(const CommandRegistry& commands);

}  // namespace qm

#endif
