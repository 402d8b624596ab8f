/*
 * Finds the file offset where an executable image stops, so that appended data can be located
 * after it. ImageEndOfFile wraps an open file in a read-at function, and ImageEnd picks the PE or
 * ELF walker by the first bytes. Each walker returns the largest end among its headers, its tables
 * and its file-backed sections or segments. It gives up as soon as any range lies outside the
 * file. ReadExact and Extent compare a size against fileSize minus offset, never offset plus size,
 * so no addition can wrap before the check.
 */
#include "bootstrap/image_end.h"

#include <algorithm>

#include "text/byte_order.h"

namespace qm {
namespace {

// Reads exactly `count` bytes or nothing.
std::optional<std::string> ReadExact(const ReadAtFunction& readAt, uint64_t offset, size_t count,
                                     uint64_t fileSize) {
  // Checking the offset first keeps fileSize - offset from wrapping; a short read is a failure
  // too.
  if (offset > fileSize || count > fileSize - offset) return std::nullopt;
  std::string bytes = readAt(offset, count);
  if (bytes.size() != count) return std::nullopt;
  return bytes;
}

// offset + size when that range lies inside the file.
std::optional<uint64_t> Extent(uint64_t offset, uint64_t size, uint64_t fileSize) {
  if (offset > fileSize || size > fileSize - offset) return std::nullopt;
  return offset + size;
}

constexpr size_t kPeFileHeaderSize = 20;
constexpr size_t kPeSectionHeaderSize = 40;
constexpr size_t kCoffSymbolSize = 18;

std::optional<uint64_t> PeImageEnd(const ReadAtFunction& readAt, uint64_t fileSize) {
  auto dos = ReadExact(readAt, 0, 64, fileSize);
  if (!dos) return std::nullopt;
  // The four bytes at 0x3C of the DOS header give where the "PE\0\0" signature lies.
  uint64_t pe = ReadLittleEndian(*dos, 0x3C, 4);
  auto header = ReadExact(readAt, pe, 4 + kPeFileHeaderSize, fileSize);
  if (!header || header->compare(0, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
  // After the 4-byte signature, the file header holds NumberOfSections at 2, PointerToSymbolTable
  // at 8, NumberOfSymbols at 12 and SizeOfOptionalHeader at 16.
  uint64_t sections = ReadLittleEndian(*header, 4 + 2, 2);
  uint64_t symbolTable = ReadLittleEndian(*header, 4 + 8, 4);
  uint64_t symbols = ReadLittleEndian(*header, 4 + 12, 4);
  uint64_t optionalSize = ReadLittleEndian(*header, 4 + 16, 2);
  // With the signature at 0x80 and a 0xE0-byte optional header, the section table starts at 0x80 +
  // 4 + 20 + 0xE0 = 0x178.
  uint64_t tableStart = pe + 4 + kPeFileHeaderSize + optionalSize;
  auto table = ReadExact(readAt, tableStart, sections * kPeSectionHeaderSize, fileSize);
  if (!table) return std::nullopt;
  uint64_t end = tableStart + table->size();
  for (uint64_t i = 0; i < sections; ++i) {
    size_t at = i * kPeSectionHeaderSize;
    uint64_t rawSize = ReadLittleEndian(*table, at + 16, 4);
    uint64_t rawPointer = ReadLittleEndian(*table, at + 20, 4);
    // A section with no raw data takes no file bytes, so its pointer is not checked.
    if (rawSize == 0) continue;
    auto extent = Extent(rawPointer, rawSize, fileSize);
    if (!extent) return std::nullopt;
    end = std::max(end, *extent);
  }
  // A linker that keeps a COFF symbol table puts it, and the string table
  // whose size leads it, after the sections; it is part of the image too.
  if (symbolTable != 0) {
    uint64_t strings = symbolTable + symbols * kCoffSymbolSize;
    auto stringSize = ReadExact(readAt, strings, 4, fileSize);
    // When fewer than four bytes remain for the string table's size, a size of 0 is used, so the
    // end is the string table's start.
    auto extent = Extent(strings, stringSize ? ReadLittleEndian(*stringSize, 0, 4) : 0, fileSize);
    if (!extent) return std::nullopt;
    end = std::max(end, *extent);
  }
  if (end > fileSize) return std::nullopt;
  return end;
}

// Offsets of the ELF header fields, the width of addresses and offsets, and the offsets of
// p_offset, p_filesz, sh_type, sh_offset and sh_size inside one table entry, for one ELF class.
struct ElfLayout {
  size_t phoff, shoff, phentsize, phnum, shentsize, shnum, width;
  size_t phOffset, phFileSize, shType, shOffset, shSize;
};

constexpr ElfLayout kElf32 = {0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 4, 16, 4, 0x10, 0x14};
constexpr ElfLayout kElf64 = {0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 8, 0x20, 4, 0x18, 0x20};
constexpr uint64_t kShtNobits = 8;

std::optional<uint64_t> ElfImageEnd(const ReadAtFunction& readAt, uint64_t fileSize) {
  auto header = ReadExact(readAt, 0, 64, fileSize);
  if (!header || header->compare(0, 4, "\x7F" "ELF") != 0) return std::nullopt;
  // Byte 4 equal to 2 selects the 64-bit layout; any other class byte is read with the 32-bit one.
  if ((*header)[5] != 1) return std::nullopt;  // little-endian images only
  const ElfLayout& l = (*header)[4] == 2 ? kElf64 : kElf32;
  uint64_t phoff = ReadLittleEndian(*header, l.phoff, l.width);
  uint64_t shoff = ReadLittleEndian(*header, l.shoff, l.width);
  uint64_t phentsize = ReadLittleEndian(*header, l.phentsize, 2);
  uint64_t phnum = ReadLittleEndian(*header, l.phnum, 2);
  uint64_t shentsize = ReadLittleEndian(*header, l.shentsize, 2);
  uint64_t shnum = ReadLittleEndian(*header, l.shnum, 2);
  // The end starts at the ELF header's own size.
  uint64_t end = (*header)[4] == 2 ? 64 : 52;
  if (phnum != 0) {
    auto table = ReadExact(readAt, phoff, phnum * phentsize, fileSize);
    // The entry must be large enough to hold the file-size field read from it; for 64-bit that is
    // 0x20 + 8 = 40 bytes.
    if (!table || phentsize < l.phFileSize + l.width) return std::nullopt;
    end = std::max(end, phoff + table->size());
    for (uint64_t i = 0; i < phnum; ++i) {
      uint64_t offset = ReadLittleEndian(*table, i * phentsize + l.phOffset, l.width);
      uint64_t size = ReadLittleEndian(*table, i * phentsize + l.phFileSize, l.width);
      auto extent = Extent(offset, size, fileSize);
      if (!extent) return std::nullopt;
      end = std::max(end, *extent);
    }
  }
  if (shnum != 0) {
    auto table = ReadExact(readAt, shoff, shnum * shentsize, fileSize);
    if (!table || shentsize < l.shSize + l.width) return std::nullopt;
    end = std::max(end, shoff + table->size());
    for (uint64_t i = 0; i < shnum; ++i) {
      // SHT_NOBITS sections occupy no bytes in the file.
      if (ReadLittleEndian(*table, i * shentsize + l.shType, 4) == kShtNobits) continue;
      uint64_t offset = ReadLittleEndian(*table, i * shentsize + l.shOffset, l.width);
      uint64_t size = ReadLittleEndian(*table, i * shentsize + l.shSize, l.width);
      auto extent = Extent(offset, size, fileSize);
      if (!extent) return std::nullopt;
      end = std::max(end, *extent);
    }
  }
  if (end > fileSize) return std::nullopt;
  return end;
}

}  // namespace

std::optional<uint64_t> ImageEnd(const ReadAtFunction& readAt, uint64_t fileSize) {
  std::string magic = readAt(0, 4);
  // Two bytes are enough to pick the PE path; a shorter file then fails on the 64-byte DOS header
  // read.
  if (magic.size() >= 2 && magic[0] == 'M' && magic[1] == 'Z') return PeImageEnd(readAt, fileSize);
  if (magic == "\x7F" "ELF") return ElfImageEnd(readAt, fileSize);
  return std::nullopt;
}

std::optional<uint64_t> ImageEndOfFile(platform::FileSystem& fs, const std::string& path) {
  auto file = fs.Open(path, platform::OpenMode::kRead);
  if (!file) return std::nullopt;
  uint64_t size = file->Size();
  // Read may return fewer bytes than asked, so it loops until it gets none. The lambda holds the
  // file by reference, which is only valid while this call runs.
  auto readAt = [&file](uint64_t offset, size_t count) {
    std::string bytes(count, '\0');
    if (!file->Seek(offset)) return std::string();
    size_t got = 0;
    while (got < count) {
      size_t n = file->Read(bytes.data() + got, count - got);
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got);
    return bytes;
  };
  return ImageEnd(readAt, size);
}

}  // namespace qm
