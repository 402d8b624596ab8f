// The command registry: one row per script command, holding every fact the
// engine keeps about it (script/command_info.h explains the fields), and
// the native engine's undo table beside it. Dispatch, the compilation check,
// translation, the 64-bit rule, the native engine and the package builder
// all read these rows.
#ifndef QUILLMARK_RUN_COMMAND_REGISTRY_H
#define QUILLMARK_RUN_COMMAND_REGISTRY_H

#include "script/command_info.h"

namespace qm {

// The rows, in dispatch order, with their look-ups. Constant data, shared
// by every engine of the process.
const CommandRegistry& Commands();

}  // namespace qm

#endif
