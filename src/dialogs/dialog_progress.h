// The progress a worker or the script reports, shown on the current dialog
// and its taskbar button: progress bars and gauges (a bar takes values below
// 2^31 only, so larger ranges are shown in units of 1024), the marquee
// style, texts that follow variables such as PROGRESSTEXT, and the taskbar
// button's state and value.
#ifndef QUILLMARK_DIALOGS_DIALOG_PROGRESS_H
#define QUILLMARK_DIALOGS_DIALOG_PROGRESS_H

#include <cstdint>
#include <string_view>

namespace qm {

class Engine;

// Stands for the worker's last report (ZELK_thProgressText, ZELK_thMin,
// ZELK_thMax, ZELK_thProgress) in place of text and numbers.
inline constexpr std::string_view kWorkerProgress = "$ZELK$";

// Main thread only. Shows the progress on the current dialog and the
// taskbar; with `copyCancel`, ZELK_thCancelled follows ZELK_IsCancelled,
// which is how a worker learns of the user's cancel. Returns whether the
// user has cancelled. A run that is silent from the command line shows
// nothing.
bool RefreshDialogProgress(Engine& engine, std::string_view text, bool copyCancel, int64_t minimum,
                           int64_t maximum, int64_t position);

}  // namespace qm

#endif
