#ifndef QUILLMARK_SCRIPT_RUN_SCRIPT_H
#define QUILLMARK_SCRIPT_RUN_SCRIPT_H

namespace qm {

class Engine;

// Runs the script: run start, the main loop, the end of the run.
void RunScript(Engine& engine);

// Every ending of a run: the single-instance marker, the dialog pool, the
// run's lists.
void RunTeardown(Engine& engine);

}  // namespace qm

#endif
