// Deflate through zlib's raw inflater.
#ifndef QUILLMARK_ARCHIVE_DEFLATE_DECODER_H
#define QUILLMARK_ARCHIVE_DEFLATE_DECODER_H

#include <zlib.h>

#include <memory>
#include <vector>

#include "decode_stream.h"

namespace qm::archive {

class DeflateStream : public DecodeStream {
 public:
  explicit DeflateStream(std::unique_ptr<DecodeStream> input);
  ~DeflateStream() override;
  // Copying would leave two objects sharing one zlib state, each calling inflateEnd on it.
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  size_t Read(std::span<uint8_t> out) override;

 private:
  std::unique_ptr<DecodeStream> input_;
  // Zero-initialised so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream stream_{};
  std::vector<uint8_t> inBuffer_;
  bool inputEnded_ = false;
  bool finished_ = false;
};

}  // namespace qm::archive

#endif
