// LZMA2 for the resource archive, compressed on all cores by liblzma's
// multi-threaded encoder. That encoder writes the .xz container: blocks
// compressed independently, each an LZMA2 stream that starts by resetting
// the dictionary. The blocks' LZMA2 data joined (each without its end
// marker) is one LZMA2 stream, which is what the 7z coder stores; this unit
// takes it out of the container as it comes.
#ifndef QUILLMARK_TOOLS_PACK_LZMA2_ENCODER_H
#define QUILLMARK_TOOLS_PACK_LZMA2_ENCODER_H

#include <lzma.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qm::pack {

// Reads the .xz container and hands on the LZMA2 data of its blocks without
// their end markers; stops at the index. Throws PackError on anything an
// encoder without sizes in its block headers or with a check would write.
class XzBlockData {
 public:
  using Sink = std::function<void(std::span<const uint8_t>)>;
  explicit XzBlockData(Sink sink) : sink_(std::move(sink)) {}
  void Feed(std::span<const uint8_t> bytes);
  bool AtIndex() const { return state_ == State::kIndex; }

 private:
  enum class State { kStreamHeader, kBlockHeader, kBlockData, kBlockPadding, kIndex };
  void StartBlock();

  Sink sink_;
  State state_ = State::kStreamHeader;
  std::vector<uint8_t> header_;  // the stream or block header gathered so far
  size_t headerSize_ = 12;
  uint64_t dataLeft_ = 0;  // the block's LZMA2 bytes still to come, end marker included
  uint64_t paddingLeft_ = 0;
};

class Lzma2Encoder {
 public:
  using Sink = XzBlockData::Sink;
  // expectedSize (what the input is thought to be) only caps the
  // dictionary: a dictionary larger than the data costs the reader memory.
  Lzma2Encoder(uint64_t expectedSize, Sink sink);
  ~Lzma2Encoder();
  Lzma2Encoder(const Lzma2Encoder&) = delete;
  Lzma2Encoder& operator=(const Lzma2Encoder&) = delete;

  void Write(std::span<const uint8_t> data);
  // Compresses what is left and adds the end marker.
  void Finish();
  // The coder's property byte (the dictionary size).
  uint8_t Property() const { return property_; }
  uint64_t PackedSize() const { return packedSize_; }

 private:
  void Run(lzma_action action);

  lzma_stream stream_ = LZMA_STREAM_INIT;
  XzBlockData blocks_;
  Sink sink_;
  std::vector<uint8_t> out_;
  uint8_t property_ = 0;
  uint64_t packedSize_ = 0;
};

}  // namespace qm::pack

#endif
