// Decides where an entry may land below the destination. Archives come from
// outside; a name must never reach a place outside the destination folder or
// open a device.
#ifndef QUILLMARK_ARCHIVE_PATH_SAFETY_H
#define QUILLMARK_ARCHIVE_PATH_SAFETY_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::archive {

// The folder components of an entry name, or nothing when the name is
// absolute (leading separator, drive letter, UNC), climbs with "..", holds a
// ':' (drive or stream syntax), a control character, a component of only
// dots and spaces, or a device name (CON, NUL, COM1, LPT1, ... with or
// without extension). Both '/' and '\' separate; empty and "." components
// are dropped.
std::optional<std::vector<std::u16string>> SafeComponents(std::u16string_view name);

bool IsDeviceName(std::u16string_view component);

}  // namespace qm::archive

#endif
