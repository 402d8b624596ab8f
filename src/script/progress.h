// Progress reports: workers and the script publish their progress in the
// reserved ZELK_th* variables, which the dialogs and the taskbar show.
#ifndef QUILLMARK_SCRIPT_PROGRESS_H
#define QUILLMARK_SCRIPT_PROGRESS_H

#include <cstdint>
#include <string_view>

namespace qm {

class Engine;

// Stamps ZELK_LastDelegateTick, then publishes range and position (unless
// the position is -1) and the text (unless it is "$IGNORE$"); "$ZELK$"
// re-publishes the values already there. Safe from any thread.
void ReportProgress(Engine& engine, std::string_view text, int64_t minimum, int64_t maximum,
                    int64_t position);

// The script's own progress: PROGRESSTEXT at PROGRESS of 100. A PROGRESS
// that is not a number is a script error.
void ReportScriptProgress(Engine& engine);

}  // namespace qm

#endif
