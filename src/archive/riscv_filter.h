// The RISC-V branch converter. The encoder made the targets of JAL and of
// AUIPC pairs absolute (and stored pair addresses big-endian) so that they
// compress; decoding makes them relative again. liblzma before 5.6 lacks
// the filter, so it runs here as a stream of its own.
#ifndef QUILLMARK_ARCHIVE_RISCV_FILTER_H
#define QUILLMARK_ARCHIVE_RISCV_FILTER_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decode_stream.h"

namespace qm::archive {

// Converts data in place, data[0] being at stream position `position`.
// Returns how many leading bytes are final; the rest are decided only with
// the bytes that follow them.
size_t RiscVDecode(std::span<uint8_t> data, uint32_t position);

class RiscVStream : public DecodeStream {
 public:
  RiscVStream(std::unique_ptr<DecodeStream> input, uint32_t startOffset);
  size_t Read(std::span<uint8_t> out) override;

 private:
  std::unique_ptr<DecodeStream> input_;
  std::vector<uint8_t> buffer_;
  uint32_t position_;  // stream position of buffer_[0]
  size_t pos_ = 0;     // next byte to hand out
  size_t ready_ = 0;   // converted bytes
  size_t end_ = 0;     // bytes in the buffer
  bool inputEnded_ = false;
};

}  // namespace qm::archive

#endif
