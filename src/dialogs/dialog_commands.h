// The script's commands for the wizard dialogs.
#ifndef QUILLMARK_DIALOGS_DIALOG_COMMANDS_H
#define QUILLMARK_DIALOGS_DIALOG_COMMANDS_H

#include <string>

#include "script/script_line.h"
#include "text/code_page.h"

namespace qm {

// "Display Dialog": 1 dialog name (used by the preload), 2 result variable,
// 3 "TRUE" to wait for the user, 4 skip variable, 5 not read, 6 skip value
// (the dialog is skipped while the skip variable's truth equals it).
void DisplayDialogCommand(ScriptLine& line);
// "Hide Dialog": hides the dialog shown without waiting.
void HideDialogCommand(ScriptLine& line);

// The word a result code leaves in the result variable; codes without a
// word of their own (1, 3, 4, 5) leave `previous`.
std::string DialogResultWord(int code, const std::string& customResult, const std::string& previous,
                             const CodePage& cp);

}  // namespace qm

#endif
