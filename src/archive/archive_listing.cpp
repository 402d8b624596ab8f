/*
 * Builds the flat entry records the listing hands out from a parsed Database, leaving out deletion
 * markers. Each name is stored twice, once in the host code page and once as UTF-16, both with
 * backslashes. The member vectors own that storage, and the records point into it.
 */
#include "archive_listing.h"

#include <algorithm>

#include "host_text.h"

namespace qm::archive {

std::string ReportedName(const std::u16string& name) {
  std::string reported = ToHostCodePage(name);
  std::replace(reported.begin(), reported.end(), '/', '\\');
  return reported;
}

ArchiveListing::ArchiveListing(const Database& database) {
  // Deletion markers of update archives are not entries anyone can extract.
  for (const Entry& entry : database.entries) {
    if (entry.isAnti) continue;
    names_.push_back(ReportedName(entry.name));
    std::u16string wide = entry.name;
    std::replace(wide.begin(), wide.end(), u'/', u'\\');
    wideNames_.push_back(std::move(wide));
  }
  // Both passes skip the same entries, so next stays in step across names_, wideNames_ and
  // records_. The name vectors are complete before any c_str() pointer is taken, so no later
  // growth can move the strings.
  records_.reserve(names_.size());
  size_t next = 0;
  for (const Entry& entry : database.entries) {
    if (entry.isAnti) continue;
    TulArchiveEntry record{};
    record.name = names_[next].c_str();
    record.wideName = reinterpret_cast<const uint16_t*>(wideNames_[next].c_str());
    record.size = entry.size;
    record.packedSize = entry.packedSize;
    record.modified = entry.modified.value_or(0);
    record.attributes =
        entry.attributes.value_or(0) | (entry.isDirectory ? kAttributeDirectory : 0u);
    records_.push_back(record);
    ++next;
  }
}

}  // namespace qm::archive
