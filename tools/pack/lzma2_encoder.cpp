#include "lzma2_encoder.h"

#include <algorithm>

#include "pack_error.h"

namespace qm::pack {
namespace {

constexpr uint32_t kPreset = 6;
constexpr uint8_t kFlagCompressedSize = 0x40;
constexpr uint8_t kFlagUncompressedSize = 0x80;

[[noreturn]] void Unexpected() { throw PackError("LZMA2 encoder wrote an unexpected container"); }

// The container's variable-length integer: seven bits a byte, low first.
uint64_t ReadVli(const std::vector<uint8_t>& bytes, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0; shift < 63; shift += 7) {
    if (at >= bytes.size()) Unexpected();
    const uint8_t b = bytes[at++];
    value |= uint64_t{b & 0x7Fu} << shift;
    if ((b & 0x80) == 0) return value;
  }
  Unexpected();
}

}  // namespace

void XzBlockData::StartBlock() {
  // Size byte, flags, then the compressed size, which the multi-threaded
  // encoder always writes since it compresses a block before its header.
  const uint8_t flags = header_[1];
  if ((flags & kFlagCompressedSize) == 0) Unexpected();
  size_t at = 2;
  dataLeft_ = ReadVli(header_, at);
  if ((flags & kFlagUncompressedSize) != 0) ReadVli(header_, at);
  if (dataLeft_ == 0) Unexpected();
  paddingLeft_ = (4 - dataLeft_ % 4) % 4;  // no check follows: LZMA_CHECK_NONE
  state_ = State::kBlockData;
}

void XzBlockData::Feed(std::span<const uint8_t> bytes) {
  while (!bytes.empty() && state_ != State::kIndex) {
    switch (state_) {
      case State::kStreamHeader:
      case State::kBlockHeader: {
        if (state_ == State::kBlockHeader && header_.empty()) {
          // A zero in place of a block header's size starts the index.
          if (bytes[0] == 0) {
            state_ = State::kIndex;
            break;
          }
          headerSize_ = (size_t{bytes[0]} + 1) * 4;
        }
        const size_t take = std::min(bytes.size(), headerSize_ - header_.size());
        header_.insert(header_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (header_.size() < headerSize_) break;
        if (state_ == State::kBlockHeader) {
          StartBlock();
        } else {
          state_ = State::kBlockHeader;
        }
        header_.clear();
        break;
      }
      case State::kBlockData: {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(bytes.size(), dataLeft_));
        // The block's last byte is its end marker, which the joined stream
        // has only once, at its very end.
        const size_t pass = dataLeft_ == take ? take - 1 : take;
        if (dataLeft_ == take && bytes[take - 1] != 0) Unexpected();
        if (pass > 0) sink_(bytes.first(pass));
        dataLeft_ -= take;
        bytes = bytes.subspan(take);
        if (dataLeft_ == 0) state_ = State::kBlockPadding;
        break;
      }
      case State::kBlockPadding: {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(bytes.size(), paddingLeft_));
        paddingLeft_ -= take;
        bytes = bytes.subspan(take);
        if (paddingLeft_ == 0) state_ = State::kBlockHeader;
        break;
      }
      case State::kIndex:
        break;
    }
  }
}

Lzma2Encoder::Lzma2Encoder(uint64_t expectedSize, Sink sink)
    : blocks_([this](std::span<const uint8_t> data) {
        packedSize_ += data.size();
        sink_(data);
      }),
      sink_(std::move(sink)),
      out_(1 << 20) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, kPreset)) throw PackError("LZMA2 preset unavailable");
  options.dict_size = static_cast<uint32_t>(
      std::clamp<uint64_t>(expectedSize, LZMA_DICT_SIZE_MIN, options.dict_size));
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_encode(filters, &property_) != LZMA_OK)
    throw PackError("cannot encode LZMA2 properties");
  lzma_mt mt{};
  mt.threads = std::max<uint32_t>(1, lzma_cputhreads());
  // Blocks of twice the dictionary: each starts with an empty dictionary, so
  // shorter ones compress worse, and every thread holds one in and one out.
  // Fixed, not by thread count, so the same input gives the same archive.
  mt.block_size = uint64_t{2} * std::max<uint32_t>(options.dict_size, 1u << 20);
  mt.filters = filters;
  mt.check = LZMA_CHECK_NONE;
  const lzma_ret ret = lzma_stream_encoder_mt(&stream_, &mt);
  if (ret == LZMA_MEM_ERROR) throw PackError("out of memory for the LZMA2 encoder");
  if (ret != LZMA_OK) throw PackError("cannot start the LZMA2 encoder");
}

Lzma2Encoder::~Lzma2Encoder() { lzma_end(&stream_); }

void Lzma2Encoder::Run(lzma_action action) {
  for (;;) {
    stream_.next_out = out_.data();
    stream_.avail_out = out_.size();
    const lzma_ret ret = lzma_code(&stream_, action);
    blocks_.Feed(std::span(out_).first(out_.size() - stream_.avail_out));
    if (ret == LZMA_STREAM_END) return;
    if (ret != LZMA_OK) throw PackError("LZMA2 compression failed");
    if (action == LZMA_RUN && stream_.avail_in == 0) return;
  }
}

void Lzma2Encoder::Write(std::span<const uint8_t> data) {
  stream_.next_in = data.data();
  stream_.avail_in = data.size();
  Run(LZMA_RUN);
}

void Lzma2Encoder::Finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  Run(LZMA_FINISH);
  if (!blocks_.AtIndex()) Unexpected();
  static constexpr uint8_t kEndMarker[1] = {0};
  packedSize_ += 1;
  sink_(kEndMarker);
}

}  // namespace qm::pack
