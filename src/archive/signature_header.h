// The fixed 32 bytes at the start of every archive: signature, version and
// where the header lies.
#ifndef QUILLMARK_ARCHIVE_SIGNATURE_HEADER_H
#define QUILLMARK_ARCHIVE_SIGNATURE_HEADER_H

#include <cstdint>
#include <optional>

#include "byte_source.h"
#include "seven_zip_format.h"

namespace qm::archive {

struct SignatureHeader {
  uint64_t nextHeaderOffset = 0;  // relative to the end of these 32 bytes
  uint64_t nextHeaderSize = 0;
  uint32_t nextHeaderCrc = 0;
};

// Checks signature and version, and that the header lies inside the file: a
// header past the end is a truncated archive. Nothing when the fields fail
// their own CRC: the start header is damaged, the archive may not be.
std::optional<SignatureHeader> ReadSignatureHeader(const ByteSource& source);

}  // namespace qm::archive

#endif
