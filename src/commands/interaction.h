// Talking to the user outside the wizard dialogs: message boxes, tray
// balloons and the tray mode of the setup window. A silent run shows none.
#ifndef QUILLMARK_COMMANDS_INTERACTION_H
#define QUILLMARK_COMMANDS_INTERACTION_H

#include "script/script_line.h"

namespace qm {

// 1 title, 2 text, 3 icon (0 information, 1 question, 2 warning, 3 error),
// 4 buttons (0 Abort/Retry/Ignore, 1 OK, 2 OK/Cancel, 3 Retry/Cancel,
// 4 Yes/No, 5 Yes/No/Cancel), 5 result variable for the button's word.
void MessageBoxCommand(ScriptLine& line);
// 1 title, 2 text, 3 icon (0 information, 1 warning, 2 error), 4 seconds,
// held to 10..30.
void MessageBalloonCommand(ScriptLine& line);
// Each parameter exactly "TRUE": 1 go to the tray, 2 show the tray icon,
// 3 restore the window, 4 remove the icon and restore; in that order.
void SystemTrayCommand(ScriptLine& line);

}  // namespace qm

#endif
