// A script built line by line in an engine's payload, and single lines run
// through the dispatch table as the interpreter runs them. Used with an
// engine on either machine.
#ifndef QUILLMARK_TESTS_SCRIPT_SCRIPT_LINES_H
#define QUILLMARK_TESTS_SCRIPT_SCRIPT_LINES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/command_registry.h"
#include "run/dispatch.h"
#include "script/engine.h"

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

// Runs one line through the dispatch, as the interpreter would.
inline void RunScriptLine(Engine& engine, size_t line) {
  const CommandInfo* row = engine.commands.Find(engine.program.Command(line));
  ASSERT_TRUE(row && row->handler) << engine.program.Command(line);
  Dispatch(engine, line);
}

}  // namespace qm

#endif
