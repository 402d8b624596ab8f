// Random access to the archive bytes: a host file in the library, memory in
// the fuzz target and unit tests.
#ifndef QUILLMARK_ARCHIVE_BYTE_SOURCE_H
#define QUILLMARK_ARCHIVE_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::archive {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly out.size() bytes at offset; a short file is a truncated
  // archive (ArchiveError).
  virtual void ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
  uint64_t Size() const override { return data_.size(); }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override;

 private:
  std::span<const uint8_t> data_;
};

}  // namespace qm::archive

#endif
