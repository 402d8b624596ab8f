/*
 * Wraps the system clock: a millisecond tick count, the local time now, conversion of a 64-bit UTC
 * file time to local calendar fields, and sleeping.
 */
#include "win32/services.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

LocalTime FromSystemTime(const SYSTEMTIME& time) {
  LocalTime local;
  local.year = time.wYear;
  local.month = time.wMonth;
  local.day = time.wDay;
  local.dayOfWeek = time.wDayOfWeek;
  local.hour = time.wHour;
  local.minute = time.wMinute;
  local.second = time.wSecond;
  local.millisecond = time.wMilliseconds;
  return local;
}

class Win32Clock : public Clock {
 public:
  // A 32-bit millisecond count, so it wraps around about every 49.7 days.
  uint32_t TickCount() override { return GetTickCount(); }

  LocalTime LocalTimeOf(uint64_t fileTime) override {
    // Splits the 64-bit value into the low and high 32-bit halves that FILETIME holds; if either
    // conversion fails, a default LocalTime is returned.
    FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local;
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return {};
    return FromSystemTime(time);
  }

  LocalTime Now() override {
    SYSTEMTIME time;
    GetLocalTime(&time);
    return FromSystemTime(time);
  }

  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

std::unique_ptr<Clock> MakeClock() { return std::make_unique<Win32Clock>(); }

}  // namespace qm::platform::win32
