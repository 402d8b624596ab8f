/*
 * Supplies the machine's tick count, current time and formatted date and time text. Without a pin,
 * times come from the host's system clock in local time. With a pin, the profile's start is
 * treated as UTC and moved on by the steady-clock time since construction. In both modes the
 * offset from Advance is added, so tests move every reading forward together. Date and time
 * pictures come from the registry once UseRegionalSettings has given one.
 */
#include "sandbox/sandbox_clock.h"

#include <thread>

#include "sandbox/locale_format.h"
#include "text/text.h"

namespace qm::platform::sandbox {

SandboxClock::SandboxClock(std::optional<LocalTime> pinnedStart)
    : pinned_(pinnedStart), started_(std::chrono::steady_clock::now()) {}

// Steady-clock milliseconds plus the offset, truncated to 32 bits, so the count wraps to 0 after
// 2^32 ms, about 49.7 days.
uint32_t SandboxClock::TickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch()) +
            Offset();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

LocalTime SandboxClock::LocalTimeOf(uint64_t fileTime) {
  // File times count 100-nanosecond intervals, so dividing by 10,000,000 gives seconds and
  // subtracting the epoch difference gives a time_t; the milliseconds come from dividing by
  // 10,000.
  constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600LL;
  const time_t t = static_cast<time_t>(static_cast<int64_t>(fileTime / 10000000ULL) -
                                       kUnixEpochInFileTimeSeconds);
  std::tm tm{};
  if (pinned_) {
    ::gmtime_r(&t, &tm);
  } else {
    ::localtime_r(&t, &tm);
  }
  LocalTime local;
  local.year = tm.tm_year + 1900;
  local.month = tm.tm_mon + 1;
  local.day = tm.tm_mday;
  local.dayOfWeek = tm.tm_wday;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  local.millisecond = static_cast<int>((fileTime / 10000ULL) % 1000ULL);
  return local;
}

LocalTime SandboxClock::Now() {
  std::tm tm{};
  int millisecond = 0;
  if (pinned_) {
    std::tm start{};
    start.tm_year = pinned_->year - 1900;
    start.tm_mon = pinned_->month - 1;
    start.tm_mday = pinned_->day;
    start.tm_hour = pinned_->hour;
    start.tm_min = pinned_->minute;
    start.tm_sec = pinned_->second;
    // Counted as UTC so that no daylight-saving change of the host moves it.
    auto elapsed = (std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started_) +
                    Offset())
                       .count();
    // For example, a pinned start of 08:00:00 and 2,500 ms elapsed give 08:00:02 and millisecond
    // 500; timegm normalises out-of-range fields of the start.
    time_t t = ::timegm(&start) + static_cast<time_t>(elapsed / 1000);
    millisecond = static_cast<int>(elapsed % 1000);
    ::gmtime_r(&t, &tm);
  } else {
    auto now = std::chrono::system_clock::now() + Offset();
    time_t t = std::chrono::system_clock::to_time_t(now);
    millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    ::localtime_r(&t, &tm);
  }
  LocalTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.dayOfWeek = tm.tm_wday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = millisecond;
  return out;
}

// The fallback is used when no registry was given, the value is missing, or it is not a string.
std::string SandboxClock::International(const char* name, const char* fallback) {
  if (!registry_) return fallback;
  auto value = registry_->GetValue(RootKey::kCurrentUser, "Control Panel\\International", name,
                                   RegistryView::kDefault);
  return value && value->IsString() ? value->data : fallback;
}

std::string SandboxClock::FormatShortDate(const LocalTime& t) {
  return FormatDatePicture(International("sShortDate", "M/d/yyyy"), t);
}

std::string SandboxClock::FormatLongTime(const LocalTime& t) {
  return FormatTimePicture(International("sTimeFormat", "h:mm:ss tt"), t,
                           International("s1159", "AM"), International("s2359", "PM"));
}

void SandboxClock::Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace qm::platform::sandbox
