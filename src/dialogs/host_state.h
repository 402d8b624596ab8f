// What the engine's hidden host window keeps for the run around the wizard:
// the windows whose taskbar button and tray state it manages, the
// attention state of the taskbar progress, the overlay, the tray icon and
// the balloon timer.
#ifndef QUILLMARK_DIALOGS_HOST_STATE_H
#define QUILLMARK_DIALOGS_HOST_STATE_H

#include <optional>
#include <string>

#include "platform/user_interface.h"

namespace qm {

struct HostState {
  // The dialog shown last without waiting (WINDOWHANDLE); 0 for none. It
  // owns message boxes and goes to the tray.
  platform::WindowHandle setupWindow = 0;
  // The dialog shown last; its taskbar button carries progress and overlay.
  platform::WindowHandle taskbarWindow = 0;

  // The attention override of the taskbar progress around message boxes
  // and balloons, and PROGRESSMODE from before it.
  bool attentionOn = false;
  bool attentionError = false;
  std::optional<std::string> progressModeBefore;
  bool overlayOn = false;

  bool trayIconVisible = false;
  bool hiddenInTray = false;
  std::optional<platform::TimerId> balloonTimer;
};

}  // namespace qm

#endif
