// Closing other programs that stand in a setup's way.
#ifndef QUILLMARK_COMMANDS_OTHER_PROGRAMS_H
#define QUILLMARK_COMMANDS_OTHER_PROGRAMS_H

#include "script/script_line.h"

namespace qm {

// 1 executable file name, 2 result variable: "TRUE" when no process of that
// name runs afterwards, "FALSE" when it could not be ended.
void TerminateProcessCommand(ScriptLine& line);
// 1 text the window title contains, 2 text the class name contains (both
// case-sensitive; empty matches all, both empty does nothing): the first
// such window is asked to close, ten times over.
void TerminateProgramCommand(ScriptLine& line);

}  // namespace qm

#endif
