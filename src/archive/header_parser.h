// Parses the container's header records (streams, folders, substreams,
// entry properties) from plain header bytes. Decoding an encoded header is
// the archive reader's job; this unit only reads structures.
#ifndef QUILLMARK_ARCHIVE_HEADER_PARSER_H
#define QUILLMARK_ARCHIVE_HEADER_PARSER_H

#include "archive_database.h"
#include "byte_reader.h"
#include "seven_zip_format.h"

namespace qm::archive {

// Reads a streams-info record (after its leading id has been consumed by the
// caller, as both the main header and the encoded header start that way).
StreamsInfo ReadStreamsInfo(ByteReader& reader);

// Reads a plain header (after its kHeader id) into database.streams and
// database.entries, and ties entries to folders.
void ReadHeader(ByteReader& reader, Database& database);

}  // namespace qm::archive

#endif
