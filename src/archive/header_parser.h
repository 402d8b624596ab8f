// Parses the container's header records (streams, folders, substreams,
// entry properties) from plain header bytes. Decoding an encoded header is
// the archive reader's job; this unit only reads structures.
#ifndef QUILLMARK_ARCHIVE_HEADER_PARSER_H
#define QUILLMARK_ARCHIVE_HEADER_PARSER_H

#include "archive_database.h"
#include "byte_reader.h"

namespace qm::archive {

enum HeaderId : uint64_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kCTime = 0x12,
  kATime = 0x13,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
  kDummy = 0x19,
};

// Reads a streams-info record (after its leading id has been consumed by the
// caller, as both the main header and the encoded header start that way).
StreamsInfo ReadStreamsInfo(ByteReader& reader);

// Reads a plain header (after its kHeader id) into database.streams and
// database.entries, and ties entries to folders.
void ReadHeader(ByteReader& reader, Database& database);

}  // namespace qm::archive

#endif
