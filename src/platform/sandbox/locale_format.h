// Dates and times written with the picture strings of the user's regional
// settings ("M/d/yyyy", "h:mm:ss tt"), as the system formats them for the
// user's locale. Month and day names are English.
#ifndef QUILLMARK_PLATFORM_SANDBOX_LOCALE_FORMAT_H
#define QUILLMARK_PLATFORM_SANDBOX_LOCALE_FORMAT_H

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace qm::platform::sandbox {

// d dd ddd dddd, M MM MMM MMMM, y yy yyyy; 'quoted' text is copied.
std::string FormatDatePicture(std::string_view picture, const LocalTime& t);
// h hh H HH, m mm, s ss, t tt (the designators given); 'quoted' text.
std::string FormatTimePicture(std::string_view picture, const LocalTime& t, std::string_view am,
                              std::string_view pm);

}  // namespace qm::platform::sandbox

#endif
