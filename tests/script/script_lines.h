// Script lines added to a payload one by one, as the package builder would
// write them, for tests that run commands without a package.
#ifndef QUILLMARK_TESTS_SCRIPT_SCRIPT_LINES_H
#define QUILLMARK_TESTS_SCRIPT_SCRIPT_LINES_H

#include <string>
#include <vector>

#include "bootstrap/payload.h"

namespace qm {

// Appends a line with its parameters and the identifier "{LINE-<index>}";
// returns its index.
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

}  // namespace qm

#endif
