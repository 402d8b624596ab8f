// BZip2 through libbz2. Encoders that split the data write several streams
// one after another; they decode as one.
#ifndef QUILLMARK_ARCHIVE_BZIP2_DECODER_H
#define QUILLMARK_ARCHIVE_BZIP2_DECODER_H

#include <bzlib.h>

#include <memory>
#include <vector>

#include "decode_stream.h"

namespace qm::archive {

class Bzip2Stream : public DecodeStream {
 public:
  explicit Bzip2Stream(std::unique_ptr<DecodeStream> input);
  ~Bzip2Stream() override;
  Bzip2Stream(const Bzip2Stream&) = delete;
  Bzip2Stream& operator=(const Bzip2Stream&) = delete;
  size_t Read(std::span<uint8_t> out) override;

 private:
  void Start();
  void Stop();

  std::unique_ptr<DecodeStream> input_;
  bz_stream stream_{};
  std::vector<uint8_t> inBuffer_;
  bool started_ = false;
  bool inputEnded_ = false;
};

}  // namespace qm::archive

#endif
