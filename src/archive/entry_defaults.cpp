/*
 * Fills nameless or undated entries from the archive's file name and time; a name whose only dot
 * is first, such as ".7z", keeps its whole name plus '~'.
 */
#include "entry_defaults.h"

namespace qm::archive {

std::u16string DefaultEntryName(std::u16string_view archiveFileName) {
  const size_t dot = archiveFileName.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0)
    return std::u16string(archiveFileName.substr(0, dot));
  return std::u16string(archiveFileName) + u'~';
}

void ApplyEntryDefaults(Database& database, std::u16string_view archiveFileName,
                        uint64_t archiveModified) {
  for (Entry& entry : database.entries) {
    if (entry.name.empty()) entry.name = DefaultEntryName(archiveFileName);
    if (!entry.modified) entry.modified = archiveModified;
  }
}

}  // namespace qm::archive
