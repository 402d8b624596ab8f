// How the interpreter moves through the script: the skips of a false
// condition and of a finished branch, the scans for the matching line of a
// loop, and the choice of the next line (normal and wizard stepping). Every
// scan stays inside the script: one that would run past either end raises a
// ScriptError and leaves the position as it was.
#ifndef QUILLMARK_RUN_STEPPING_H
#define QUILLMARK_RUN_STEPPING_H

#include <cstddef>
#include <string_view>

#include "script/run_state.h"

namespace qm {

class Engine;

// The commands that open and close a kind of loop.
struct LoopCommands {
  std::string_view opener;
  std::string_view closer;
};
const LoopCommands& CommandsOf(LoopKind kind);

// A false "If" or "Else If": to the matching "Else" (execution continues
// after it), "Else If" (its condition is evaluated next) or "End" (executed
// next). Nested blocks and commented lines do not stop the skip.
void SkipToElse(Engine& engine);
// A finished branch: to the matching "End", executed next.
void SkipToEnd(Engine& engine);

// The index of the line with this command that matches the current line,
// forward or backward; loops on the way are passed over whole, commented
// lines ignored.
size_t FindForward(Engine& engine, std::string_view target);
size_t FindBackward(Engine& engine, std::string_view target);
// Execution continues after the line / with the line.
void JumpPast(Engine& engine, size_t line);
void JumpBackTo(Engine& engine, size_t line);

// Chooses the next line to dispatch. False when the iteration dispatches
// nothing: wizard stepping has arrived at the loop's "End", which is then
// the next line executed.
bool ChooseNextLine(Engine& engine);

// Window messages are processed after this many lines of a scan.
inline constexpr size_t kScanPumpLines = 313;

}  // namespace qm

#endif
