// What a command handler works with: the line being executed and the
// helpers every handler shares for reading parameters and writing results.
#ifndef QUILLMARK_SCRIPT_SCRIPT_LINE_H
#define QUILLMARK_SCRIPT_SCRIPT_LINE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

class Engine;
struct CommandInfo;

class ScriptLine {
 public:
  // The line at `index`; its command's registry row is looked up, or given.
  ScriptLine(Engine& engine, size_t index);
  ScriptLine(Engine& engine, size_t index, const CommandInfo* info);

  Engine& engine;
  const size_t index;
  const std::string& identifier;
  const std::string& command;
  // The command's row, nullptr for a name the engine does not know.
  const CommandInfo* const info;

  // Parameter n as stored (variables, settings and markers left in place).
  std::string Raw(int n) const;
  // Parameter n with variable references expanded.
  std::string Expanded(int n) const;
  // Parameter n as a path: expanded, doubled backslashes folded.
  std::string Path(int n) const;
  // Parameter n expanded twice (a value may hold references of its own),
  // then doubled backslashes folded.
  std::string DoublyExpandedPath(int n) const;
  // Parameter n in the current language: its translation when a language
  // is active and the command translates that parameter, else as stored.
  std::string Localized(int n) const;
  // Localized(n) with variable references expanded.
  std::string Translated(int n) const;
  // Parameter n as stored, read as a 32-bit integer; a text that is not one
  // is a conversion error of the line (a ScriptError).
  int32_t Integer(int n) const;
  // Parameter n as stored, read with the truth test.
  bool Flag(int n) const;
  // Parameter n expanded, read with the truth test.
  bool ExpandedFlag(int n) const;
  // The value of the variable parameter n names ("$NAME$" or "NAME"),
  // empty when there is none; and that value as a path (expanded, doubled
  // backslashes folded).
  std::string VariableValue(int n) const;
  std::string VariablePath(int n) const;

  // The result variable named by parameter n (with or without enclosing
  // dollar signs): created empty when missing, then written with the tag
  // "<command> Action". Nothing when the parameter is empty.
  void SetResult(int n, std::string_view value) const;
  // The same with another tag than "<command> Action".
  void SetResult(int n, std::string_view value, const std::string& tag) const;
  // The result variable of parameter n created empty when missing, for
  // commands that create it before they compute.
  void EnsureResult(int n) const;
  std::string ActionTag() const { return command + " Action"; }
};

// A text read as a 32-bit (64-bit) integer in the engine's syntax; anything
// else is a conversion error (a ScriptError).
int32_t ReadInteger(std::string_view text);
int64_t ReadInteger64(std::string_view text);

// The variable name a parameter gives: "$NAME$" or "NAME".
std::string VariableNameOf(std::string_view parameter);

// Variables expanded, then every pair of backslashes folded into one; a
// leading pair (a network path) survives.
std::string ExpandPath(Engine& engine, std::string_view text);
// Only the folding: every pair of backslashes becomes one, a leading pair
// survives.
std::string CollapseBackslashes(std::string_view text);

// A parameter that carries two values as "left|right": the part before the
// first bar (the whole text without one), and the part after it (empty
// without one).
std::string LeftPart(std::string_view raw);
std::string RightPart(std::string_view raw);

}  // namespace qm

#endif
