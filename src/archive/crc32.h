// The container's checksum (CRC-32, as zlib computes it: zlib's tables run
// at twice liblzma's speed, which shows when stored data is copied).
#ifndef QUILLMARK_ARCHIVE_CRC32_H
#define QUILLMARK_ARCHIVE_CRC32_H

#include <zlib.h>

#include <cstdint>
#include <span>

namespace qm::archive {

inline uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> data) {
  return static_cast<uint32_t>(crc32_z(crc, data.data(), data.size()));
}

inline uint32_t Crc32(std::span<const uint8_t> data) { return UpdateCrc32(0, data); }

}  // namespace qm::archive

#endif
