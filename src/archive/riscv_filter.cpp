#include "riscv_filter.h"

#include <algorithm>
#include <cstring>

#include "text/byte_order.h"

namespace qm::archive {
namespace {

constexpr uint32_t kAuipc = 0x17;

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void PutLittleEndian32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// JAL with rd = x1 or x5: the encoder stored the absolute target in the
// immediate's bits in plain order.
void DecodeJal(uint8_t* p, uint32_t pc) {
  const uint32_t b1 = p[1];
  const uint32_t address = ((b1 & 0xF0) << 13 | uint32_t{p[2]} << 9 | uint32_t{p[3]} << 1) - pc;
  p[1] = static_cast<uint8_t>((b1 & 0x0F) | ((address >> 8) & 0xF0));
  p[2] = static_cast<uint8_t>(((address >> 16) & 0x0F) | ((address >> 7) & 0x10) |
                              ((address << 4) & 0xE0));
  p[3] = static_cast<uint8_t>(((address >> 4) & 0x7F) | ((address >> 13) & 0x80));
}

// An AUIPC at p; returns where the scan goes on: past the pair when
// converted, else as far as the encoder's own test skipped. Real pairs were stored as an AUIPC with
// rd = x2 and the absolute address big-endian after it; an AUIPC that looked like that format by
// chance was stored swapped ("fake pair") and is swapped back.
size_t DecodeAuipc(uint8_t* p, uint32_t pc) {
  uint32_t first = static_cast<uint32_t>(ReadLittleEndian(std::span<const uint8_t>(p, 4), 0, 4));
  uint32_t second;
  if ((first & 0xE80) != 0) {
    // rd is neither x0 nor x2: a fake pair, or an AUIPC left alone.
    second = static_cast<uint32_t>(ReadLittleEndian(std::span<const uint8_t>(p + 4, 4), 0, 4));
    if ((((first << 8) ^ (second - 3)) & 0xF8003) != 0) return 6;
    const uint32_t address = (first & 0xFFFFF000) + (second >> 20);
    first = kAuipc | (2u << 7) | (second << 12);
    second = address;
  } else {
    const uint32_t rs1 = first >> 27;
    if (static_cast<uint32_t>(first - 0x3117) << 18 >= (rs1 & 0x1D)) return 4;
    const uint32_t address = BigEndian32(p + 4) - pc;
    second = (first >> 12) | (address << 20);
    first = kAuipc | (rs1 << 7) | ((address + 0x800) & 0xFFFFF000);
  }
  PutLittleEndian32(p, first);
  PutLittleEndian32(p + 4, second);
  return 8;
}

}  // namespace

size_t RiscVDecode(std::span<uint8_t> data, uint32_t position) {
  if (data.size() < 8) return 0;
  const size_t last = data.size() - 8;
  size_t i = 0;
  // Instructions are 2-byte aligned; each test looks at most 8 bytes ahead.
  while (i <= last) {
    uint8_t* p = data.data() + i;
    const uint32_t pc = position + static_cast<uint32_t>(i);
    if (p[0] == 0xEF && (p[1] & 0x0D) == 0) {
      DecodeJal(p, pc);
      i += 4;
    } else if ((p[0] & 0x7F) == kAuipc) {
      i += DecodeAuipc(p, pc);
    } else {
      i += 2;
    }
  }
  return i;
}

RiscVStream::RiscVStream(std::unique_ptr<DecodeStream> input, uint32_t startOffset)
    : input_(std::move(input)), buffer_(1 << 16), position_(startOffset) {}

size_t RiscVStream::Read(std::span<uint8_t> out) {
  if (pos_ == ready_) {
    // Keep the bytes that still wait for their successors, then refill.
    std::memmove(buffer_.data(), buffer_.data() + ready_, end_ - ready_);
    position_ += static_cast<uint32_t>(ready_);
    end_ -= ready_;
    pos_ = ready_ = 0;
    while (end_ < buffer_.size() && !inputEnded_) {
      const size_t n = input_->Read(std::span(buffer_).subspan(end_));
      inputEnded_ = n == 0;
      end_ += n;
    }
    const size_t decided = RiscVDecode(std::span(buffer_).first(end_), position_);
    // At the end the last few bytes are final as they are.
    ready_ = inputEnded_ ? end_ : decided;
  }
  const size_t n = std::min(out.size(), ready_ - pos_);
  std::memcpy(out.data(), buffer_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace qm::archive
