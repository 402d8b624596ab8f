// Opens an archive: signature header, then the header (decoding it first
// when it is stored compressed or encrypted), into a Database.
#ifndef QUILLMARK_ARCHIVE_ARCHIVE_READER_H
#define QUILLMARK_ARCHIVE_ARCHIVE_READER_H

#include "aes_decoder.h"
#include "archive_database.h"
#include "byte_source.h"

namespace qm::archive {

// A decoded header larger than this is not one an encoder wrote; the limit
// keeps a small archive from claiming a huge header.
constexpr uint64_t kMaxHeaderSize = uint64_t{256} << 20;

Database ReadArchive(const ByteSource& source, KeyProvider& keys);

// Decodes a whole folder into memory, checking its CRC. Only for headers;
// file data always streams.
std::vector<uint8_t> DecodeFolderToMemory(const ByteSource& source, const StreamsInfo& streams,
                                          const std::vector<uint64_t>& packOffsets, size_t folder,
                                          KeyProvider& keys, uint64_t limit);

}  // namespace qm::archive

#endif
