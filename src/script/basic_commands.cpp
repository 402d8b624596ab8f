/*
 * Holds the no-op command and "Set Variable", which assigns a translated value and may mark the
 * variable as persisted for the run.
 */
#include "script/basic_commands.h"

#include "engine.h"
#include "text/text.h"

namespace qm {

void DoNothing(ScriptLine&) {}

namespace {
constexpr std::string_view kPersistMarker = "$ZELK$ZELK$";
}

void SetVariableCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string value = line.Translated(2);
  std::string name = line.Raw(1);
  bool persist = false;
  // The raw name may carry the marker followed by a flag. Only the exact text "TRUE" after it
  // persists, and the name keeps only the part before it.
  if (size_t marker = name.find(kPersistMarker); marker != std::string::npos) {
    persist = name.substr(marker + kPersistMarker.size()) == "TRUE";
    name = name.substr(0, marker);
  }
  name = VariableNameOf(name);
  const std::string tag = "Set Variable Action";
  // A new variable is defined upper-cased before the assignment.
  if (!engine.variables.Exists(name)) engine.variables.DefineVariable(UpperCase(name), "", tag);
  engine.variables.AssignVariable(name, value, tag);
  // The persist list stays free of duplicates.
  if (persist && IndexOfText(engine.run.persistedVariables, name) < 0) {
    engine.run.persistedVariables.push_back(name);
  }
  if (SameText(name, "ABORT")) engine.variables.AssignVariable("ZELK_IsCancelled", value, "Set Variable Tricke");
}

}  // namespace qm
