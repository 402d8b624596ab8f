#ifndef QUILLMARK_COMMANDS_RUN_CONTROL_H
#define QUILLMARK_COMMANDS_RUN_CONTROL_H

#include "script/script_line.h"

namespace qm {

// Ends the script; the end of the run follows.
void TerminateInstallCommand(ScriptLine& line);
// 1 exit code, expanded; a text that is not an integer gives 0.
void TerminateWithExitCodeCommand(ScriptLine& line);
// 1 "TRUE": "Win32"; 2 "TRUE": "ia64"; 3 "TRUE": "x64"; applied in that
// order, so a later one wins; exact comparison.
void Set64BitModeCommand(ScriptLine& line);

}  // namespace qm

#endif
