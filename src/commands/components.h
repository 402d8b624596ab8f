// The component and feature commands. Parameter 1 of each is the component
// name, in the current language when the package translates it.
#ifndef QUILLMARK_COMMANDS_COMPONENTS_H
#define QUILLMARK_COMMANDS_COMPONENTS_H

#include "script/script_line.h"

namespace qm {

// 1 name, 2 flag: selected at first, 3 description.
void DefineComponentCommand(ScriptLine& line);
void DeleteComponentCommand(ScriptLine& line);
// 1 name, 2 result variable: "TRUE" when selected.
void GetComponentStateCommand(ScriptLine& line);
// 1 name (empty: the whole selection), 2 result variable: bytes.
void GetComponentSpaceCommand(ScriptLine& line);
// 1 name, 2 flag: selected.
void SetComponentStateCommand(ScriptLine& line);
// 1 name, 2 bytes; a size that is no integer changes nothing.
void SetComponentSpaceCommand(ScriptLine& line);
// 1 name, 2 flag: the user may change the selection.
void SetComponentChoiceCommand(ScriptLine& line);
// 1 name, 2 flag: shown.
void SetComponentVisibilityCommand(ScriptLine& line);
// 1 file path.
void SaveFeatureSelectionsCommand(ScriptLine& line);
void LoadFeatureSelectionsCommand(ScriptLine& line);

}  // namespace qm

#endif
