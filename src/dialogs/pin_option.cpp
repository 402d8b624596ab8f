/*
 * Gives newly made shortcut files the start-pin option through a polling timer.
 * QueueShortcutPinOption adds a path to the host's waiting list and starts the timer if none is
 * running. Each tick stops the timer and copies the list under the lock. It then sets the option
 * on the copied paths with the lock released, removes them from the list and restarts the timer.
 * Before Windows 8 the tick ends after stopping, and the timer stays stopped.
 */
#include "dialogs/pin_option.h"

#include <algorithm>

#include "dialogs/host_state.h"
#include "script/engine.h"

namespace qm {

void QueueShortcutPinOption(Engine& engine, const std::string& linkPath) {
  HostState& host = engine.host;
  {
    std::lock_guard lock(host.pinLock);
    host.pinWaiting.push_back(linkPath);
  }
  if (!host.pinTimer) {
    host.pinTimer =
        engine.Machine().MessageLoop().StartTimer(kPinOptionMs, [&engine] { ProcessPinOptions(engine); });
  }
}

void ProcessPinOptions(Engine& engine) {
  HostState& host = engine.host;
  // The timer is stopped first, so a tick never leaves a second timer running; the version check
  // returns with nothing scheduled.
  StopPinOptions(engine);
  if (!engine.Machine().SystemInfo().Version().AtLeast(6, 2)) return;
  StringList waiting;
  {
    std::lock_guard lock(host.pinLock);
    waiting = host.pinWaiting;
  }
  for (const std::string& path : waiting) {
    // A path whose file does not exist yet still leaves the list in the removal loop below, so it
    // gets no option on a later tick.
    if (platform::FileExists(engine.FileSystem(), path)) {
      engine.Machine().ShellFolders().SetStartPinOption(path, kNoPinOnInstall);
    }
  }
  {
    // A path queued while the others were processed stays for the next tick.
    std::lock_guard lock(host.pinLock);
    for (const std::string& done : waiting) {
      // Each entry of the copy removes one matching entry. If a path was queued twice while this
      // tick ran, one copy stays for the next tick.
      auto found = std::find(host.pinWaiting.begin(), host.pinWaiting.end(), done);
      if (found != host.pinWaiting.end()) host.pinWaiting.erase(found);
    }
  }
  host.pinTimer =
      engine.Machine().MessageLoop().StartTimer(kPinOptionMs, [&engine] { ProcessPinOptions(engine); });
}

void StopPinOptions(Engine& engine) {
  if (engine.host.pinTimer) engine.Machine().MessageLoop().StopTimer(*engine.host.pinTimer);
  engine.host.pinTimer.reset();
}

}  // namespace qm
