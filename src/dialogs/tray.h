// The wizard's tray icon: shown by "System Tray" and "MessageBalloon", the
// balloons shown at it, and the wizard hidden into and restored from it.
#ifndef QUILLMARK_DIALOGS_TRAY_H
#define QUILLMARK_DIALOGS_TRAY_H

#include <cstdint>
#include <string>

#include "platform/notifications.h"

namespace qm {

class Engine;

// Shows the icon with TITLE as its tooltip; a click restores the wizard.
void ShowTrayIcon(Engine& engine);
void HideTrayIcon(Engine& engine);

// A balloon at the (then visible) tray icon for `seconds`, with the taskbar
// progress paused until it ends.
void ShowBalloon(Engine& engine, const std::string& title, const std::string& text,
                 platform::BalloonIcon icon, uint32_t seconds);
// The end of the balloon time: the taskbar progress state from before.
void EndBalloon(Engine& engine);

// Hides the wizard window (the dialog shown last) into the tray; brings it
// back to the front, with the dialog the script showed while it was there.
void HideWizardInTray(Engine& engine);
void RestoreWizard(Engine& engine);

// Stops the balloon timer and removes the icon: nothing of the run may
// outlive it on the screen.
void ReleaseTray(Engine& engine);

}  // namespace qm

#endif
