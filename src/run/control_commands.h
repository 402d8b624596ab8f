// The block and loop commands: conditions and branches, the three loops with
// "Break" and "Continue", labels and jumps, and the wizard loop's stepping
// state. They move the interpreter's position; the scans live in stepping.h.
#ifndef QUILLMARK_RUN_CONTROL_COMMANDS_H
#define QUILLMARK_RUN_CONTROL_COMMANDS_H

#include "script/script_line.h"

namespace qm {

// "If": 1 variable, 2 comparison code, 3 value, 4 negate flag.
void IfCommand(ScriptLine& line);
// "Else If": evaluated when a false condition's skip stopped on it; after a
// branch has run, it skips to the chain's "End".
void ElseIfCommand(ScriptLine& line);
// "Else": reached after a branch has run; skips to the chain's "End".
void ElseCommand(ScriptLine& line);

// "While" (condition as "If"), "Wend", "Repeat", "Until" (condition).
void WhileCommand(ScriptLine& line);
void WendCommand(ScriptLine& line);
void RepeatCommand(ScriptLine& line);
void UntilCommand(ScriptLine& line);
// "For Each": 1 loop variable (bare or "$NAME$"), 2 delimiter, 3 list.
void ForEachCommand(ScriptLine& line);
void NextCommand(ScriptLine& line);
void BreakCommand(ScriptLine& line);
void ContinueCommand(ScriptLine& line);

// "GoTo Label": 1 label name, not expanded.
void GoToLabelCommand(ScriptLine& line);
// "Wizard Loop": from here to its "End", only dialogs run.
void WizardLoopCommand(ScriptLine& line);

}  // namespace qm

#endif
