#ifndef QUILLMARK_RUN_BASIC_COMMANDS_H
#define QUILLMARK_RUN_BASIC_COMMANDS_H

#include "script/script_line.h"

namespace qm {

// "Comment", "Ignore" and "Label" when executed.
void DoNothing(ScriptLine& line);
// "Set Variable": 1 name (optionally "$ZELK$ZELK$TRUE" for persistence),
// 2 value.
void SetVariableCommand(ScriptLine& line);

}  // namespace qm

#endif
