// What the engine's hidden host window keeps for the run around the wizard:
// the window whose taskbar button it manages, the attention state of the
// taskbar progress, the overlay, the tray icon and the balloon timer, the
// progress refresh of the dialogs, the cancel watchdogs of the worker
// threads, and the shortcuts waiting for their pin option.
#ifndef QUILLMARK_DIALOGS_HOST_STATE_H
#define QUILLMARK_DIALOGS_HOST_STATE_H

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/message_loop.h"
#include "platform/window_handle.h"
#include "script/worker_thread.h"
#include "text/string_list.h"

namespace qm {

class DialogForm;

struct HostState {
  // The dialog shown last; its taskbar button carries progress and overlay,
  // and it is the wizard window that goes to the tray.
  platform::WindowHandle taskbarWindow = 0;

  // The attention override of the taskbar progress around message boxes
  // and balloons, and PROGRESSMODE from before it.
  bool attentionOn = false;
  bool attentionError = false;
  std::optional<std::string> progressModeBefore;
  bool overlayOn = false;

  bool trayIconVisible = false;
  bool hiddenInTray = false;
  // A dialog shown while the wizard was in the tray, shown when it comes back.
  DialogForm* showWhenRestored = nullptr;
  std::optional<platform::TimerId> balloonTimer;
  // The taskbar button of a newly shown dialog gets the overlay and the
  // attention state again a moment later (Windows 7 and later).
  std::optional<platform::TimerId> taskbarRefreshTimer;

  // Set while the interpreter waits for a worker thread: the dialogs' timers
  // then show the worker's progress.
  bool timerDrivenProgress = false;
  // Refreshes of a marquee bar on a system that has no marquee style.
  int marqueeRefreshes = 0;

  // The watchdogs that end a worker which ignores a cancel.
  std::unique_ptr<CancelWatchdogs> watchdogs;

  // Shortcut files that still get the start-pin option, shared between the
  // shortcut commands and the timer that processes them.
  std::mutex pinLock;
  StringList pinWaiting;
  std::optional<platform::TimerId> pinTimer;
};

}  // namespace qm

#endif
