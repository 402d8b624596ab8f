// A pull stream of decoded bytes. Coders are stacked as a tree of these,
// each pulling from its inputs, so a folder decodes with bounded buffers
// however large it is.
#ifndef QUILLMARK_ARCHIVE_DECODE_STREAM_H
#define QUILLMARK_ARCHIVE_DECODE_STREAM_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "byte_source.h"

namespace qm::archive {

class DecodeStream {
 public:
  virtual ~DecodeStream() = default;
  // Fills up to out.size() bytes and returns how many; 0 only at the end.
  virtual size_t Read(std::span<uint8_t> out) = 0;
};

// One packed stream of the archive file.
class PackedStream : public DecodeStream {
 public:
  PackedStream(const ByteSource& source, uint64_t offset, uint64_t size)
      : source_(source), offset_(offset), remaining_(size) {}
  size_t Read(std::span<uint8_t> out) override;

 private:
  const ByteSource& source_;
  uint64_t offset_;
  uint64_t remaining_;
};

// Holds a coder to the output size the header gives it: never more, and
// ending early is damage. The sizes we decode by are then the header's.
class ExactSizeStream : public DecodeStream {
 public:
  ExactSizeStream(std::unique_ptr<DecodeStream> inner, uint64_t size)
      : inner_(std::move(inner)), remaining_(size) {}
  size_t Read(std::span<uint8_t> out) override;

 private:
  std::unique_ptr<DecodeStream> inner_;
  uint64_t remaining_;
};

// Byte-at-a-time access over a stream, for decoders that parse their input
// (the branch converter's four streams).
class BufferedInput {
 public:
  explicit BufferedInput(std::unique_ptr<DecodeStream> stream, size_t bufferSize = 1 << 16)
      : stream_(std::move(stream)), buffer_(bufferSize) {}
  bool Next(uint8_t& byte) {
    if (pos_ == end_ && !Refill()) return false;
    byte = buffer_[pos_++];
    return true;
  }
  // Copies up to out.size() buffered-or-fresh bytes; 0 at the end.
  size_t ReadSome(std::span<uint8_t> out);

 private:
  bool Refill();

  std::unique_ptr<DecodeStream> stream_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

}  // namespace qm::archive

#endif
