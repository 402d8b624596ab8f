/*
 * Checks ImageEnd, which finds where an executable image ends in a file read through a
 * ReadAtFunction, ignoring bytes appended after it. A hand-built PE ends at its furthest section
 * data, damaged or unknown data has no end, and this program's own ELF file ends at its size.
 */
#include "bootstrap/image_end.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace qm {
namespace {

ReadAtFunction Reader(const std::string& bytes) {
  // The lambda keeps a reference, so the string must outlive the function. A read past the end
  // yields an empty string, and substr shortens a read that crosses it.
  return [&bytes](uint64_t offset, size_t count) {
    if (offset >= bytes.size()) return std::string();
    return bytes.substr(offset, count);
  };
}

// Writes value little-endian in width bytes at offset at, growing b with zeros when needed.
void Put(std::string& b, size_t at, uint64_t value, size_t width) {
  if (b.size() < at + width) b.resize(at + width, '\0');
  for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A PE image with two sections whose raw data ends at 0x600, and an optional
// header of the given size between the file header and the section table.
std::string MakePe(size_t optionalHeaderSize) {
  std::string b(0x600, '\0');
  b[0] = 'M', b[1] = 'Z';
  const size_t pe = 0x80;
  Put(b, 0x3C, pe, 4);
  std::memcpy(&b[pe], "PE\0\0", 4);
  Put(b, pe + 4 + 2, 2, 2);                       // sections
  Put(b, pe + 4 + 16, optionalHeaderSize, 2);     // SizeOfOptionalHeader
  size_t table = pe + 4 + 20 + optionalHeaderSize;
  // Section one holds 0x200 bytes at 0x400 and ends at 0x600; section two holds 0x100 bytes at
  // 0x200 and ends at 0x300. The expected 0x600 is the furthest end, not the end of the last
  // section.
  Put(b, table + 16, 0x200, 4), Put(b, table + 20, 0x400, 4);        // ends at 0x600
  Put(b, table + 40 + 16, 0x100, 4), Put(b, table + 40 + 20, 0x200, 4);
  return b;
}

TEST(ImageEndTest, PeSectionTableFollowsTheOptionalHeader) {
  // 224 and 240 are the optional header sizes of 32-bit and 64-bit images; the section table is
  // found after either one.
  for (size_t optional : {224u, 240u}) {
    std::string image = MakePe(optional);
    EXPECT_EQ(ImageEnd(Reader(image), image.size()), 0x600u) << optional;
    std::string withPayload = image + "payload";
    EXPECT_EQ(ImageEnd(Reader(withPayload), withPayload.size()), 0x600u) << optional;
  }
}

TEST(ImageEndTest, DamagedImagesHaveNoEnd) {
  std::string image = MakePe(224);
  EXPECT_EQ(ImageEnd(Reader(image), 0x500), std::nullopt);  // raw data beyond the file
  std::string noPe = image;
  noPe[0x80] = 'X';
  EXPECT_EQ(ImageEnd(Reader(noPe), noPe.size()), std::nullopt);
  std::string text = "just text, no image";
  EXPECT_EQ(ImageEnd(Reader(text), text.size()), std::nullopt);
  std::string elf = "\x7F" "ELF";
  EXPECT_EQ(ImageEnd(Reader(elf), elf.size()), std::nullopt);
}

TEST(ImageEndTest, ElfOfThisTestProgramEndsAtItsSize) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string self((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(self.size(), 64u);
  EXPECT_EQ(ImageEnd(Reader(self), self.size()), self.size());
  std::string appended = self + std::string(1000, 'x');
  EXPECT_EQ(ImageEnd(Reader(appended), appended.size()), self.size());
}

}  // namespace
}  // namespace qm
