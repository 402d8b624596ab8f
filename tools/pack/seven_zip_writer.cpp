#include "seven_zip_writer.h"

#include <lzma.h>
#include <sys/stat.h>

#include <algorithm>

#include "pack_error.h"
#include "project_text.h"
#include "seven_zip_format.h"
#include "text/code_page.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;

// The container's property ids, method ids and attribute bits.
using namespace archive;

class ByteWriter {
 public:
  void Byte(uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
  void Fixed(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) Byte(static_cast<uint8_t>(value >> (8 * i)));
  }
  // The header's variable-length number: the count of leading one bits of
  // the first byte tells how many little-endian bytes follow.
  void Number(uint64_t value) {
    int extra = 0;
    while (extra < 8 && value >= (uint64_t{1} << (7 * (extra + 1)))) ++extra;
    if (extra == 8) {
      Byte(0xFF);
      Fixed(value, 8);
      return;
    }
    const uint8_t mask = static_cast<uint8_t>(0xFF00 >> extra);
    const uint8_t high = extra == 8 ? 0 : static_cast<uint8_t>(value >> (8 * extra));
    Byte(static_cast<uint8_t>(mask | high));
    Fixed(value, extra);
  }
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

uint32_t Crc32(std::string_view data) {
  return lzma_crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0);
}

struct Compressed {
  std::string data;
  uint8_t property = 0;
};

Compressed CompressLzma2(std::string_view input) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6)) throw PackError("LZMA2 preset unavailable");
  // A dictionary larger than the data only costs the reader memory.
  options.dict_size = static_cast<uint32_t>(
      std::clamp<uint64_t>(input.size(), LZMA_DICT_SIZE_MIN, options.dict_size));
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Compressed result;
  uint8_t properties[1] = {};
  if (lzma_properties_encode(filters, properties) != LZMA_OK) {
    throw PackError("cannot encode LZMA2 properties");
  }
  result.property = properties[0];

  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw PackError("cannot start LZMA2");
  stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
  stream.avail_in = input.size();
  std::string buffer(1 << 16, '\0');
  lzma_ret status = LZMA_OK;
  while (status == LZMA_OK) {
    stream.next_out = reinterpret_cast<uint8_t*>(buffer.data());
    stream.avail_out = buffer.size();
    status = lzma_code(&stream, LZMA_FINISH);
    result.data.append(buffer.data(), buffer.size() - stream.avail_out);
  }
  lzma_end(&stream);
  if (status != LZMA_STREAM_END) throw PackError("LZMA2 compression failed");
  return result;
}

void WriteUtf16Name(ByteWriter& out, const std::string& utf8) {
  for (char16_t c : Utf8ToUtf16(utf8)) out.Fixed(c, 2);
  out.Fixed(0, 2);
}

void WriteStreamsInfo(ByteWriter& out, const Compressed& packed, uint64_t unpackSize,
                      const std::vector<const ArchiveEntry*>& streams) {
  out.Byte(kMainStreamsInfo);
  out.Byte(kPackInfo);
  out.Number(0);  // the packed stream starts right after the signature header
  out.Number(1);
  out.Byte(kSize);
  out.Number(packed.data.size());
  out.Byte(kEnd);

  out.Byte(kUnpackInfo);
  out.Byte(kFolder);
  out.Number(1);
  out.Byte(0);         // folders follow inline
  out.Number(1);       // one coder
  out.Byte(0x20 | 1);  // simple coder, one-byte method id, with properties
  out.Byte(static_cast<uint8_t>(MethodId::kLzma2));
  out.Number(1);
  out.Byte(packed.property);
  out.Byte(kCodersUnpackSize);
  out.Number(unpackSize);
  out.Byte(kEnd);

  // No folder CRC is written, so every file's CRC goes here.
  out.Byte(kSubStreamsInfo);
  if (streams.size() != 1) {
    out.Byte(kNumUnpackStream);
    out.Number(streams.size());
    out.Byte(kSize);
    for (size_t i = 0; i + 1 < streams.size(); ++i) out.Number(streams[i]->data.size());
  }
  out.Byte(kCrc);
  out.Byte(1);  // all defined
  for (const ArchiveEntry* entry : streams) out.Fixed(Crc32(entry->data), 4);
  out.Byte(kEnd);
  out.Byte(kEnd);
}

void WriteFilesInfo(ByteWriter& out, const std::vector<ArchiveEntry>& entries) {
  out.Byte(kFilesInfo);
  out.Number(entries.size());
  std::vector<bool> emptyStream, emptyFile;
  for (const ArchiveEntry& entry : entries) {
    const bool empty = entry.directory || entry.data.empty();
    emptyStream.push_back(empty);
    if (empty) emptyFile.push_back(!entry.directory);
  }
  if (!emptyFile.empty()) {
    out.Byte(kEmptyStream);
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
  out.Number(2 + 8 * entries.size());
  out.Byte(1);  // all defined
  out.Byte(0);  // not external
  for (const ArchiveEntry& entry : entries) out.Fixed(entry.modified, 8);

  out.Byte(kWinAttributes);
  out.Number(2 + 4 * entries.size());
  out.Byte(1);
  out.Byte(0);
  for (const ArchiveEntry& entry : entries) out.Fixed(entry.attributes, 4);
  out.Byte(kEnd);
}

uint64_t FileTimeOf(const struct stat& info, std::optional<int64_t> latestTime) {
  int64_t seconds = info.st_mtim.tv_sec;
  int64_t nanoseconds = info.st_mtim.tv_nsec;
  if (latestTime && seconds >= *latestTime) seconds = *latestTime, nanoseconds = 0;
  const int64_t ticks = seconds * 10000000 + nanoseconds / 100;
  // Times before 1601 cannot be stored; they become the earliest time.
  if (ticks < -static_cast<int64_t>(kFileTimeUnixEpoch)) return 0;
  return kFileTimeUnixEpoch + static_cast<uint64_t>(ticks);
}

}  // namespace

uint64_t ArchiveTimeOf(const fs::path& path, std::optional<int64_t> latestTime) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw PackError("cannot read " + path.string());
  return FileTimeOf(info, latestTime);
}

std::vector<ArchiveEntry> CollectArchiveEntries(const fs::path& folder,
                                                std::optional<int64_t> latestTime) {
  std::vector<ArchiveEntry> entries;
  std::vector<fs::path> paths;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
    paths.push_back(item.path());
  }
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
      entry.data = ReadFileBytes(path);
      entry.attributes = kArchiveAttribute | ((info.st_mode & S_IWUSR) ? 0 : kAttributeReadOnly);
    } else {
      throw PackError(path.string() + " is neither a file nor a folder");
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string WriteSevenZip(const std::vector<ArchiveEntry>& entries) {
  std::vector<const ArchiveEntry*> streams;
  std::string solid;
  for (const ArchiveEntry& entry : entries) {
    if (entry.directory || entry.data.empty()) continue;
    streams.push_back(&entry);
    solid += entry.data;
  }
  Compressed packed;
  if (!streams.empty()) packed = CompressLzma2(solid);

  ByteWriter header;
  if (!entries.empty()) {
    header.Byte(kHeader);
    if (!streams.empty()) WriteStreamsInfo(header, packed, solid.size(), streams);
    WriteFilesInfo(header, entries);
    header.Byte(kEnd);
  }

  ByteWriter start;
  start.Fixed(packed.data.size(), 8);  // next header offset, after the packed data
  start.Fixed(header.Bytes().size(), 8);
  start.Fixed(Crc32(header.Bytes()), 4);
  ByteWriter archive;
  archive.Append(std::string_view("7z\xBC\xAF\x27\x1C", 6));
  archive.Byte(0);
  archive.Byte(4);
  archive.Fixed(Crc32(start.Bytes()), 4);
  archive.Append(start.Bytes());
  archive.Append(packed.data);
  archive.Append(header.Bytes());
  return archive.Bytes();
}

}  // namespace qm::pack
