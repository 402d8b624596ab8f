/*
 * Gives a command handler its line's identifier, command and registry row, and turns stored
 * parameters into the forms handlers need through the engine's program, variable store and
 * translator. The free helpers below do the integer conversion, result-variable naming, backslash
 * folding and left|right splitting that the members build on.
 */
#include "script/script_line.h"

#include "script/engine.h"
#include "script/command_info.h"
#include "script/script_error.h"
#include "text/text.h"

namespace qm {

// The registry row is found by the line's command name and may be null, which Localized treats as
// a command with no translated parameters.
ScriptLine::ScriptLine(Engine& e, size_t i)
    : ScriptLine(e, i, e.commands.Find(e.program.Command(i))) {}

ScriptLine::ScriptLine(Engine& e, size_t i, const CommandInfo* row)
    : engine(e),
      index(i),
      identifier(e.program.Identifier(i)),
      command(e.program.Command(i)),
      info(row) {}

std::string ScriptLine::Raw(int n) const { return engine.program.GetParameter(identifier, n); }

std::string ScriptLine::Expanded(int n) const { return engine.variables.ExpandVariables(Raw(n)); }

std::string ScriptLine::Path(int n) const { return ExpandPath(engine, Raw(n)); }

std::string ScriptLine::DoublyExpandedPath(int n) const { return ExpandPath(engine, Expanded(n)); }

std::string ScriptLine::Localized(int n) const {
  std::string raw = Raw(n);
  // Without a row or an active language there is nothing to translate, so the stored text comes
  // back unexpanded.
  if (!info || !engine.translator.Active()) return raw;
  // Slot 0 marks a parameter the command does not translate; any other slot is passed to the
  // translator together with the line's identifier.
  const int slot = info->TranslationSlot(n);
  return slot == 0 ? raw : engine.translator.Translate(raw, identifier, slot);
}

std::string ScriptLine::Translated(int n) const {
  return engine.variables.ExpandVariables(Localized(n));
}

int32_t ScriptLine::Integer(int n) const { return ReadInteger(Raw(n)); }

bool ScriptLine::Flag(int n) const { return IsTrue(Raw(n)); }

bool ScriptLine::ExpandedFlag(int n) const { return IsTrue(Expanded(n)); }

std::string ScriptLine::VariableValue(int n) const {
  return engine.variables.GetVariable(VariableNameOf(Raw(n)));
}

std::string ScriptLine::VariablePath(int n) const { return ExpandPath(engine, VariableValue(n)); }

void ScriptLine::SetResult(int n, std::string_view value) const {
  SetResult(n, value, ActionTag());
}

void ScriptLine::SetResult(int n, std::string_view value, const std::string& tag) const {
  // "$RESULT$" and "RESULT" both name RESULT; an empty parameter means the command has no result
  // variable, so nothing is created or written.
  std::string name = VariableNameOf(Raw(n));
  if (name.empty()) return;
  if (!engine.variables.Exists(name)) engine.variables.DefineVariable(name, "", tag);
  engine.variables.AssignVariable(name, value, tag);
}

void ScriptLine::EnsureResult(int n) const {
  std::string name = VariableNameOf(Raw(n));
  if (!name.empty() && !engine.variables.Exists(name)) {
    engine.variables.DefineVariable(name, "", ActionTag());
  }
}

int32_t ReadInteger(std::string_view text) {
  auto value = ParseInt32(text);
  if (!value) throw NotAnInteger(text);
  return *value;
}

int64_t ReadInteger64(std::string_view text) {
  auto value = ParseInteger(text);
  if (!value) throw NotAnInteger(text);
  return *value;
}

std::string VariableNameOf(std::string_view parameter) {
  std::string stripped = StripDollars(parameter);
  // StripDollars gives "" for anything but a single "$NAME$" pair, so "RESULT", and also "$A$B$",
  // are used whole as the name.
  return stripped.empty() ? std::string(parameter) : stripped;
}

std::string ExpandPath(Engine& engine, std::string_view text) {
  return CollapseBackslashes(engine.variables.ExpandVariables(text));
}

std::string LeftPart(std::string_view raw) { return std::string(raw.substr(0, raw.find('|'))); }

std::string RightPart(std::string_view raw) {
  const size_t bar = raw.find('|');
  // For "a|b|c" LeftPart gives "a" and RightPart "b|c"; only the first bar splits.
  return bar == std::string_view::npos ? std::string() : std::string(raw.substr(bar + 1));
}

std::string CollapseBackslashes(std::string_view text) {
  // Example: `\\srv\\share` starts with a pair, folds to `\srv\share` and regains one backslash as
  // `\\srv\share`; `C:\\dir` simply becomes `C:\dir`.
  bool network = StartsWith(text, "\\\\");
  std::string folded = ReplaceAll(text, "\\\\", "\\");
  return network ? "\\" + folded : folded;
}

}  // namespace qm
