// What the "Display Dialog" family keeps from one dialog to the next during
// a run, and the watchdogs that end a worker thread which ignores a cancel.
#ifndef QUILLMARK_DIALOGS_DIALOG_RUN_STATE_H
#define QUILLMARK_DIALOGS_DIALOG_RUN_STATE_H

#include <cstdint>
#include <string>

#include "platform/window_handle.h"
#include "script/worker_thread.h"

namespace qm {

struct DialogRunState {
  // The key of the dialog displayed last, the key of the dialog to unbind
  // before the next display, and the word of the last result (what a result
  // without a word of its own leaves).
  std::string lastKey;
  std::string unbindKey;
  std::string lastResult;
  // The window of the dialog shown without waiting, or 0: the owner of the
  // messages shown meanwhile; and the progress it showed last.
  platform::WindowHandle modelessWindow = 0;
  std::string modelessProgressText;
  int64_t modelessProgress = 0;
  // The host form's cancel watchdogs; none until the host form registers
  // them, which it does before the run starts (run start keeps them).
  CancelWatchdogs* watchdogs = nullptr;
};

}  // namespace qm

#endif
