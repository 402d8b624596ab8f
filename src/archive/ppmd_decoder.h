// The PPMd coder of the container: variant H with the 7z range coder. The
// properties give the model order and its memory size; the model must have
// exactly that memory, since running out of it is part of the format.
#ifndef QUILLMARK_ARCHIVE_PPMD_DECODER_H
#define QUILLMARK_ARCHIVE_PPMD_DECODER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "decode_stream.h"
#include "ppmd_model.h"

namespace qm::archive {

struct PpmdProperties {
  unsigned order = 0;
  uint32_t memorySize = 0;
};

// Throws ArchiveError for properties no encoder writes, or a memory size
// beyond what this build agrees to allocate.
PpmdProperties ParsePpmdProperties(const std::vector<uint8_t>& properties);

class PpmdStream : public DecodeStream {
 public:
  PpmdStream(std::unique_ptr<DecodeStream> input, const PpmdProperties& properties,
             uint64_t outSize);
  size_t Read(std::span<uint8_t> out) override;

 private:
  BufferedInput input_;
  ppmd::RangeDecoder rangeDecoder_;
  ppmd::Model model_;
  uint64_t remaining_;
  bool started_ = false;
};

}  // namespace qm::archive

#endif
