// A script built line by line in an engine's payload, and single lines run
// through the dispatch table as the interpreter runs them. Used with an
// engine on either machine.
#ifndef QUILLMARK_TESTS_SCRIPT_SCRIPT_LINES_H
#define QUILLMARK_TESTS_SCRIPT_SCRIPT_LINES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "script/command_table.h"

namespace qm {

// Appends a line with its parameters and the identifier "{LINE-<index>}",
// as the package builder would write it; returns its index.
inline size_t AddScriptLine(SetupPayload& p, const std::string& command,
                            const std::vector<std::string>& parameters, bool commented = false) {
  size_t index = p.commands.Count();
  std::string id = "{LINE-" + std::to_string(index) + "}";
  p.commands.Add(command);
  p.identifiers.Add(id);
  p.commentFlags.Add(commented ? "C" : "");
  p.sourceMap.Add("Main.src*" + std::to_string(index));
  p.mediaFolders.Add("");
  p.parameters.Add(id);
  for (const std::string& parameter : parameters) p.parameters.Add(parameter);
  return index;
}

// Runs one line through the dispatch table, as the interpreter would.
inline void RunScriptLine(Engine& engine, size_t line) {
  ScriptLine scriptLine(engine, line);
  CommandHandler handler = FindCommand(scriptLine.command);
  ASSERT_NE(handler, nullptr) << scriptLine.command;
  handler(scriptLine);
}

}  // namespace qm

#endif
