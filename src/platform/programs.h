// The other programs on the machine: running processes and their top-level
// windows, which some setups must close before they can go on; the
// system's services; and the restart of the computer that ends a setup
// needing one.
#ifndef QUILLMARK_PLATFORM_PROGRAMS_H
#define QUILLMARK_PLATFORM_PROGRAMS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_handle.h"

namespace qm::platform {

struct RunningProcess {
  uint32_t id = 0;
  std::string exeName;  // the executable's file name, without folder
};

struct TopLevelWindow {
  WindowHandle handle = 0;
  std::string title;
  std::string className;
};

// The current state of a service, with the numbers the service manager uses.
enum ServiceState : uint32_t {
  kServiceStopped = 1,
  kServiceStartPending = 2,
  kServiceStopPending = 3,
  kServiceRunning = 4,
  kServiceContinuePending = 5,
  kServicePausePending = 6,
  kServicePaused = 7,
};

class Programs {
 public:
  virtual ~Programs() = default;
  virtual std::vector<RunningProcess> Processes() = 0;
  // Makes the process end itself, with the rights a setup can get, and
  // waits up to `waitMilliseconds` for it to end. False when that could not
  // be started (no access, the process is gone).
  virtual bool EndProcess(uint32_t id, uint32_t waitMilliseconds) = 0;
  // Top-level windows in z-order, topmost first.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  // Posts the cancel-mode and close messages to a window; does not wait.
  virtual void PostClose(WindowHandle window) = 0;
  // The state of a service on a computer ("" is this one); nothing when the
  // service manager or the service cannot be opened or the query fails.
  virtual std::optional<uint32_t> ServiceStateOf(const std::string& computer,
                                                 const std::string& service) = 0;
  // Asks the system to restart the computer, without forcing programs to
  // close; false when the request is refused.
  virtual bool RequestRestart() = 0;
  // Runs a command line hidden and waits for its end: its exit code, or
  // nothing when it could not be started.
  virtual std::optional<uint32_t> RunAndWait(const std::string& commandLine) = 0;
  // Tells every top-level window that a setting changed ("Environment").
  virtual void BroadcastSettingChange(const std::string& setting) = 0;
};

}  // namespace qm::platform

#endif
