#include "run/dispatch.h"

#include "script/bitness.h"
#include "script/command_info.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

bool IsPluginCommand(Engine& engine, const std::string& command) {
  return IndexOfText(engine.payload.pluginCommands, command, engine.Codes()) >= 0;
}

// The command's row in the journal's words.
const char* StatusWord(const CommandInfo& command) {
  return command.Status() == Support::kUnsupported ? "unsupported" : "not built";
}

}  // namespace

void Dispatch(Engine& engine, size_t line) {
  const std::string& command = engine.program.Command(line);
  // The plug-in bridge is not part of the engine yet: its commands do
  // nothing rather than being taken for a built-in of the same name.
  if (IsPluginCommand(engine, command)) return;
  const CommandInfo* row = engine.commands.Find(command);
  if (!row) return;
  if (!row->handler) {
    NotBuilt(engine, line, *row);
    return;
  }
  ScriptLine context(engine, line, row);
  if (row->redirectionOff) {
    FileRedirectionGuard guard(engine);
    row->handler(context);
  } else {
    row->handler(context);
  }
}

// The interpreter loop writes LASTERROR nowhere else: a line that did not
// run would otherwise pass as a success, so this one exception tells the
// script and whoever reads the trace log or the journal.
void NotBuilt(Engine& engine, size_t line, const CommandInfo& command) {
  const std::string name(command.name);
  engine.Trace("      <" + name + "> " + StatusWord(command) + " in this engine: the line did nothing");
  engine.variables.AssignVariable("LASTERROR",
                                  "The command \"" + name + "\" is not supported by this engine",
                                  "Unsupported Command");
  engine.Machine().Process().Note(
      "Command.NotRun", {{"command", name},
                         {"status", StatusWord(command)},
                         {"source", engine.program.SourceFile(line)},
                         {"line", std::to_string(engine.program.SourceLine(line) + 1)}});
}

}  // namespace qm
