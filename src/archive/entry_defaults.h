// What an entry lacks is taken from the archive file, as 7-Zip does: an
// entry without a name (an archive made from standard input) is extracted
// under the archive's own name, and one without a time gets the archive's.
#ifndef QUILLMARK_ARCHIVE_ENTRY_DEFAULTS_H
#define QUILLMARK_ARCHIVE_ENTRY_DEFAULTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "archive_database.h"

namespace qm::archive {

// The archive's file name without its extension ("data.7z" gives "data");
// a name without one gets a '~' instead, so that the entry never takes the
// archive's own place.
std::u16string DefaultEntryName(std::u16string_view archiveFileName);

void ApplyEntryDefaults(Database& database, std::u16string_view archiveFileName,
                        uint64_t archiveModified);

}  // namespace qm::archive

#endif
