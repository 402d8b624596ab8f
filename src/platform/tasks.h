// Running programs and the system's services.
#ifndef QUILLMARK_PLATFORM_TASKS_H
#define QUILLMARK_PLATFORM_TASKS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::platform {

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

class Tasks {
 public:
  virtual ~Tasks() = default;
  // The executable of every running process, as the process snapshot names
  // it (a file name or a full path).
  virtual std::vector<std::string> RunningProcesses() = 0;
  // The state of a service on a computer ("" is this one); nothing when the
  // service manager or the service cannot be opened or the query fails.
  virtual std::optional<uint32_t> ServiceStateOf(const std::string& computer,
                                                 const std::string& service) = 0;
};

}  // namespace qm::platform

#endif
