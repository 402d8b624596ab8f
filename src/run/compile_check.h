// The static check of a script before its first line runs: balanced and
// properly nested blocks, unique and existing labels, required result
// variables, variables used only after a line can have created them, and
// wizard loops holding dialogs only. The facts about each command (its block
// role, required and result parameters, further rules) come from its row in
// the command registry; the rules beyond those are the functions below,
// which the rows name.
#ifndef QUILLMARK_RUN_COMPILE_CHECK_H
#define QUILLMARK_RUN_COMPILE_CHECK_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "script/variable_store.h"
#include "text/string_list.h"

namespace qm {

class CodePage;
class CommandRegistry;
class Engine;
class Program;

struct CheckResult {
  bool ok = true;
  // The 0-based index of the first offending line; none on success. When
  // the whole script is unbalanced (more blocks opened than closed), the
  // innermost block left open, when the check can tell which.
  std::optional<size_t> failedLine;
  // Why the check failed, for the trace log and for the package builder.
  std::string reason;
};

// Checks the engine's program and fills `engine.installRun.executedLineFlags`.
// The simulation of which variables exist uses a table of its own, so the
// engine's variable store is left untouched.
CheckResult CheckScript(Engine& engine);

// The same check of any program: the package builder runs it on what it
// packs. `executedLineFlags`, when given, receives one entry per line.
CheckResult CheckProgram(const Program& program, const CommandRegistry& commands,
                         const CodePage& codes, StringList* executedLineFlags = nullptr);

// Thrown by LineCheck::Require to fail the check at the line being looked at.
struct LineFailure {
  std::string reason;
};

// What a command's rule sees of the line being checked and of the check's
// state at that line.
class LineCheck {
 public:
  LineCheck(const Program& program, const CodePage& codes);

  // Parameter n of the line as written.
  std::string Parameter(int n) const;
  // Fails the check at this line, with the reason, unless `condition`.
  static void Require(bool condition, std::string_view reason);
  void RequireParameter(int n);
  // A variable the script creates from this line on; names compare
  // without regard to case.
  void Define(std::string_view name);
  void DefineParameter(int n);
  void Undefine(std::string_view name);
  bool IsDefined(std::string_view name) const;
  // Whether a "Label" line (commented ones too) gives this name.
  bool HasLabel(std::string_view name) const;
  // The loop variables of the open "For Each" lines, innermost last.
  StringList& ForEachVariables() { return forEachNames_; }
  const CodePage& Codes() const { return codes_; }

 protected:
  const Program& program_;
  const CodePage& codes_;
  size_t line_ = 0;
  TVariableManager defined_;
  StringList labels_;
  StringList forEachNames_;
};

// The rules of single commands beyond their required and result parameters.
void CheckWebMediaBlock(LineCheck& check);
void CheckSetVariable(LineCheck& check);
void CheckMathematics(LineCheck& check);
void CheckParseString(LineCheck& check);
void CheckEvaluateExpression(LineCheck& check);
void CheckSystemRestore(LineCheck& check);
// "Convert Path", "Convert Case", "Extract Path", "Replace String": they
// change the variable parameter 1 names, which must exist.
void CheckChangedVariable(LineCheck& check);
void CheckGoToLabel(LineCheck& check);
void CheckForEach(LineCheck& check);
void CheckNext(LineCheck& check);
// "If", "Else If", "While", "Until".
void CheckCondition(LineCheck& check);
void CheckDisplayDialog(LineCheck& check);
void CheckDeleteFiles(LineCheck& check);

}  // namespace qm

#endif
