// Bounds-checked reading of header bytes: every read past the end is a
// damaged archive, never an out-of-range access.
#ifndef QUILLMARK_ARCHIVE_BYTE_READER_H
#define QUILLMARK_ARCHIVE_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::archive {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  size_t Remaining() const { return data_.size() - pos_; }
  uint8_t Byte();
  uint32_t UInt32();
  uint64_t UInt64();
  // The container's variable-length number: the leading one bits of the
  // first byte count the extra little-endian bytes.
  uint64_t Number();
  // A number used as an element count: each element takes at least one byte
  // (or one bit, when bitsPerItem), so a count beyond what is left is damage
  // and would only make us allocate for data that is not there.
  size_t Count(bool bitsPerItem = false);
  std::span<const uint8_t> Bytes(uint64_t n);
  void Skip(uint64_t n) { Bytes(n); }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

}  // namespace qm::archive

#endif
