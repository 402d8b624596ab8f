/*
 * Ties the tray icon, its balloons and the hidden wizard to host-state fields: trayIconVisible,
 * balloonTimer, hiddenInTray and showWhenRestored. A balloon shows the icon and pauses the taskbar
 * progress; when its timer fires, EndBalloon undoes the pause. A click on the icon runs
 * RestoreWizard, which first shows a dialog parked in showWhenRestored and makes it the taskbar
 * window. ReleaseTray stops the timer and hides the icon.
 */
#include "dialogs/tray.h"

#include <utility>

#include "dialogs/dialog_runtime.h"
#include "dialogs/host_state.h"
#include "dialogs/taskbar.h"
#include "script/engine.h"

namespace qm {

void ShowTrayIcon(Engine& engine) {
  engine.Machine().Notifications().ShowTrayIcon(engine.variables.GetVariable("TITLE"),
                                     [&engine] { RestoreWizard(engine); });
  engine.host.trayIconVisible = true;
}

void HideTrayIcon(Engine& engine) {
  engine.Machine().Notifications().HideTrayIcon();
  engine.host.trayIconVisible = false;
}

void ShowBalloon(Engine& engine, const std::string& title, const std::string& text,
                 platform::BalloonIcon icon, uint32_t seconds) {
  platform::MessageLoop& loop = engine.Machine().MessageLoop();
  HostState& host = engine.host;
  ShowTrayIcon(engine);
  SetTaskbarAttention(engine, true, false);
  const uint32_t milliseconds = seconds * 1000;
  // A second balloon stops the first one's timer, so the pause ends only once, when the later
  // balloon's time is up.
  if (host.balloonTimer) loop.StopTimer(*host.balloonTimer);
  host.balloonTimer = loop.StartTimer(milliseconds, [&engine] { EndBalloon(engine); });
  platform::Balloon balloon{title, text, icon, milliseconds};
  // Windows before Me shows balloons through a component of its own.
  balloon.legacy = !engine.Machine().SystemInfo().Version().AtLeast(4, 90);
  engine.Machine().Notifications().ShowBalloon(balloon);
}

void EndBalloon(Engine& engine) {
  HostState& host = engine.host;
  if (host.balloonTimer) {
    engine.Machine().MessageLoop().StopTimer(*host.balloonTimer);
    // The timer is reset so that a later EndBalloon or ReleaseTray does not stop a timer that has
    // already gone.
    host.balloonTimer.reset();
  }
  SetTaskbarAttention(engine, false, false);
}

void HideWizardInTray(Engine& engine) {
  // With no taskbar window yet, only the flag is set.
  if (engine.host.taskbarWindow != 0) engine.Machine().DialogWindows().HideWindow(engine.host.taskbarWindow);
  engine.host.hiddenInTray = true;
}

void RestoreWizard(Engine& engine) {
  HostState& host = engine.host;
  if (host.hiddenInTray) {
    host.hiddenInTray = false;
    // The dialog the script showed meanwhile comes to the screen now.
    if (DialogForm* form = std::exchange(host.showWhenRestored, nullptr)) {
      platform::DialogWindow& window = DialogWindowOf(engine, *form);
      window.Show(!form->dialog.notModal);
      form->dialog.shown = true;
      host.taskbarWindow = window.Handle();
    }
  }
  // Whichever window is current is restored, also when the wizard was never hidden.
  if (host.taskbarWindow != 0) engine.Machine().DialogWindows().RestoreWindow(host.taskbarWindow);
}

void ReleaseTray(Engine& engine) {
  HostState& host = engine.host;
  if (host.balloonTimer) {
    engine.Machine().MessageLoop().StopTimer(*host.balloonTimer);
    host.balloonTimer.reset();
  }
  if (host.trayIconVisible) HideTrayIcon(engine);
}

}  // namespace qm
