// The four-stream x86 branch converter: call and jump targets travel in
// their own streams, chosen per opcode by a range-coded bit.
#ifndef QUILLMARK_ARCHIVE_BCJ2_DECODER_H
#define QUILLMARK_ARCHIVE_BCJ2_DECODER_H

#include <array>
#include <cstdint>
#include <memory>

#include "decode_stream.h"

namespace qm::archive {

class Bcj2Stream : public DecodeStream {
 public:
  // Inputs in the container's order: main, call, jump, range coder.
  Bcj2Stream(std::unique_ptr<DecodeStream> main, std::unique_ptr<DecodeStream> call,
             std::unique_ptr<DecodeStream> jump, std::unique_ptr<DecodeStream> rangeCoder,
             uint64_t outSize);
  size_t Read(std::span<uint8_t> out) override;

 private:
  bool DecodeBit(uint16_t& prob);
  uint8_t RangeByte();
  uint32_t Target(BufferedInput& input);

  BufferedInput main_;
  BufferedInput call_;
  BufferedInput jump_;
  BufferedInput rc_;
  uint64_t outSize_;
  uint64_t emitted_ = 0;  // bytes produced so far, pending ones included
  bool rcStarted_ = false;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
  uint8_t prev_ = 0;
  std::array<uint16_t, 258> probs_;
  std::array<uint8_t, 4> pending_{};
  size_t pendingPos_ = 4;
};

}  // namespace qm::archive

#endif
