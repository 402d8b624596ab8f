/*
 * Reads the five PPMd property bytes, an order and a little-endian memory size, and checks them
 * against the model's limits and this build's cap. Decoding yields one symbol per output byte
 * until outSize bytes are done or the end mark appears. The range decoder is started by the first
 * Read that has bytes to produce.
 */
#include "ppmd_decoder.h"

#include "archive_error.h"
#include "lzma_chain.h"
#include "text/byte_order.h"
#include "tul_api.h"

namespace qm::archive {

PpmdProperties ParsePpmdProperties(const std::vector<uint8_t>& properties) {
  if (properties.size() != 5) Fail(TUL_ERROR_UNSUPPORTED, "unsupported coder properties");
  PpmdProperties parsed;
  parsed.order = properties[0];
  parsed.memorySize = static_cast<uint32_t>(ReadLittleEndian(properties, 1, 4));
  if (parsed.order < ppmd::kMinOrder || parsed.order > ppmd::kMaxOrder ||
      parsed.memorySize < ppmd::kMinMemory || parsed.memorySize > ppmd::kMaxMemory)
    Fail(TUL_ERROR_UNSUPPORTED, "unsupported coder properties");
  // Unlike a dictionary the model's memory cannot be cut to the data's size.
  if (parsed.memorySize > kMaxDictionarySize)
    Fail(TUL_ERROR_NO_MEMORY, "PPMd memory beyond this build's limit");
  return parsed;
}

// Members are initialised in declaration order, so input_ is built before rangeDecoder_, which is
// built from it.
PpmdStream::PpmdStream(std::unique_ptr<DecodeStream> input, const PpmdProperties& properties,
                       uint64_t outSize)
    : input_(std::move(input)),
      rangeDecoder_(input_),
      model_(properties.memorySize, properties.order),
      remaining_(outSize) {}

size_t PpmdStream::Read(std::span<uint8_t> out) {
  // With outSize 0 the range decoder is never started, and Read returns 0.
  if (!started_ && remaining_ > 0) {
    if (!rangeDecoder_.Start()) Fail(TUL_ERROR_CORRUPT, "compressed data is damaged");
    started_ = true;
  }
  size_t n = 0;
  while (n < out.size() && remaining_ > 0) {
    const int symbol = model_.DecodeSymbol(rangeDecoder_);
    if (symbol == ppmd::Model::kEndMark) {
      remaining_ = 0;  // the data ends here; the size check sees if early
      break;
    }
    if (symbol < 0) Fail(TUL_ERROR_CORRUPT, "compressed data is damaged");
    out[n++] = static_cast<uint8_t>(symbol);
    --remaining_;
  }
  return n;
}

}  // namespace qm::archive
