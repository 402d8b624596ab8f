// LZMA, LZMA2 and the branch/delta filters stacked on them, decoded by
// liblzma's raw decoder as one chain.
#ifndef QUILLMARK_ARCHIVE_LZMA_CHAIN_H
#define QUILLMARK_ARCHIVE_LZMA_CHAIN_H

#include <lzma.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "archive_database.h"
#include "decode_stream.h"

namespace qm::archive {

// The largest dictionary we agree to allocate. A dictionary never needs to be
// larger than the data it decodes, so the chain also clamps to the output
// size; this cap only bites on huge claims. Fuzz builds lower it so that a
// claimed size cannot exhaust the fuzzer's memory limit.
#if defined(TUL_DICTIONARY_LIMIT)
constexpr uint64_t kMaxDictionarySize = TUL_DICTIONARY_LIMIT;
#elif UINTPTR_MAX == 0xFFFFFFFFu
constexpr uint64_t kMaxDictionarySize = uint64_t{1} << 30;
#else
constexpr uint64_t kMaxDictionarySize = 0xFFFFFFFFu;
#endif

// One step of a chain, outermost (the folder's output side) first; the last
// step is LZMA or LZMA2, or Copy when the filters sit on data that is not
// compressed (the input then comes through StoredAsLzma2Stream).
struct ChainStep {
  MethodId method;
  const std::vector<uint8_t>* properties;
  uint64_t outSize;  // the step's output size from the header
};

bool IsLzmaFilter(uint64_t method);      // branch converters and delta
bool IsLzmaCompressor(uint64_t method);  // LZMA and LZMA2
// A branch converter's optional start offset: no properties, or four bytes.
uint32_t BranchStartOffset(const std::vector<uint8_t>& properties);

// liblzma runs filters only in front of a compressor. Stored data is handed
// to it as LZMA2's uncompressed chunks, so filters over Copy (which 7zz
// writes for executables) or over other coders decode the same way.
class StoredAsLzma2Stream : public DecodeStream {
 public:
  explicit StoredAsLzma2Stream(std::unique_ptr<DecodeStream> input)
      : input_(std::move(input)), chunk_(3 + kChunkData) {}
  size_t Read(std::span<uint8_t> out) override;

 private:
  static constexpr size_t kChunkData = 1 << 16;  // the largest uncompressed chunk
  std::unique_ptr<DecodeStream> input_;
  std::vector<uint8_t> chunk_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool first_ = true;
  bool ended_ = false;
};

class LzmaChainStream : public DecodeStream {
 public:
  LzmaChainStream(std::unique_ptr<DecodeStream> input, const std::vector<ChainStep>& steps);
  ~LzmaChainStream() override;
  LzmaChainStream(const LzmaChainStream&) = delete;
  LzmaChainStream& operator=(const LzmaChainStream&) = delete;
  size_t Read(std::span<uint8_t> out) override;

 private:
  std::unique_ptr<DecodeStream> input_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<uint8_t> inBuffer_;
  bool inputEnded_ = false;
  bool finished_ = false;
};

}  // namespace qm::archive

#endif
