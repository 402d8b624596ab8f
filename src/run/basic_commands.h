#ifndef QUILLMARK_RUN_BASIC_COMMANDS_H
#define QUILLMARK_RUN_BASIC_COMMANDS_H

#include <string>
#include <string_view>

#include "script/script_line.h"

namespace qm {

// "Comment", "Ignore" and "Label" when executed.
void DoNothing(ScriptLine& line);
// "Set Variable": 1 name (optionally "$ZELK$ZELK$TRUE" for persistence),
// 2 value.
void SetVariableCommand(ScriptLine& line);

// The first parameter of "Set Variable" taken apart: the name before the
// persist marker, and whether exactly "TRUE" follows the marker.
struct SetVariableTarget {
  std::string name;
  bool persist = false;
};
SetVariableTarget SplitPersistMarker(std::string_view parameter);

}  // namespace qm

#endif
