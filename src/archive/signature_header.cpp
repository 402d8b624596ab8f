/*
 * Reads the 32 bytes at offset 0 of the source and returns where the next header lies and its CRC.
 * Unknown files and versions fail as unsupported, a header reaching past the end fails as corrupt,
 * and bad start-header fields give nothing.
 */
#include "signature_header.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive_error.h"
#include "byte_reader.h"
#include "crc32.h"
#include "tul_api.h"

namespace qm::archive {

std::optional<SignatureHeader> ReadSignatureHeader(const ByteSource& source) {
  if (source.Size() < kSignatureHeaderSize) {
    // Too short to say what it is; a matching prefix means a cut archive.
    std::array<uint8_t, 6> prefix{};
    // A 3-byte file compares only its 3 bytes against the signature; an empty file is always
    // reported as not an archive.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(source.Size(), prefix.size()));
    source.ReadAt(0, std::span(prefix).first(n));
    if (n > 0 && std::memcmp(prefix.data(), kSignature, n) == 0)
      Fail(TUL_ERROR_CORRUPT, "archive is truncated");
    Fail(TUL_ERROR_UNSUPPORTED, "not an archive");
  }
  std::array<uint8_t, kSignatureHeaderSize> raw{};
  source.ReadAt(0, raw);
  if (std::memcmp(raw.data(), kSignature, sizeof kSignature) != 0)
    Fail(TUL_ERROR_UNSUPPORTED, "not an archive");
  if (raw[6] != 0) Fail(TUL_ERROR_UNSUPPORTED, "unknown container version");
  ByteReader reader(std::span<const uint8_t>(raw).subspan(8));
  const uint32_t startCrc = reader.UInt32();
  // The CRC stored at bytes 8-11 covers bytes 12-31, which are the three fields read below.
  if (Crc32(std::span(raw).subspan(12)) != startCrc) return std::nullopt;
  SignatureHeader header;
  header.nextHeaderOffset = reader.UInt64();
  header.nextHeaderSize = reader.UInt64();
  header.nextHeaderCrc = reader.UInt32();
  const uint64_t room = source.Size() - kSignatureHeaderSize;
  // Subtracting rather than adding avoids overflow. For example, a 1000-byte file leaves 968 bytes
  // of room, so offset 900 with size 100 fails because 100 > 68.
  if (header.nextHeaderOffset > room || header.nextHeaderSize > room - header.nextHeaderOffset)
    Fail(TUL_ERROR_CORRUPT, "archive is truncated");
  return header;
}

}  // namespace qm::archive
