#ifndef QUILLMARK_SCRIPT_SYNC_H
#define QUILLMARK_SCRIPT_SYNC_H

namespace qm {

class Engine;

// Before every line: window messages when more than 314 ms have passed,
// then the engine state that scripts steer through variables (trace log
// path, silent mode, caption) copied back, DATE and TIME refreshed and the
// translations of a new LANGUAGE loaded (which may throw ScriptError).
void SynchroniseBeforeLine(Engine& engine);

}  // namespace qm

#endif
