#ifndef QUILLMARK_PLATFORM_CLOCK_H
#define QUILLMARK_PLATFORM_CLOCK_H

#include <cstdint>
#include <string>

namespace qm::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;  // dayOfWeek 0 = Sunday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the machine started; wraps after 49.7 days.
  virtual uint32_t TickCount() = 0;
  virtual LocalTime Now() = 0;
  // A file time (100-nanosecond intervals since 1601, UTC) in the
  // machine's local time.
  virtual LocalTime LocalTimeOf(uint64_t fileTime) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // The user's short date and long time formats. The defaults are those of
  // English (United States); a machine with its own locale data overrides.
  virtual std::string FormatShortDate(const LocalTime& t);
  virtual std::string FormatLongTime(const LocalTime& t);
};

}  // namespace qm::platform

#endif
