// The entry records OpenListArchive hands out, with the name storage they
// point into; one listing lives until CloseListArchive.
#ifndef QUILLMARK_ARCHIVE_ARCHIVE_LISTING_H
#define QUILLMARK_ARCHIVE_ARCHIVE_LISTING_H

#include <string>
#include <vector>

#include "archive_database.h"
#include "tul_api.h"

namespace qm::archive {

// The name as reported: host code page, '\' between folders.
std::string ReportedName(const std::u16string& name);

class ArchiveListing {
 public:
  explicit ArchiveListing(const Database& database);
  ArchiveListing(const ArchiveListing&) = delete;
  ArchiveListing& operator=(const ArchiveListing&) = delete;
  TulArchiveEntry* Entries() { return records_.data(); }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }

 private:
  std::vector<std::string> names_;
  std::vector<std::u16string> wideNames_;
  std::vector<TulArchiveEntry> records_;
};

}  // namespace qm::archive

#endif
