/*
 * Wraps zlib's inflate as a DecodeStream: compressed bytes are pulled into inBuffer_ only after
 * zlib has consumed the previous batch, and each Read runs inflate until some output appears or
 * the stream ends.
 */
#include "deflate_decoder.h"

#include <algorithm>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {

DeflateStream::DeflateStream(std::unique_ptr<DecodeStream> input)
    : input_(std::move(input)), inBuffer_(1 << 16) {
  // Negative window bits: raw data, no zlib wrapper.
  const int ret = inflateInit2(&stream_, -MAX_WBITS);
  if (ret == Z_MEM_ERROR) Fail(TUL_ERROR_NO_MEMORY, "out of memory for Deflate");
  if (ret != Z_OK) Fail(TUL_ERROR_UNSUPPORTED, "Deflate cannot start");
}

DeflateStream::~DeflateStream() { inflateEnd(&stream_); }

size_t DeflateStream::Read(std::span<uint8_t> out) {
  if (finished_ || out.empty()) return 0;
  stream_.next_out = out.data();
  // avail_out is a uInt, so one call asks for at most 1 GiB; the loop below repeats until a byte
  // is written, keeping 0 for the end.
  stream_.avail_out = static_cast<uInt>(std::min<size_t>(out.size(), 1u << 30));
  const uInt room = stream_.avail_out;
  while (stream_.avail_out == room) {
    if (stream_.avail_in == 0 && !inputEnded_) {
      const size_t n = input_->Read(inBuffer_);
      // After a zero-length read inflate runs with no input and returns Z_BUF_ERROR if it still
      // needs more.
      inputEnded_ = n == 0;
      stream_.next_in = inBuffer_.data();
      stream_.avail_in = static_cast<uInt>(n);
    }
    const int ret = inflate(&stream_, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) {
      finished_ = true;
      break;
    }
    if (ret == Z_MEM_ERROR) Fail(TUL_ERROR_NO_MEMORY, "out of memory while decoding");
    // Z_BUF_ERROR: no progress was possible, which with the input at its
    // end means the data stops mid-stream.
    if (ret == Z_BUF_ERROR && inputEnded_) Fail(TUL_ERROR_CORRUPT, "compressed data ends early");
    if (ret != Z_OK && ret != Z_BUF_ERROR) Fail(TUL_ERROR_CORRUPT, "compressed data is damaged");
  }
  return room - stream_.avail_out;
}

}  // namespace qm::archive
