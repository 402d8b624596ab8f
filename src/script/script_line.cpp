#include "script/script_line.h"

#include "engine.h"
#include "localization/script_language.h"
#include "text/text.h"

namespace qm {

ScriptLine::ScriptLine(Engine& e, size_t i)
    : engine(e), index(i), identifier(e.program.Identifier(i)), command(e.program.Command(i)) {}

std::string ScriptLine::Raw(int n) const { return engine.program.GetParameter(identifier, n); }

std::string ScriptLine::Expanded(int n) const {
  return engine.variables.ExpandVariables(Raw(n));
}

std::string ScriptLine::Path(int n) const { return ExpandPath(engine, Raw(n)); }

std::string ScriptLine::Translated(int n, int slot) const {
  std::string raw = Raw(n);
  if (engine.run.language.empty()) return raw;
  return TranslateParameter(engine, raw, identifier, slot);
}

void ScriptLine::SetResult(int n, std::string_view value) const {
  std::string name = VariableNameOf(Raw(n));
  if (name.empty()) return;
  if (!engine.variables.Exists(name)) engine.variables.DefineVariable(name, "", ActionTag());
  engine.variables.AssignVariable(name, value, ActionTag());
}

void ScriptLine::EnsureResult(int n) const {
  std::string name = VariableNameOf(Raw(n));
  if (!name.empty() && !engine.variables.Exists(name)) {
    engine.variables.DefineVariable(name, "", ActionTag());
  }
}

std::string VariableNameOf(std::string_view parameter) {
  std::string stripped = StripDollars(parameter);
  return stripped.empty() ? std::string(parameter) : stripped;
}

std::string ExpandPath(Engine& engine, std::string_view text) {
  std::string expanded = engine.variables.ExpandVariables(text);
  bool network = StartsWith(expanded, "\\\\");
  std::string folded = ReplaceAll(expanded, "\\\\", "\\", false);
  return network ? "\\" + folded : folded;
}

}  // namespace qm
