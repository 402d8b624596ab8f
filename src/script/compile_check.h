// The static check of a script before its first line runs: balanced and
// properly nested blocks, unique and existing labels, required result
// variables, variables used only after a line can have created them, and
// wizard loops holding dialogs only.
#ifndef QUILLMARK_SCRIPT_COMPILE_CHECK_H
#define QUILLMARK_SCRIPT_COMPILE_CHECK_H

#include <cstddef>
#include <optional>

namespace qm {

class Engine;

struct CheckResult {
  bool ok = true;
  // The 0-based index of the first offending line; none on success and when
  // the whole script is unbalanced (more blocks opened than closed).
  std::optional<size_t> failedLine;
};

// Checks the engine's program and fills `engine.run.executedLineFlags`. The
// simulation of which variables exist uses a table of its own, so the
// engine's variable store is left untouched.
CheckResult CheckScript(Engine& engine);

}  // namespace qm

#endif
