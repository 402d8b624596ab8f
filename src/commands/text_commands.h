// The text and number commands: "Evaluate Expression", "Mathematics",
// "Parse String", "Replace String", "Convert Case", "Convert Path" and
// "Extract Path". Each works on script variables only, except "Convert Path",
// which asks the file system.
#ifndef QUILLMARK_COMMANDS_TEXT_COMMANDS_H
#define QUILLMARK_COMMANDS_TEXT_COMMANDS_H

#include "script/script_line.h"

namespace qm {

// 1 expression (expanded with quoting), 2 result variable: "TRUE", "FALSE"
// or "ERROR".
void EvaluateExpressionCommand(ScriptLine& line);
// 1 operand A, 2 operand B, 3 operation 0-15, 4 result variable. Any failure
// of the computation stores the empty text.
void MathematicsCommand(ScriptLine& line);
// 1 source, 2 delimiter or count, 3 left variable, 4 right variable, 5 mode,
// 6 trim flag, 7 ignore-case flag.
void ParseStringCommand(ScriptLine& line);
// 1 variable, 2 find text, 3 replacement, 4 ignore-case flag, 5 replace-all
// flag. Line breaks are kept as "$NEWLINE$" markers.
void ReplaceStringCommand(ScriptLine& line);
// 1 variable, 2 flag: upper case when true, else lower case.
void ConvertCaseCommand(ScriptLine& line);
// 1 variable holding a path, 2 flag: short form when true, else long form;
// the empty text when the path does not exist.
void ConvertPathCommand(ScriptLine& line);
// 1 variable holding a path, 2 part number 0-6.
void ExtractPathCommand(ScriptLine& line);

}  // namespace qm

#endif
