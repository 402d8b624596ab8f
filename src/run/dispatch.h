// How the interpreter runs one script line: the command registry's row of
// its command decides.
#ifndef QUILLMARK_RUN_DISPATCH_H
#define QUILLMARK_RUN_DISPATCH_H

#include <cstddef>

namespace qm {

class Engine;
struct CommandInfo;

// Runs one script line: plug-in command names first, then the built-in
// names compared exactly. A built-in command runs its handler, with the
// 64-bit file-system redirection switched off when its row says so; one
// without a handler fails visibly (NotBuilt). Any other name does nothing.
void Dispatch(Engine& engine, size_t line);

// What a line of a command without a handler does instead of passing as a
// success: a trace line naming the command, LASTERROR set to say that it
// did not run, and a note the sandbox machine journals.
void NotBuilt(Engine& engine, size_t line, const CommandInfo& command);

}  // namespace qm

#endif
