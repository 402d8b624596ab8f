/*
 * Tests ReadPeVersion on images built by MakeVersionedPe. The file version, product version and
 * translation list must read back for both image formats, for executables and DLLs alike. The
 * tests also cover how VersionFromText packs dotted text, that non-images are refused, and that
 * damaged input is read within its bounds.
 */
#include "platform/pe_version.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qm::platform {
namespace {

// The product version is fixed and differs from any file version used, so the two pairs cannot be
// mixed up when read back.
FileVersionInfo Version(uint32_t ms, uint32_t ls, std::vector<uint32_t> translations = {}) {
  FileVersionInfo info;
  info.fileVersionMs = ms;
  info.fileVersionLs = ls;
  info.productVersionMs = 0x00090008;
  info.productVersionLs = 0x00070006;
  info.translations = std::move(translations);
  return info;
}

TEST(PeVersionTest, ImagesOfBothWordSizesGiveBackTheirVersionAndTranslations) {
  for (PeFormat format : {PeFormat::kPe32, PeFormat::kPe32Plus}) {
    for (bool dll : {false, true}) {
      FileVersionInfo written = Version(0x00010002, 0x00030004, {0x04B00409, 0x04E40407});
      auto read = ReadPeVersion(MakeVersionedPe(written, dll, format));
      ASSERT_TRUE(read) << "dll " << dll;
      EXPECT_EQ(read->fileVersionMs, 0x00010002u);
      EXPECT_EQ(read->fileVersionLs, 0x00030004u);
      EXPECT_EQ(read->productVersionMs, 0x00090008u);
      EXPECT_EQ(read->productVersionLs, 0x00070006u);
      EXPECT_EQ(read->translations, written.translations);
    }
  }
}

TEST(PeVersionTest, ResourceWithoutTranslationTableHasNone) {
  auto read = ReadPeVersion(MakeVersionedPe(Version(0xFFFFFFFF, 0xFFFEFFFD), false));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->fileVersionMs, 0xFFFFFFFFu);
  EXPECT_EQ(read->fileVersionLs, 0xFFFEFFFDu);
  EXPECT_TRUE(read->translations.empty());
}

// Each dotted part takes 16 bits, two parts per word: "6.0.2900.5512" gives Ms = 6<<16|0 and Ls =
// 2900<<16|5512. Missing parts are zero, so "7" gives 0x00070000 and empty text gives zeros.
TEST(PeVersionTest, TextVersionsBecomeSixteenBitParts) {
  FileVersionInfo info = VersionFromText("6.0.2900.5512", 0x04B00409);
  EXPECT_EQ(info.fileVersionMs, 0x00060000u);
  EXPECT_EQ(info.fileVersionLs, (2900u << 16) | 5512u);
  EXPECT_EQ(info.translations, std::vector<uint32_t>{0x04B00409});
  EXPECT_EQ(VersionFromText("7").fileVersionMs, 0x00070000u);
  EXPECT_EQ(VersionFromText("").fileVersionLs, 0u);
}

TEST(PeVersionTest, WhatIsNoVersionedImageGivesNothing) {
  std::string image = MakeVersionedPe(Version(1, 2), false);
  std::string noSignature = image;
  // The offset follows MakeVersionedPe's layout; flipping one bit there must make the whole
  // resource unreadable.
  noSignature[0x200 + 0x58 + 40] ^= 0x01;  // the fixed part's signature
  std::string notPe = image;
  notPe[0x40] = 'X';
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "just some text that is long enough to have a header offset in it......."},
      {"MZ only", "MZ"},
      {"no PE signature", notPe},
      {"fixed part without its signature", noSignature},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(ReadPeVersion(bytes)) << name;
}

// A damaged image may give nothing or some version; it must never read
// outside what it was given (the sanitizer build checks).
TEST(PeVersionTest, TruncatedAndCorruptedImagesAreReadSafely) {
  std::string image =
      MakeVersionedPe(Version(0x00050006, 0x00070008, {0x04B00409}), true, PeFormat::kPe32Plus);
  // Every proper prefix is read; whatever version one yields must still be the one written.
  for (size_t length = 0; length < image.size(); ++length) {
    auto read = ReadPeVersion(std::string_view(image).substr(0, length));
    if (read) {
      EXPECT_EQ(read->fileVersionMs, 0x00050006u);
    }
  }
  // The fixed seed gives the same damaged images on every run. Each round overwrites four random
  // bytes and only requires the read to return.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = image;
    for (int flips = 0; flips < 4; ++flips) {
      size_t at = random() % damaged.size();
      damaged[at] = static_cast<char>(random());
    }
    ReadPeVersion(damaged);
  }
}

}  // namespace
}  // namespace qm::platform
