// Writes the package's resource archive: a 7z archive with one solid LZMA2
// folder and an uncompressed header, which the archive library reads.
#ifndef QUILLMARK_TOOLS_PACK_SEVEN_ZIP_WRITER_H
#define QUILLMARK_TOOLS_PACK_SEVEN_ZIP_WRITER_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "seven_zip_format.h"

namespace qm::pack {

struct ArchiveEntry {
  std::string name;  // "/"-separated, UTF-8, relative
  bool directory = false;
  std::string data;              // the content when made in memory...
  std::filesystem::path source;  // ...or the file read while packing
  uint64_t modified = 0;         // FILETIME: 100 ns units since 1601
  uint32_t attributes = 0;
};

// The entries for a folder's contents (the folder itself not included),
// folders before their contents and names in byte order, so that the same
// folder gives the same archive. Modification times later than
// `latestTime` (seconds since 1970) are moved back to it, as reproducible
// builds ask through SOURCE_DATE_EPOCH.
std::vector<ArchiveEntry> CollectArchiveEntries(const std::filesystem::path& folder,
                                                std::optional<int64_t> latestTime);

// The Windows attribute of a file in the archive.
inline constexpr uint32_t kArchiveAttribute = archive::kAttributeArchive;

// A file's modification time as the archive stores it, no later than
// `latestTime` (seconds since 1970) when given.
uint64_t ArchiveTimeOf(const std::filesystem::path& path, std::optional<int64_t> latestTime);

// Writes the archive to target. Files with data are compressed together in
// entry order, on all cores, read a piece at a time: memory stays what the
// compressor takes, whatever the data's size. Empty files and folders carry
// no stream.
void WriteSevenZip(const std::vector<ArchiveEntry>& entries, const std::filesystem::path& target);

}  // namespace qm::pack

#endif
