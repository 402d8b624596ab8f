/*
 * Builds a 7z archive in one pass over the output file: a zeroed signature header is reserved
 * first, and every entry with data is streamed through a single LZMA2 encoder straight into the
 * file. The uncompressed header is then assembled with ByteWriter from the sizes and CRCs gathered
 * along the way, and written after the packed data. Last, the signature header is written over the
 * reserved bytes, because the header's offset, size and CRC are known only at the end.
 * CollectArchiveEntries and ArchiveTimeOf turn a folder on disk into entries whose times and
 * attributes the writer stores exactly as given.
 */
#include "seven_zip_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <span>

#include "crc32.h"
#include "lzma2_encoder.h"
#include "pack_error.h"
#include "project_text.h"
#include "seven_zip_format.h"
#include "text/code_page.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;

// The container's property ids, method ids and attribute bits.
using namespace archive;

// Collects header bytes in memory; fixed-width numbers go out least significant byte first, as the
// container stores them.
class ByteWriter {
 public:
  void Byte(uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
  void Fixed(uint64_t value, int width) {
    // A width of 0 writes nothing, which Number relies on for values below 128.
    for (int i = 0; i < width; ++i) Byte(static_cast<uint8_t>(value >> (8 * i)));
  }
  // The header's variable-length number: the count of leading one bits of
  // the first byte tells how many little-endian bytes follow.
  void Number(uint64_t value) {
    // extra counts the bytes after the first one: it stops at the first k with value < 2^(7(k+1)),
    // so 127 needs none, 128 needs one, and anything of 2^56 or more takes all eight.
    int extra = 0;
    while (extra < 8 && value >= (uint64_t{1} << (7 * (extra + 1)))) ++extra;
    if (extra == 8) {
      Byte(0xFF);
      Fixed(value, 8);
      return;
    }
    // The first byte's top `extra` bits are ones and its other bits hold the value's part above
    // the trailing bytes. For 300, extra is 1, mask is 0x80 and high is 300 >> 8 = 1, so the bytes
    // are 0x81 then 0x2C.
    const uint8_t mask = static_cast<uint8_t>(0xFF00 >> extra);
    const uint8_t high = extra == 8 ? 0 : static_cast<uint8_t>(value >> (8 * extra));
    Byte(static_cast<uint8_t>(mask | high));
    Fixed(value, extra);
  }
  // Packs the bits most significant first, eight to a byte, and pads the last byte with zero bits,
  // so nine bits take two bytes.
  void Bits(const std::vector<bool>& bits) {
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t b = 0;
      for (size_t k = 0; k < 8 && i + k < bits.size(); ++k) {
        if (bits[i + k]) b |= static_cast<uint8_t>(0x80 >> k);
      }
      Byte(b);
    }
  }
  void Append(std::string_view data) { bytes_.append(data); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// What packing found in an entry's data.
struct PackedEntry {
  uint64_t size = 0;
  uint32_t crc = 0;
};

// Views the string's bytes as unsigned without copying; the span is valid only while the string is
// unchanged.
std::span<const uint8_t> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The single folder's compressed and uncompressed sizes and the encoder's one-byte LZMA2 property,
// all zero when nothing was encoded.
struct PackedFolder {
  uint64_t packedSize = 0;
  uint64_t unpackSize = 0;
  uint8_t property = 0;
};

// Names are stored as UTF-16 little-endian code units, each name ended by a zero unit.
void WriteUtf16Name(ByteWriter& out, const std::string& utf8) {
  for (char16_t c : Utf8ToUtf16(utf8)) out.Fixed(c, 2);
  out.Fixed(0, 2);
}

void WriteStreamsInfo(ByteWriter& out, const PackedFolder& folder,
                      const std::vector<PackedEntry>& streams) {
  out.Byte(kMainStreamsInfo);
  out.Byte(kPackInfo);
  out.Number(0);  // the packed stream starts right after the signature header
  // One packed stream, whose size follows.
  out.Number(1);
  out.Byte(kSize);
  out.Number(folder.packedSize);
  out.Byte(kEnd);

  out.Byte(kUnpackInfo);
  out.Byte(kFolder);
  out.Number(1);
  out.Byte(0);         // folders follow inline
  out.Number(1);       // one coder
  out.Byte(0x20 | 1);  // simple coder, one-byte method id, with properties
  out.Byte(static_cast<uint8_t>(MethodId::kLzma2));
  // The coder's property block is one byte long.
  out.Number(1);
  out.Byte(folder.property);
  out.Byte(kCodersUnpackSize);
  out.Number(folder.unpackSize);
  out.Byte(kEnd);

  // No folder CRC is written, so every file's CRC goes here.
  out.Byte(kSubStreamsInfo);
  // With a single stream, the count defaults to one and its size is the folder's unpacked size, so
  // both are left out. Otherwise the sizes of all streams but the last are written, and the last
  // is whatever remains of the folder's size.
  if (streams.size() != 1) {
    out.Byte(kNumUnpackStream);
    out.Number(streams.size());
    out.Byte(kSize);
    for (size_t i = 0; i + 1 < streams.size(); ++i) out.Number(streams[i].size);
  }
  out.Byte(kCrc);
  out.Byte(1);  // all defined
  for (const PackedEntry& stream : streams) out.Fixed(stream.crc, 4);
  out.Byte(kEnd);
  // The first kEnd closes the substreams block and the second closes the streams info.
  out.Byte(kEnd);
}

void WriteFilesInfo(ByteWriter& out, const std::vector<ArchiveEntry>& entries,
                    const std::vector<PackedEntry>& packed) {
  out.Byte(kFilesInfo);
  out.Number(entries.size());
  std::vector<bool> emptyStream, emptyFile;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& entry = entries[i];
    // Folders and zero-length files carry no stream. The empty-file vector gets one bit per such
    // entry, set only for files, so folders read back as folders.
    const bool empty = entry.directory || packed[i].size == 0;
    emptyStream.push_back(empty);
    if (empty) emptyFile.push_back(!entry.directory);
  }
  // Both properties are written only when some entry lacks a stream, and the empty-file bits only
  // when at least one file, not just a folder, is empty.
  if (!emptyFile.empty()) {
    out.Byte(kEmptyStream);
    // Property sizes are in bytes, so the bit count is rounded up to whole bytes.
    out.Number((emptyStream.size() + 7) / 8);
    out.Bits(emptyStream);
    if (std::find(emptyFile.begin(), emptyFile.end(), true) != emptyFile.end()) {
      out.Byte(kEmptyFile);
      out.Number((emptyFile.size() + 7) / 8);
      out.Bits(emptyFile);
    }
  }
  ByteWriter names;
  names.Byte(0);  // not external
  for (const ArchiveEntry& entry : entries) WriteUtf16Name(names, entry.name);
  out.Byte(kName);
  out.Number(names.Bytes().size());
  out.Append(names.Bytes());

  out.Byte(kMTime);
  // Two marker bytes, then eight bytes of time per entry.
  out.Number(2 + 8 * entries.size());
  out.Byte(1);  // all defined
  out.Byte(0);  // not external
  for (const ArchiveEntry& entry : entries) out.Fixed(entry.modified, 8);

  out.Byte(kWinAttributes);
  // Two marker bytes (all defined, not external), then four bytes of attributes per entry.
  out.Number(2 + 4 * entries.size());
  out.Byte(1);
  out.Byte(0);
  for (const ArchiveEntry& entry : entries) out.Fixed(entry.attributes, 4);
  out.Byte(kEnd);
}

uint64_t FileTimeOf(const struct stat& info, std::optional<int64_t> latestTime) {
  int64_t seconds = info.st_mtim.tv_sec;
  int64_t nanoseconds = info.st_mtim.tv_nsec;
  // Times at or past latestTime are clamped to it with the fraction dropped, so a clamped file
  // stores exactly latestTime.
  if (latestTime && seconds >= *latestTime) seconds = *latestTime, nanoseconds = 0;
  // FILETIME counts 100 ns ticks: 1.5 s after 1970 gives 15000000 ticks, which are then added to
  // the 1970 offset.
  const int64_t ticks = seconds * 10000000 + nanoseconds / 100;
  // Times before 1601 cannot be stored; they become the earliest time.
  if (ticks < -static_cast<int64_t>(kFileTimeUnixEpoch)) return 0;
  return kFileTimeUnixEpoch + static_cast<uint64_t>(ticks);
}

// An entry's data in pieces: the bytes made in memory, or the file read a
// buffer at a time, so that no file is ever held whole.
template <typename Consume>
void ReadData(const ArchiveEntry& entry, std::vector<uint8_t>& buffer, Consume&& consume) {
  if (entry.source.empty()) {
    consume(std::span(reinterpret_cast<const uint8_t*>(entry.data.data()), entry.data.size()));
    return;
  }
  std::ifstream in(entry.source, std::ios::binary);
  if (!in) throw PackError("cannot read " + entry.source.string());
  // Each read fills up to one buffer. The last read stops at end of file with fewer bytes and
  // fails the stream, but its partial count is still consumed before the loop ends.
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const size_t n = static_cast<size_t>(in.gcount());
    if (n > 0) consume(std::span(buffer).first(n));
  }
  // End of file leaves only eof and fail set; bad marks a real read error.
  if (in.bad()) throw PackError("cannot read " + entry.source.string());
}

// A size hint for the encoder: the sum of in-memory data and file sizes, skipping folders and any
// file whose size cannot be read.
uint64_t ExpectedSize(const std::vector<ArchiveEntry>& entries) {
  uint64_t total = 0;
  for (const ArchiveEntry& entry : entries) {
    if (entry.directory) continue;
    std::error_code error;
    const uintmax_t size =
        entry.source.empty() ? entry.data.size() : fs::file_size(entry.source, error);
    if (!error) total += size;
  }
  return total;
}

}  // namespace

uint64_t ArchiveTimeOf(const fs::path& path, std::optional<int64_t> latestTime) {
  // Fails when the path cannot be stat'ed; otherwise gives the same time conversion that collected
  // entries get.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw PackError("cannot read " + path.string());
  return FileTimeOf(info, latestTime);
}

std::vector<ArchiveEntry> CollectArchiveEntries(const fs::path& folder,
                                                std::optional<int64_t> latestTime) {
  std::vector<ArchiveEntry> entries;
  std::vector<fs::path> paths;
  // Every path under the folder, at any depth; the folder itself is not listed.
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
    paths.push_back(item.path());
  }
  // Sorting by the relative '/'-separated name puts a folder before its contents, because a name
  // sorts before any longer name it begins. It also makes the order independent of the directory
  // listing.
  std::sort(paths.begin(), paths.end(), [&](const fs::path& a, const fs::path& b) {
    return a.lexically_relative(folder).generic_string() <
           b.lexically_relative(folder).generic_string();
  });
  for (const fs::path& path : paths) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw PackError("cannot read " + path.string());
    ArchiveEntry entry;
    entry.name = path.lexically_relative(folder).generic_string();
    entry.modified = FileTimeOf(info, latestTime);
    if (S_ISDIR(info.st_mode)) {
      entry.directory = true;
      entry.attributes = kAttributeDirectory;
    } else if (S_ISREG(info.st_mode)) {
      entry.source = path;
      // Every file gets the archive bit; files without the owner's write bit are also marked
      // read-only.
      entry.attributes = kArchiveAttribute | ((info.st_mode & S_IWUSR) ? 0 : kAttributeReadOnly);
    } else {
      throw PackError(path.string() + " is neither a file nor a folder");
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void WriteSevenZip(const std::vector<ArchiveEntry>& entries, const fs::path& target) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw PackError("cannot write " + target.string());
  const auto write = [&](std::span<const uint8_t> bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  };
  // The signature header's bytes are reserved as zeros, so the packed stream starts right after
  // them, at the offset the pack info records as 0.
  write(std::array<uint8_t, kSignatureHeaderSize>{});  // filled in at the end

  // Files with data are compressed together in entry order, their sizes and
  // CRCs taken on the way for the header.
  std::vector<PackedEntry> packed(entries.size());
  // packed is indexed like entries, with folders left at zero. streams keeps only the entries that
  // have bytes, in order, matching the substreams the header lists.
  std::vector<PackedEntry> streams;
  // The encoder is made at the first piece of data and writes compressed bytes through `write` as
  // it goes; if it never starts, the archive has no packed data.
  std::optional<Lzma2Encoder> encoder;
  std::vector<uint8_t> buffer(1 << 20);
  PackedFolder folder;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].directory) continue;
    ReadData(entries[i], buffer, [&](std::span<const uint8_t> data) {
      // The size hint is computed once, when the encoder is created.
      if (!encoder) encoder.emplace(ExpectedSize(entries), write);
      packed[i].crc = archive::UpdateCrc32(packed[i].crc, data);
      packed[i].size += data.size();
      encoder->Write(data);
    });
    if (packed[i].size != 0) streams.push_back(packed[i]);
    folder.unpackSize += packed[i].size;
  }
  if (encoder) {
    // Finish must come before PackedSize and Property are read, because it flushes the encoder's
    // last output into the file.
    encoder->Finish();
    folder.packedSize = encoder->PackedSize();
    folder.property = encoder->Property();
  }

  ByteWriter header;
  // With no entries the header stays empty, and the start header below records its size as zero.
  if (!entries.empty()) {
    header.Byte(kHeader);
    if (!streams.empty()) WriteStreamsInfo(header, folder, streams);
    WriteFilesInfo(header, entries, packed);
    header.Byte(kEnd);
  }
  write(AsBytes(header.Bytes()));

  ByteWriter start;
  // The offset counts from the end of the signature header, so it equals the length of the packed
  // data.
  start.Fixed(folder.packedSize, 8);  // next header offset, after the packed data
  start.Fixed(header.Bytes().size(), 8);
  start.Fixed(archive::Crc32(AsBytes(header.Bytes())), 4);
  ByteWriter signature;
  // The magic bytes, format version 0.4, the CRC of the 20-byte start header, then that start
  // header.
  for (uint8_t b : kSignature) signature.Byte(b);
  signature.Byte(0);
  signature.Byte(4);
  signature.Fixed(archive::Crc32(AsBytes(start.Bytes())), 4);
  signature.Append(start.Bytes());
  // Only now are the offset, size and CRCs known, so the reserved zeros at the start are
  // overwritten.
  out.seekp(0);
  write(AsBytes(signature.Bytes()));
  // Closing flushes the stream; a write failure anywhere shows up in its state here and is
  // reported as one error.
  out.close();
  if (!out) throw PackError("cannot write " + target.string());
}

}  // namespace qm::pack
