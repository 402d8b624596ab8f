/*
 * Undoes the x86 branch conversion. Bytes pass through from the main stream. After each E8, E9 or
 * 0F 8x opcode, a range-coded bit says whether a big-endian absolute target follows in the call
 * stream (E8) or the jump stream. If one does, it is turned back into a relative displacement and
 * emitted little-endian. pending_ keeps those four bytes across Read calls, and outSize_ caps the
 * output.
 */
#include "bcj2_decoder.h"

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr int kBitModelBits = 11;
constexpr uint16_t kBitModelTotal = 1u << kBitModelBits;
constexpr int kMoveBits = 5;

// E8 (call), E9 (jump) and the 0F 8x conditional jumps carry a target.
bool IsBranch(uint8_t prev, uint8_t b) {
  return (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80);
}

[[noreturn]] void Truncated() { Fail(TUL_ERROR_CORRUPT, "branch streams end early"); }

}  // namespace

Bcj2Stream::Bcj2Stream(std::unique_ptr<DecodeStream> main, std::unique_ptr<DecodeStream> call,
                       std::unique_ptr<DecodeStream> jump, std::unique_ptr<DecodeStream> rangeCoder,
                       uint64_t outSize)
    : main_(std::move(main), 1 << 18),
      call_(std::move(call)),
      jump_(std::move(jump)),
      rc_(std::move(rangeCoder)),
      outSize_(outSize) {
  probs_.fill(kBitModelTotal >> 1);
}

uint8_t Bcj2Stream::RangeByte() {
  uint8_t b = 0;
  if (!rc_.Next(b)) Truncated();
  return b;
}

bool Bcj2Stream::DecodeBit(uint16_t& prob) {
  if (!rcStarted_) {
    // The coder is primed with five bytes only on the first decoded bit, so data with no branch
    // opcodes never reads the range coder stream.
    for (int i = 0; i < 5; ++i) code_ = code_ << 8 | RangeByte();
    rcStarted_ = true;
  }
  // prob is the 11-bit chance of a 0 bit and moves 1/32 of the way toward the decoded bit.
  // Example: prob 1024 decoding a 0 gives 1024 + (1024 >> 5) = 1056.
  const uint32_t bound = (range_ >> kBitModelBits) * prob;
  bool bit;
  if (code_ < bound) {
    range_ = bound;
    prob = static_cast<uint16_t>(prob + ((kBitModelTotal - prob) >> kMoveBits));
    bit = false;
  } else {
    range_ -= bound;
    code_ -= bound;
    prob = static_cast<uint16_t>(prob - (prob >> kMoveBits));
    bit = true;
  }
  if (range_ < kTop) {
    range_ <<= 8;
    code_ = code_ << 8 | RangeByte();
  }
  return bit;
}

uint32_t Bcj2Stream::Target(BufferedInput& input) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t b = 0;
    if (!input.Next(b)) Truncated();
    value = value << 8 | b;  // stored big-endian
  }
  return value;
}

size_t Bcj2Stream::Read(std::span<uint8_t> out) {
  size_t i = 0;
  while (i < out.size() && pendingPos_ < pending_.size()) out[i++] = pending_[pendingPos_++];
  while (i < out.size() && emitted_ < outSize_) {
    uint8_t b = 0;
    if (!main_.Next(b)) break;
    out[i++] = b;
    ++emitted_;
    if (!IsBranch(prev_, b)) {
      prev_ = b;
      continue;
    }
    // A branch opcode that is the last output byte has no target after it, so no bit is decoded
    // for it.
    if (emitted_ == outSize_) break;
    // E8 takes a model chosen by the preceding byte; E9 shares slot 256, and every 0F 8x shares
    // slot 257.
    uint16_t& prob = b == 0xE8 ? probs_[prev_] : (b == 0xE9 ? probs_[256] : probs_[257]);
    if (!DecodeBit(prob)) {
      prev_ = b;
      continue;
    }
    const uint32_t target = Target(b == 0xE8 ? call_ : jump_);
    // The displacement is measured from just past the four target bytes. Example: an opcode that
    // makes emitted_ 101 with target 0x2000 gives 0x2000 - 105.
    const uint32_t relative = target - static_cast<uint32_t>(emitted_ + 4);
    for (int k = 0; k < 4; ++k) pending_[k] = static_cast<uint8_t>(relative >> (8 * k));
    // The last target byte becomes prev_, so a 0F among the target bytes can pair with the next
    // opcode.
    prev_ = pending_[3];
    emitted_ += 4;
    pendingPos_ = 0;
    while (i < out.size() && pendingPos_ < pending_.size()) out[i++] = pending_[pendingPos_++];
  }
  return i;
}

}  // namespace qm::archive
