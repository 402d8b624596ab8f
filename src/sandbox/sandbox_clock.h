// The sandbox machine's clock.
#ifndef QUILLMARK_SANDBOX_SANDBOX_CLOCK_H
#define QUILLMARK_SANDBOX_SANDBOX_CLOCK_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/registry.h"

namespace qm::platform::sandbox {

// The host's monotonic clock and local time, or a local time pinned by the
// profile that runs on from the moment the machine started.
class SandboxClock : public Clock {
 public:
  explicit SandboxClock(std::optional<LocalTime> pinnedStart);
  uint32_t TickCount() override;
  LocalTime Now() override;
  // In the host's local time, or in UTC on a machine whose clock the
  // profile pins (its time is counted as UTC).
  LocalTime LocalTimeOf(uint64_t fileTime) override;
  void Sleep(uint32_t milliseconds) override;
  // With the pictures of HKEY_CURRENT_USER\Control Panel\International
  // (sShortDate, sTimeFormat, s1159, s2359) once the registry is given, as
  // the system reads them; English (United States) before or without them.
  std::string FormatShortDate(const LocalTime& t) override;
  std::string FormatLongTime(const LocalTime& t) override;
  void UseRegionalSettings(Registry* registry) { registry_ = registry; }
  // Moves the machine's time on at once, as if that long had passed: tests
  // of timeouts do not have to wait for them.
  void Advance(uint32_t milliseconds) { offset_ += milliseconds; }

 private:
  std::string International(const char* name, const char* fallback);
  std::chrono::milliseconds Offset() const { return std::chrono::milliseconds(offset_.load()); }

  std::atomic<int64_t> offset_{0};
  std::optional<LocalTime> pinned_;
  std::chrono::steady_clock::time_point started_;
  Registry* registry_ = nullptr;
};

}  // namespace qm::platform::sandbox

#endif
