#include "win32/services.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {
namespace {

class Win32Clock : public Clock {
 public:
  uint32_t TickCount() override { return GetTickCount(); }

  LocalTime Now() override {
    SYSTEMTIME time;
    GetLocalTime(&time);
    LocalTime now;
    now.year = time.wYear;
    now.month = time.wMonth;
    now.day = time.wDay;
    now.dayOfWeek = time.wDayOfWeek;
    now.hour = time.wHour;
    now.minute = time.wMinute;
    now.second = time.wSecond;
    now.millisecond = time.wMilliseconds;
    return now;
  }

  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

std::unique_ptr<Clock> MakeClock() { return std::make_unique<Win32Clock>(); }

}  // namespace qm::platform::win32
