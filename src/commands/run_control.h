#ifndef QUILLMARK_COMMANDS_RUN_CONTROL_H
#define QUILLMARK_COMMANDS_RUN_CONTROL_H

#include "script/script_line.h"

namespace qm {

// Ends the script; the end of the run follows.
void TerminateInstallCommand(ScriptLine& line);
// 1 exit code, expanded; a text that is not an integer gives 0.
void TerminateWithExitCodeCommand(ScriptLine& line);

}  // namespace qm

#endif
