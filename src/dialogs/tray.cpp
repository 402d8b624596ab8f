#include "dialogs/tray.h"

#include "dialogs/taskbar.h"
#include "engine.h"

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
  if (engine.host.setupWindow != 0) engine.Machine().Ui().HideWindow(engine.host.setupWindow);
  engine.host.hiddenInTray = true;
}

void RestoreWizard(Engine& engine) {
  if (engine.host.setupWindow != 0) engine.Machine().Ui().RestoreWindow(engine.host.setupWindow);
  engine.host.hiddenInTray = false;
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
