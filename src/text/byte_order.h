// Integers and UTF-16 code units as binary formats store them: executable
// images, version resources, form streams, archive headers, registry values
// and text files with a byte-order mark. Bytes past the end read as zero, so
// that a reader of outside data never reads beyond what it holds; where a
// short field means damage, the reader checks the length itself.
#ifndef QUILLMARK_TEXT_BYTE_ORDER_H
#define QUILLMARK_TEXT_BYTE_ORDER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// The unsigned integer of `width` bytes (at most 8) at `at`, low byte first.
uint64_t ReadLittleEndian(std::span<const uint8_t> bytes, size_t at, size_t width);
uint64_t ReadLittleEndian(std::string_view bytes, size_t at, size_t width);

enum class ByteOrder { kLittleEndian, kBigEndian };

// The UTF-16 code units of `bytes`, two per unit in `order`; an odd last
// byte is dropped.
std::u16string Utf16FromBytes(std::string_view bytes, ByteOrder order);

}  // namespace qm

#endif
