// The taskbar button of the wizard: its progress state while the engine
// asks the user something, and its overlay while the wizard lives in the
// tray. Nothing happens on systems without taskbar progress.
#ifndef QUILLMARK_DIALOGS_TASKBAR_H
#define QUILLMARK_DIALOGS_TASKBAR_H

#include <cstdint>
#include <string>

#include "platform/notifications.h"

namespace qm {

class Engine;

// On: PROGRESSMODE (saved the first time) becomes "ERROR" or "PAUSE"; off:
// it gets its saved value back. The button's state then follows
// PROGRESSMODE. With `reapply`, the saved on and error flags are applied
// again (to a new taskbar window) instead of the given ones.
void SetTaskbarAttention(Engine& engine, bool on, bool isError, bool reapply = false);

// The overlay icon, described by TITLE; with `reapply`, the saved flag.
void SetTaskbarOverlay(Engine& engine, bool on, bool reapply = false);

// A modal message box, owned by `owner` or by no window when that fails,
// with the taskbar progress paused (or in its error state for an error box
// with only an OK button) while it is shown. The button pressed, or 0 when
// no box could be shown.
int ShowMessageBox(Engine& engine, platform::WindowHandle owner, const std::string& text,
                   const std::string& caption, uint32_t style);

}  // namespace qm

#endif
