/*
 * English (United States) renderings of a local time, with no leading zeros in the date or the
 * hour.
 */
#include "platform/clock.h"

namespace qm::platform {

std::string Clock::FormatShortDate(const LocalTime& t) {
  return std::to_string(t.month) + "/" + std::to_string(t.day) + "/" + std::to_string(t.year);
}

std::string Clock::FormatLongTime(const LocalTime& t) {
  // Hour 0 shows as 12 AM and hour 13 as 1 PM. Minutes and seconds get two digits, as in 9:05:07
  // PM.
  int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::string minute = (t.minute < 10 ? "0" : "") + std::to_string(t.minute);
  std::string second = (t.second < 10 ? "0" : "") + std::to_string(t.second);
  return std::to_string(hour12) + ":" + minute + ":" + second + (t.hour < 12 ? " AM" : " PM");
}

}  // namespace qm::platform
