/*
 * Implements the leaf and wrapper streams and the read buffer: PackedStream reads a byte range of
 * the source, ExactSizeStream caps and checks another stream's length, and BufferedInput serves
 * small reads from a block fetched in one call.
 */
#include "decode_stream.h"

#include <algorithm>
#include <cstring>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {

size_t PackedStream::Read(std::span<uint8_t> out) {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(out.size(), remaining_));
  if (n == 0) return 0;
  source_.ReadAt(offset_, out.first(n));
  offset_ += n;
  remaining_ -= n;
  return n;
}

size_t ExactSizeStream::Read(std::span<uint8_t> out) {
  const size_t want = static_cast<size_t>(std::min<uint64_t>(out.size(), remaining_));
  if (want == 0) return 0;
  const size_t n = inner_->Read(out.first(want));
  // Once remaining_ reaches zero the inner stream is never read again, so any extra output it has
  // is ignored.
  if (n == 0) Fail(TUL_ERROR_CORRUPT, "coded data ends early");
  remaining_ -= n;
  return n;
}

bool BufferedInput::Refill() {
  pos_ = 0;
  end_ = stream_->Read(buffer_);
  return end_ != 0;
}

size_t BufferedInput::ReadSome(std::span<uint8_t> out) {
  if (pos_ == end_) {
    // Large reads skip the buffer.
    if (out.size() >= buffer_.size()) return stream_->Read(out);
    if (!Refill()) return 0;
  }
  const size_t n = std::min(out.size(), end_ - pos_);
  std::memcpy(out.data(), buffer_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace qm::archive
