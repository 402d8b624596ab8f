// Dates and times written with the picture strings of the user's regional
// settings ("M/d/yyyy", "h:mm:ss tt"), as the system formats them for the
// user's locale. Month and day names are English.
#ifndef QUILLMARK_SANDBOX_LOCALE_FORMAT_H
#define QUILLMARK_SANDBOX_LOCALE_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace qm::platform::sandbox {

// d dd ddd dddd, M MM MMM MMMM, y yy yyyy; 'quoted' text is copied.
std::string FormatDatePicture(std::string_view picture, const LocalTime& t);
// h hh H HH, m mm, s ss, t tt (the designators given); 'quoted' text.
std::string FormatTimePicture(std::string_view picture, const LocalTime& t, std::string_view am,
                              std::string_view pm);

// The answer to a locale information query for a locale id, as the system
// gives it: language ids as 4 lower-case hexadecimal digits, the English
// language name by the locale's primary language ("German" for 3079).
// Nothing for an item or a language the machine does not know.
std::optional<std::string> LocaleInfoOf(uint32_t localeId, uint32_t item);

}  // namespace qm::platform::sandbox

#endif
