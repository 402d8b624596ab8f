// The built-in commands: exact names and their handlers, as data.
#ifndef QUILLMARK_SCRIPT_COMMAND_TABLE_H
#define QUILLMARK_SCRIPT_COMMAND_TABLE_H

#include <span>
#include <string_view>

#include "script/script_line.h"

namespace qm {

using CommandHandler = void (*)(ScriptLine& line);

struct CommandEntry {
  std::string_view name;  // compared exactly
  CommandHandler handler;
};

// The built-in commands in dispatch order.
std::span<const CommandEntry> CommandTable();

// The handler of a command name, or nullptr: a name the engine does not
// know ("Label", "Code Folding Region", anything else) does nothing.
CommandHandler FindCommand(std::string_view name);

}  // namespace qm

#endif
