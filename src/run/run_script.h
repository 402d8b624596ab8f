#ifndef QUILLMARK_RUN_RUN_SCRIPT_H
#define QUILLMARK_RUN_RUN_SCRIPT_H

#include <cstddef>
#include <functional>
#include <string>

namespace qm {

class Engine;

// Called before each line is dispatched with the interpreter's position;
// false stops the run at once (teardown, but no end of the run).
using LineCallback = std::function<bool(size_t position)>;

// Runs the script: run start, the main loop, the end of the run.
void RunScript(Engine& engine, const LineCallback& callback = {});

// The main loop alone, from the current position until the script ends;
// false when a runtime error or the callback stopped it.
bool RunLines(Engine& engine, const LineCallback& callback = {});

// The text of the runtime-error report for an error at `line`.
std::string RuntimeErrorText(Engine& engine, size_t line, const std::string& message);

}  // namespace qm

#endif
