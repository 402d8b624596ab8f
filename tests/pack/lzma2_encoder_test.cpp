// The resource archive's LZMA2 comes out of liblzma's multi-threaded .xz
// encoder: the blocks' data, joined without their end markers, must decode
// as one LZMA2 stream to the input, however the container arrives in
// pieces and however many blocks it has.
#include "lzma2_encoder.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace qm::pack {
namespace {

std::vector<uint8_t> SampleData(size_t size) {
  std::mt19937 random(17);
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) {
    // Runs of text-like bytes and stretches of noise: both chunk kinds.
    data[i] = (i / 5000) % 3 == 2 ? static_cast<uint8_t>(random())
                                  : static_cast<uint8_t>("setup folder value "[random() % 19]);
  }
  return data;
}

std::vector<uint8_t> DecodeLzma2(const std::vector<uint8_t>& packed, uint8_t property,
                                 size_t size) {
  lzma_filter filter{LZMA_FILTER_LZMA2, nullptr};
  EXPECT_EQ(lzma_properties_decode(&filter, nullptr, &property, 1), LZMA_OK);
  lzma_filter filters[] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_decoder(&stream, filters), LZMA_OK);
  std::vector<uint8_t> out(size + 16);
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  // The end marker must be there: the decoder ends the stream on it.
  EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - stream.avail_out);
  EXPECT_EQ(stream.avail_in, 0u);
  lzma_end(&stream);
  free(filter.options);
  return out;
}

TEST(XzBlockData, JoinsManyBlocksIntoOneStreamWhateverThePieces) {
  const std::vector<uint8_t> input = SampleData(300000);
  lzma_options_lzma options;
  ASSERT_FALSE(lzma_lzma_preset(&options, 1));
  options.dict_size = 1 << 16;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t property = 0;
  ASSERT_EQ(lzma_properties_encode(filters, &property), LZMA_OK);
  lzma_mt mt{};
  mt.threads = 2;
  mt.block_size = 1 << 16;  // five blocks
  mt.filters = filters;
  mt.check = LZMA_CHECK_NONE;
  lzma_stream stream = LZMA_STREAM_INIT;
  ASSERT_EQ(lzma_stream_encoder_mt(&stream, &mt), LZMA_OK);
  std::vector<uint8_t> xz(lzma_stream_buffer_bound(input.size()));
  stream.next_in = input.data();
  stream.avail_in = input.size();
  stream.next_out = xz.data();
  stream.avail_out = xz.size();
  ASSERT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
  xz.resize(xz.size() - stream.avail_out);
  lzma_end(&stream);

  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, xz.size()}) {
    std::vector<uint8_t> joined;
    XzBlockData blocks([&](std::span<const uint8_t> data) {
      joined.insert(joined.end(), data.begin(), data.end());
    });
    for (size_t at = 0; at < xz.size(); at += piece)
      blocks.Feed(std::span(xz).subspan(at, std::min(piece, xz.size() - at)));
    EXPECT_TRUE(blocks.AtIndex());
    joined.push_back(0);  // the one end marker
    EXPECT_EQ(DecodeLzma2(joined, property, input.size()), input) << "pieces of " << piece;
  }
}

TEST(Lzma2Encoder, WritesOneStreamWithItsEndMarker) {
  const std::vector<uint8_t> input = SampleData(50000);
  std::vector<uint8_t> packed;
  Lzma2Encoder encoder(input.size(), [&](std::span<const uint8_t> data) {
    packed.insert(packed.end(), data.begin(), data.end());
  });
  encoder.Write(std::span(input).first(1000));
  encoder.Write(std::span(input).subspan(1000));
  encoder.Finish();
  EXPECT_EQ(encoder.PackedSize(), packed.size());
  EXPECT_EQ(DecodeLzma2(packed, encoder.Property(), input.size()), input);
}

}  // namespace
}  // namespace qm::pack
