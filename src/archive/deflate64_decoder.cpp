/*
 * Decodes Deflate64 by pulling bits from a BitInput, building HuffmanTable lookups for each
 * compressed block and writing every output byte into a 64 KiB ring window from which matches are
 * copied. Deflate64Stream::Read is a state machine: kBlockStart reads a block header, kStored
 * copies raw bytes, kCompressed decodes symbols, and kDone ends output. A match cut short by a
 * full output buffer stays in copyLeft_ and copyDistance_ and resumes on the next call.
 */
#include "deflate64_decoder.h"

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

constexpr int kMaxCodeLength = 15;
constexpr size_t kLiteralCodes = 288;
constexpr size_t kDistanceCodes = 32;
constexpr uint32_t kEndOfBlock = 256;

// Length codes 257..285; the last one is Deflate64's own (Deflate's 258).
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Distance codes 30 and 31 reach into the second 32 KiB.
constexpr uint32_t kDistanceBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                        17,   25,   33,   49,    65,    97,    129,   193,
                                        257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                        4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block lists the code-length code's lengths.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

[[noreturn]] void Damaged() { Fail(TUL_ERROR_CORRUPT, "compressed data is damaged"); }

// Codes are defined most-significant bit first but bits arrive least-significant first, so table
// indexes are the codes bit-reversed: code 110 of length 3 gives 011.
uint32_t Reverse(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) {
    reversed = reversed << 1 | (code & 1);
    code >>= 1;
  }
  return reversed;
}

}  // namespace

void BitInput::Fill() {
  // Stops at 56 so the next whole byte still fits in 64 bits; at the end of input it returns with
  // fewer bits, which Drop then rejects.
  while (count_ <= 56) {
    uint8_t byte = 0;
    if (!input_.Next(byte)) return;
    bits_ |= uint64_t{byte} << count_;
    count_ += 8;
  }
}

void BitInput::Drop(int n) {
  if (n > count_) Fail(TUL_ERROR_CORRUPT, "compressed data ends early");
  bits_ >>= n;
  count_ -= n;
}

void HuffmanTable::Build(const uint8_t* lengths, size_t count) {
  int perLength[kMaxCodeLength + 1] = {};
  bits_ = 0;
  for (size_t s = 0; s < count; ++s) {
    if (lengths[s] > kMaxCodeLength) Damaged();
    ++perLength[lengths[s]];
    if (lengths[s] > bits_) bits_ = lengths[s];
  }
  // Codes that would need more room than the code space has are damage;
  // an incomplete code is allowed and its unused entries fail when read.
  int32_t left = 1;
  // next[L] becomes the first canonical code of length L. For lengths {2,1,3,3}: next[2]=2 and
  // next[3]=6, so symbol 1 gets 0, symbol 0 gets 10, symbols 2 and 3 get 110 and 111, and left
  // ends at 0, a complete code.
  uint32_t next[kMaxCodeLength + 2] = {};
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    left = left * 2 - perLength[length];
    if (left < 0) Damaged();
    next[length + 1] = (next[length] + static_cast<uint32_t>(perLength[length])) << 1;
  }
  table_.assign(size_t{1} << bits_, 0);
  for (size_t s = 0; s < count; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const uint16_t entry = static_cast<uint16_t>(s << 4 | static_cast<size_t>(length));
    // A code shorter than bits_ fills every entry whose low bits match it, stepping by 2^length,
    // so whatever bits follow index the same entry.
    for (uint32_t i = Reverse(next[length]++, length); i < table_.size(); i += 1u << length)
      table_[i] = entry;
  }
}

uint32_t HuffmanTable::Decode(BitInput& input) const {
  // With all lengths zero bits_ is 0 and the one-entry table holds 0, so any decode from it is
  // damage.
  const uint16_t entry = table_[input.Peek(bits_)];
  const int length = entry & 15;
  if (length == 0) Damaged();
  input.Drop(length);
  return entry >> 4;
}

Deflate64Stream::Deflate64Stream(std::unique_ptr<DecodeStream> input)
    : input_(std::move(input)), window_(kWindowSize) {}

void Deflate64Stream::ReadDynamicTables() {
  // Counts reach at most 288 literal/length and 32 distance codes, the size of lengths below;
  // code-length entries not sent stay 0.
  const size_t literalCount = input_.Bits(5) + 257;
  const size_t distanceCount = input_.Bits(5) + 1;
  const size_t lengthCodeCount = input_.Bits(4) + 4;
  uint8_t codeLengths[19] = {};
  for (size_t i = 0; i < lengthCodeCount; ++i)
    codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(input_.Bits(3));
  HuffmanTable lengthCode;
  lengthCode.Build(codeLengths, 19);
  // Literal and distance lengths form one sequence; a run may cross over.
  uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
  const size_t total = literalCount + distanceCount;
  for (size_t i = 0; i < total;) {
    const uint32_t symbol = lengthCode.Decode(input_);
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    uint32_t repeat = 0;
    if (symbol == 16) {
      // Code 16 repeats the previous length and so needs one; 17 and 18 write zeros, as value
      // stays 0.
      if (i == 0) Damaged();
      value = lengths[i - 1];
      repeat = 3 + input_.Bits(2);
    } else if (symbol == 17) {
      repeat = 3 + input_.Bits(3);
    } else {
      repeat = 11 + input_.Bits(7);
    }
    if (repeat > total - i) Damaged();
    for (; repeat > 0; --repeat) lengths[i++] = value;
  }
  // A table without an end-of-block code could never finish the block.
  if (lengths[kEndOfBlock] == 0) Damaged();
  literals_.Build(lengths, literalCount);
  distances_.Build(lengths + literalCount, distanceCount);
}

void Deflate64Stream::StartBlock() {
  finalBlock_ = input_.Bits(1) != 0;
  switch (input_.Bits(2)) {
    case 0: {
      // Since Fill adds whole bytes, count_ % 8 is exactly the unread rest of the current byte.
      input_.AlignToByte();
      const uint32_t length = input_.Bits(16);
      // The second 16 bits must be the one's complement of the length.
      if ((input_.Bits(16) ^ 0xFFFFu) != length) Damaged();
      storedLeft_ = length;
      state_ = State::kStored;
      return;
    }
    case 1: {
      uint8_t lengths[kLiteralCodes + kDistanceCodes];
      for (size_t i = 0; i < kLiteralCodes; ++i)
        lengths[i] = i < 144 ? 8 : (i < 256 ? 9 : (i < 280 ? 7 : 8));
      for (size_t i = 0; i < kDistanceCodes; ++i) lengths[kLiteralCodes + i] = 5;
      literals_.Build(lengths, kLiteralCodes);
      distances_.Build(lengths + kLiteralCodes, kDistanceCodes);
      state_ = State::kCompressed;
      return;
    }
    case 2:
      ReadDynamicTables();
      state_ = State::kCompressed;
      return;
    default:
      Damaged();
  }
}

size_t Deflate64Stream::Read(std::span<uint8_t> out) {
  size_t n = 0;
  while (n < out.size()) {
    if (copyLeft_ > 0) {
      // Unsigned wrap and the mask let from point behind the start of the ring. Bytes are Put as
      // they are copied, so a distance shorter than the length repeats them: distance 1, length 4
      // writes the last byte four times.
      const uint32_t from = position_ - copyDistance_;
      const size_t run = std::min<size_t>(copyLeft_, out.size() - n);
      for (size_t k = 0; k < run; ++k) {
        const uint8_t byte = window_[(from + static_cast<uint32_t>(k)) & kWindowMask];
        out[n++] = byte;
        Put(byte);
      }
      copyLeft_ -= static_cast<uint32_t>(run);
      continue;
    }
    if (state_ == State::kDone) break;
    if (state_ == State::kBlockStart) {
      StartBlock();
      continue;
    }
    if (state_ == State::kStored) {
      if (storedLeft_ == 0) {
        state_ = finalBlock_ ? State::kDone : State::kBlockStart;
        continue;
      }
      const uint8_t byte = static_cast<uint8_t>(input_.Bits(8));
      out[n++] = byte;
      Put(byte);
      --storedLeft_;
      continue;
    }
    const uint32_t symbol = literals_.Decode(input_);
    if (symbol < 256) {
      out[n++] = static_cast<uint8_t>(symbol);
      Put(static_cast<uint8_t>(symbol));
      continue;
    }
    if (symbol == kEndOfBlock) {
      state_ = finalBlock_ ? State::kDone : State::kBlockStart;
      continue;
    }
    const uint32_t lengthCode = symbol - 257;
    if (lengthCode >= 29) Damaged();
    // The last length code takes 16 extra bits, so copyLeft_ can exceed one output buffer; the
    // copy branch above spreads it over calls.
    copyLeft_ = kLengthBase[lengthCode] + input_.Bits(kLengthExtra[lengthCode]);
    const uint32_t distanceCode = distances_.Decode(input_);
    copyDistance_ = kDistanceBase[distanceCode] + input_.Bits(kDistanceExtra[distanceCode]);
    // produced_ stops at the window size, so this rejects distances reaching bytes never written,
    // such as ones before the stream began.
    if (copyDistance_ > produced_) Damaged();
  }
  return n;
}

}  // namespace qm::archive
