#include "dialogs/tray.h"

#include <utility>

#include "dialogs/dialog_runtime.h"
#include "dialogs/host_state.h"
#include "dialogs/taskbar.h"
#include "script/engine.h"

namespace qm {

void ShowTrayIcon(Engine& engine) {
  engine.Machine().Ui().ShowTrayIcon(engine.variables.GetVariable("TITLE"),
                                     [&engine] { RestoreWizard(engine); });
  engine.host.trayIconVisible = true;
}

void HideTrayIcon(Engine& engine) {
  engine.Machine().Ui().HideTrayIcon();
  engine.host.trayIconVisible = false;
}

void ShowBalloon(Engine& engine, const std::string& title, const std::string& text,
                 platform::BalloonIcon icon, uint32_t seconds) {
  platform::UserInterface& ui = engine.Machine().Ui();
  HostState& host = engine.host;
  ShowTrayIcon(engine);
  SetTaskbarAttention(engine, true, false);
  const uint32_t milliseconds = seconds * 1000;
  if (host.balloonTimer) ui.StopTimer(*host.balloonTimer);
  host.balloonTimer = ui.StartTimer(milliseconds, [&engine] { EndBalloon(engine); });
  platform::Balloon balloon{title, text, icon, milliseconds};
  // Windows before Me shows balloons through a component of its own.
  balloon.legacy = !engine.Machine().System().Version().AtLeast(4, 90);
  ui.ShowBalloon(balloon);
}

void EndBalloon(Engine& engine) {
  HostState& host = engine.host;
  if (host.balloonTimer) {
    engine.Machine().Ui().StopTimer(*host.balloonTimer);
    host.balloonTimer.reset();
  }
  SetTaskbarAttention(engine, false, false);
}

void HideWizardInTray(Engine& engine) {
  if (engine.host.taskbarWindow != 0) engine.Machine().Ui().HideWindow(engine.host.taskbarWindow);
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
  if (host.taskbarWindow != 0) engine.Machine().Ui().RestoreWindow(host.taskbarWindow);
}

void ReleaseTray(Engine& engine) {
  HostState& host = engine.host;
  if (host.balloonTimer) {
    engine.Machine().Ui().StopTimer(*host.balloonTimer);
    host.balloonTimer.reset();
  }
  if (host.trayIconVisible) HideTrayIcon(engine);
}

}  // namespace qm
