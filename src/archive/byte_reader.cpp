/*
 * Reads header fields from a span at a moving position, throwing a corrupt-archive error rather
 * than reading past the end. Multi-byte integers are little-endian.
 */
#include "byte_reader.h"

#include "archive_error.h"
#include "text/byte_order.h"
#include "tul_api.h"

namespace qm::archive {

uint8_t ByteReader::Byte() {
  if (pos_ >= data_.size()) Fail(TUL_ERROR_CORRUPT, "header ends early");
  return data_[pos_++];
}

uint32_t ByteReader::UInt32() { return static_cast<uint32_t>(ReadLittleEndian(Bytes(4), 0, 4)); }

uint64_t ByteReader::UInt64() { return ReadLittleEndian(Bytes(8), 0, 8); }

uint64_t ByteReader::Number() {
  const uint8_t first = Byte();
  uint8_t mask = 0x80;
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    if ((first & mask) == 0) {
      // Example: a first byte of 0x85 has its top bit set, so one extra byte b0 is read. Bit 0x40
      // is clear, so the value is b0 | (0x85 & 0x3F) << 8. A first byte below 0x80 is the value
      // itself.
      const uint64_t high = first & (mask - 1u);
      return value | (high << (8 * i));
    }
    value |= uint64_t{Byte()} << (8 * i);
    mask >>= 1;
  }
  // A first byte of 0xFF: all eight following bytes form the value.
  return value;
}

size_t ByteReader::Count(bool bitsPerItem) {
  const uint64_t n = Number();
  const uint64_t room = bitsPerItem ? uint64_t{Remaining()} * 8 + 8 : Remaining();
  if (n > room) Fail(TUL_ERROR_CORRUPT, "count exceeds the header");
  return static_cast<size_t>(n);
}

std::span<const uint8_t> ByteReader::Bytes(uint64_t n) {
  if (n > Remaining()) Fail(TUL_ERROR_CORRUPT, "header ends early");
  auto part = data_.subspan(pos_, static_cast<size_t>(n));
  pos_ += static_cast<size_t>(n);
  return part;
}

}  // namespace qm::archive
