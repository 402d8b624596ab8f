/*
 * Reads little-endian unsigned integers of up to eight bytes from bytes or a string, where bytes
 * past the end read as zero, and pairs bytes into UTF-16 code units in either byte order.
 */
#include "text/byte_order.h"

namespace qm {

uint64_t ReadLittleEndian(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint64_t value = 0;
  if (at >= bytes.size()) return value;
  // The loop stops at the width, at eight bytes and at the end of the data; e.g. size 5, at 3,
  // width 4 reads bytes 3 and 4 only, leaving the high bytes zero.
  for (size_t i = 0; i < width && i < 8 && i < bytes.size() - at; ++i) {
    value |= uint64_t{bytes[at + i]} << (8 * i);
  }
  return value;
}

uint64_t ReadLittleEndian(std::string_view bytes, size_t at, size_t width) {
  return ReadLittleEndian({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, at,
                          width);
}

std::u16string Utf16FromBytes(std::string_view bytes, ByteOrder order) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<uint8_t>(bytes[2 * i]);
    const auto second = static_cast<uint8_t>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(order == ByteOrder::kLittleEndian ? second << 8 | first
                                                                       : first << 8 | second);
  }
  return units;
}

}  // namespace qm
