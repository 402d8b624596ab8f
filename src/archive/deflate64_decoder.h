// Deflate64: Deflate with a 64 KiB window, a length code carrying 16 extra
// bits and two more distance codes. No maintained library exposes it, so
// the format is decoded here.
#ifndef QUILLMARK_ARCHIVE_DEFLATE64_DECODER_H
#define QUILLMARK_ARCHIVE_DEFLATE64_DECODER_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode_stream.h"

namespace qm::archive {

// Least-significant-bit-first reading; a read past the end of the input is
// damage, never zeros.
class BitInput {
 public:
  explicit BitInput(std::unique_ptr<DecodeStream> input) : input_(std::move(input)) {}
  // The next n bits (n <= 32), zero-padded when the input has fewer.
  uint32_t Peek(int n) {
    if (count_ < n) Fill();
    return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
  }
  void Drop(int n);
  uint32_t Bits(int n) {
    const uint32_t value = Peek(n);
    Drop(n);
    return value;
  }
  void AlignToByte() { Drop(count_ % 8); }

 private:
  void Fill();

  BufferedInput input_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// A canonical prefix code as a single lookup table indexed by the next
// (bit-reversed) code bits.
class HuffmanTable {
 public:
  // Throws ArchiveError when the lengths over-subscribe the code space.
  void Build(const uint8_t* lengths, size_t count);
  uint32_t Decode(BitInput& input) const;

 private:
  std::vector<uint16_t> table_;  // symbol << 4 | length; length 0: no code
  int bits_ = 0;
};

class Deflate64Stream : public DecodeStream {
 public:
  explicit Deflate64Stream(std::unique_ptr<DecodeStream> input);
  size_t Read(std::span<uint8_t> out) override;

 private:
  enum class State { kBlockStart, kStored, kCompressed, kDone };
  void StartBlock();
  void ReadDynamicTables();
  void Put(uint8_t byte) {
    window_[position_++ & kWindowMask] = byte;
    if (produced_ < kWindowSize) ++produced_;
  }

  static constexpr uint32_t kWindowSize = 1u << 16;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;
  BitInput input_;
  State state_ = State::kBlockStart;
  bool finalBlock_ = false;
  HuffmanTable literals_;
  HuffmanTable distances_;
  std::vector<uint8_t> window_;
  uint32_t position_ = 0;
  uint32_t produced_ = 0;  // up to the window size: how far back a match may reach
  uint32_t storedLeft_ = 0;
  uint32_t copyLeft_ = 0;
  uint32_t copyDistance_ = 0;
};

}  // namespace qm::archive

#endif
