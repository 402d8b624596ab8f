/*
 * Wraps libbz2 to decode several concatenated BZip2 streams as one. Read refills a 64 KiB input
 * buffer and starts a decompressor lazily. At each stream end it stops the decompressor, so the
 * bytes that follow begin a new stream. The input may end cleanly only between streams.
 */
#include "bzip2_decoder.h"

#include <algorithm>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {

Bzip2Stream::Bzip2Stream(std::unique_ptr<DecodeStream> input)
    : input_(std::move(input)), inBuffer_(1 << 16) {}

Bzip2Stream::~Bzip2Stream() { Stop(); }

// Neither call touches the input fields, so bytes after one stream stay
// pending for the next.
void Bzip2Stream::Start() {
  const int ret = BZ2_bzDecompressInit(&stream_, 0, 0);
  if (ret == BZ_MEM_ERROR) Fail(TUL_ERROR_NO_MEMORY, "out of memory for BZip2");
  if (ret != BZ_OK) Fail(TUL_ERROR_UNSUPPORTED, "BZip2 cannot start");
  started_ = true;
}

void Bzip2Stream::Stop() {
  if (started_) BZ2_bzDecompressEnd(&stream_);
  started_ = false;
}

size_t Bzip2Stream::Read(std::span<uint8_t> out) {
  size_t produced = 0;
  // Loops until output appears, since one call may only consume input or finish a stream.
  while (produced == 0 && !out.empty()) {
    if (stream_.avail_in == 0 && !inputEnded_) {
      const size_t n = input_->Read(inBuffer_);
      inputEnded_ = n == 0;
      stream_.next_in = reinterpret_cast<char*>(inBuffer_.data());
      stream_.avail_in = static_cast<unsigned>(n);
    }
    if (!started_) {
      // Between streams: the end of the input is the end of the data.
      if (stream_.avail_in == 0) return 0;
      Start();
    }
    const unsigned before = stream_.avail_in;
    stream_.next_out = reinterpret_cast<char*>(out.data());
    // avail_out is unsigned; the 2^30 cap keeps the cast in range for very large spans.
    stream_.avail_out = static_cast<unsigned>(std::min<size_t>(out.size(), 1u << 30));
    const unsigned room = stream_.avail_out;
    const int ret = BZ2_bzDecompress(&stream_);
    produced = room - stream_.avail_out;
    if (ret == BZ_STREAM_END) {
      Stop();
      continue;
    }
    if (ret == BZ_MEM_ERROR) Fail(TUL_ERROR_NO_MEMORY, "out of memory while decoding");
    if (ret != BZ_OK) Fail(TUL_ERROR_CORRUPT, "compressed data is damaged");
    // No output, no input consumed and no more input to come means the stream was cut short.
    if (produced == 0 && stream_.avail_in == before && inputEnded_)
      Fail(TUL_ERROR_CORRUPT, "compressed data ends early");
  }
  return produced;
}

}  // namespace qm::archive
