/*
 * Builds a liblzma raw decoder for a chain of coder steps and reads through it. Every step but the
 * last becomes a branch or delta filter, and the last becomes an LZMA1 or LZMA2 decoder. A Copy
 * step becomes LZMA2, fed by StoredAsLzma2Stream, which wraps stored bytes as uncompressed LZMA2
 * chunks. Each dictionary is clamped to at least 4096 bytes and at most the smallest of the
 * claimed size, the step's output size and kMaxDictionarySize.
 */
#include "lzma_chain.h"

#include <algorithm>

#include "archive_error.h"
#include "text/byte_order.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// The smallest dictionary liblzma accepts.
constexpr uint32_t kMinDictionarySize = 4096;

uint32_t ClampDictionary(uint64_t claimed, uint64_t outSize) {
  // A claim of 64 MiB for 1000 bytes of output gives 1000, which is raised to 4096; a claim of 0
  // also becomes 4096.
  uint64_t size = std::min({claimed, outSize, kMaxDictionarySize});
  return static_cast<uint32_t>(std::max<uint64_t>(size, kMinDictionarySize));
}

[[noreturn]] void BadProperties() { Fail(TUL_ERROR_UNSUPPORTED, "unsupported coder properties"); }

// The options of every step live together so that their addresses stay put
// while liblzma reads them.
struct ChainOptions {
  lzma_options_lzma lzma{};
  lzma_options_bcj bcj[LZMA_FILTERS_MAX]{};
  lzma_options_delta delta[LZMA_FILTERS_MAX]{};
  // One slot more than the most filters, for the LZMA_VLI_UNKNOWN terminator.
  lzma_filter filters[LZMA_FILTERS_MAX + 1]{};
};

void SetCompressor(const ChainStep& step, ChainOptions& options, lzma_filter& filter) {
  lzma_options_lzma& lzma = options.lzma;
  // The preset fills every field with defaults, which the properties then override.
  // lzma_lzma_preset returns true on failure.
  if (lzma_lzma_preset(&lzma, 0)) BadProperties();
  filter.options = &lzma;
  if (step.method == MethodId::kCopy) {
    // Uncompressed chunks only: the dictionary is a pass-through buffer.
    lzma.dict_size = kMinDictionarySize;
    filter.id = LZMA_FILTER_LZMA2;
    return;
  }
  const std::vector<uint8_t>& p = *step.properties;
  if (step.method == MethodId::kLzma2) {
    if (p.size() != 1 || p[0] > 40) BadProperties();
    const uint64_t claimed =
        p[0] == 40 ? 0xFFFFFFFFu : uint64_t{2u | (p[0] & 1u)} << (p[0] / 2 + 11);
    lzma.dict_size = ClampDictionary(claimed, step.outSize);
    filter.id = LZMA_FILTER_LZMA2;
  } else {
    // Byte 0 packs (pb * 5 + lp) * 9 + lc, so it must be below 225; 93 gives lc 3, lp 0 and pb 2.
    // Bytes 1 to 4 hold the dictionary size, little-endian.
    if (p.size() < 5 || p[0] >= 9 * 5 * 5) BadProperties();
    lzma.lc = p[0] % 9;
    lzma.lp = (p[0] / 9) % 5;
    lzma.pb = p[0] / 45;
    lzma.dict_size = ClampDictionary(ReadLittleEndian(p, 1, 4), step.outSize);
    // The container knows the size, so the stream may lack an end marker;
    // the extended LZMA1 decoder stops at the size and accepts a marker.
    filter.id = LZMA_FILTER_LZMA1EXT;
    lzma.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma.ext_size_low = static_cast<uint32_t>(step.outSize);
    lzma.ext_size_high = static_cast<uint32_t>(step.outSize >> 32);
  }
}

void SetFilter(const ChainStep& step, size_t index, ChainOptions& options, lzma_filter& filter) {
  const std::vector<uint8_t>& p = *step.properties;
  if (step.method == MethodId::kDelta) {
    if (p.size() != 1) BadProperties();
    options.delta[index].type = LZMA_DELTA_TYPE_BYTE;
    // The stored byte is the distance minus one, so distances run from 1 to 256.
    options.delta[index].dist = p[0] + 1u;
    filter.id = LZMA_FILTER_DELTA;
    filter.options = &options.delta[index];
    return;
  }
  switch (step.method) {
    case MethodId::kX86:
      filter.id = LZMA_FILTER_X86;
      break;
    case MethodId::kPowerPc:
      filter.id = LZMA_FILTER_POWERPC;
      break;
    case MethodId::kIa64:
      filter.id = LZMA_FILTER_IA64;
      break;
    case MethodId::kArm:
      filter.id = LZMA_FILTER_ARM;
      break;
    case MethodId::kArmThumb:
      filter.id = LZMA_FILTER_ARMTHUMB;
      break;
    case MethodId::kSparc:
      filter.id = LZMA_FILTER_SPARC;
      break;
    case MethodId::kArm64:
      filter.id = LZMA_FILTER_ARM64;
      break;
    default:
      BadProperties();
  }
  // ARM64 requires the start offset aligned, which liblzma checks.
  options.bcj[index].start_offset = BranchStartOffset(p);
  filter.options = &options.bcj[index];
}

}  // namespace

uint32_t BranchStartOffset(const std::vector<uint8_t>& properties) {
  // No properties means offset 0, and any length other than four is rejected.
  if (properties.empty()) return 0;
  if (properties.size() != 4) BadProperties();
  return static_cast<uint32_t>(ReadLittleEndian(properties, 0, 4));
}

bool IsLzmaFilter(uint64_t method) {
  switch (static_cast<MethodId>(method)) {
    case MethodId::kDelta:
    case MethodId::kX86:
    case MethodId::kPowerPc:
    case MethodId::kIa64:
    case MethodId::kArm:
    case MethodId::kArmThumb:
    case MethodId::kSparc:
    case MethodId::kArm64:
      return true;
    default:
      return false;
  }
}

bool IsLzmaCompressor(uint64_t method) {
  return method == static_cast<uint64_t>(MethodId::kLzma) ||
         method == static_cast<uint64_t>(MethodId::kLzma2);
}

size_t StoredAsLzma2Stream::Read(std::span<uint8_t> out) {
  if (pos_ == end_) {
    if (ended_) return 0;
    // The data is read straight in after the three header bytes, so nothing is copied. Reading at
    // most kChunkData bytes keeps n - 1 within 16 bits.
    const size_t n = input_->Read(std::span(chunk_).subspan(3, kChunkData));
    pos_ = 0;
    if (n == 0) {
      chunk_[0] = 0x00;  // end of the LZMA2 stream
      end_ = 1;
      ended_ = true;
    } else {
      // Each chunk is a control byte followed by the size minus one in two big-endian bytes: 65536
      // bytes give FF FF, and 10 bytes give 00 09.
      chunk_[0] = first_ ? 0x01 : 0x02;  // uncompressed, the first resets the dictionary
      chunk_[1] = static_cast<uint8_t>((n - 1) >> 8);
      chunk_[2] = static_cast<uint8_t>(n - 1);
      end_ = 3 + n;
      first_ = false;
    }
  }
  // A call returns at most the rest of the current chunk. The next chunk is read only once this
  // one has been used up.
  const size_t n = std::min(out.size(), end_ - pos_);
  std::copy_n(chunk_.begin() + static_cast<ptrdiff_t>(pos_), n, out.begin());
  pos_ += n;
  return n;
}

LzmaChainStream::LzmaChainStream(std::unique_ptr<DecodeStream> input,
                                 const std::vector<ChainStep>& steps)
    : input_(std::move(input)), inBuffer_(1 << 16) {
  // The limit keeps every index within the fixed arrays of ChainOptions.
  if (steps.empty() || steps.size() > LZMA_FILTERS_MAX)
    Fail(TUL_ERROR_UNSUPPORTED, "coder chain too long");
  ChainOptions options;
  for (size_t i = 0; i + 1 < steps.size(); ++i) SetFilter(steps[i], i, options, options.filters[i]);
  SetCompressor(steps.back(), options, options.filters[steps.size() - 1]);
  options.filters[steps.size()].id = LZMA_VLI_UNKNOWN;
  // liblzma copies what it needs from the options while initialising.
  const lzma_ret ret = lzma_raw_decoder(&stream_, options.filters);
  if (ret == LZMA_MEM_ERROR) Fail(TUL_ERROR_NO_MEMORY, "out of memory for the dictionary");
  if (ret != LZMA_OK) Fail(TUL_ERROR_UNSUPPORTED, "unsupported coder options");
}

LzmaChainStream::~LzmaChainStream() { lzma_end(&stream_); }

size_t LzmaChainStream::Read(std::span<uint8_t> out) {
  if (finished_ || out.empty()) return 0;
  stream_.next_out = out.data();
  stream_.avail_out = out.size();
  // Decoding repeats until at least one byte has been produced, so Read returns 0 only for a
  // finished stream or an empty out.
  while (stream_.avail_out == out.size()) {
    if (stream_.avail_in == 0 && !inputEnded_) {
      const size_t n = input_->Read(inBuffer_);
      inputEnded_ = n == 0;
      stream_.next_in = inBuffer_.data();
      stream_.avail_in = n;
    }
    // LZMA_FINISH is passed once the inner stream has ended, so truncated data is reported instead
    // of waited on.
    const lzma_ret ret = lzma_code(&stream_, inputEnded_ ? LZMA_FINISH : LZMA_RUN);
    if (ret == LZMA_STREAM_END) {
      finished_ = true;
      break;
    }
    // Without progress liblzma answers LZMA_BUF_ERROR on the second call, so
    // input that ends early cannot make this loop spin.
    if (ret == LZMA_OK) continue;
    if (ret == LZMA_MEM_ERROR) Fail(TUL_ERROR_NO_MEMORY, "out of memory while decoding");
    if (ret == LZMA_BUF_ERROR) Fail(TUL_ERROR_CORRUPT, "compressed data ends early");
    Fail(TUL_ERROR_CORRUPT, "compressed data is damaged");
  }
  return out.size() - stream_.avail_out;
}

}  // namespace qm::archive
