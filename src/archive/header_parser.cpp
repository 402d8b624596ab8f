/*
 * Reads the container's header records into StreamsInfo and Entry values through a ByteReader.
 * Damage fails with TUL_ERROR_CORRUPT and features it does not handle fail with
 * TUL_ERROR_UNSUPPORTED. ReadStreamsInfo reads the optional pack, folder and substream records in
 * that fixed order, then gives each folder its first packed stream. ReadHeader also reads the file
 * properties, then AssignStreams ties each entry with data to a folder, size and CRC. Unknown
 * records are skipped by their length.
 */
#include "header_parser.h"

#include <algorithm>

#include "archive_error.h"
#include "folder_graph.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

[[noreturn]] void Damaged(const char* what) { Fail(TUL_ERROR_CORRUPT, what); }

// Records the parser does not use begin with their byte length, so they are skipped whole.
void SkipData(ByteReader& reader) { reader.Skip(reader.Number()); }

// limit is exclusive, so callers pass a maximum plus one; for example, kMaxCodersPerFolder + 1
// admits 64 coders.
uint32_t SmallNumber(ByteReader& reader, uint64_t limit) {
  const uint64_t n = reader.Number();
  if (n >= limit) Damaged("index out of range");
  return static_cast<uint32_t>(n);
}

// Bits come most significant first. With count 10, a first byte of 0xC0 sets entries 0 and 1, and
// a second byte supplies entries 8 and 9; count 0 reads no byte.
std::vector<bool> ReadBitVector(ByteReader& reader, size_t count) {
  std::vector<bool> bits(count);
  uint8_t byte = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i % 8 == 0) byte = reader.Byte();
    bits[i] = (byte & (0x80 >> (i % 8))) != 0;
  }
  return bits;
}

// A "defined" vector preceded by an all-defined flag byte.
std::vector<bool> ReadDefinedVector(ByteReader& reader, size_t count) {
  // A non-zero flag means every entry is defined and no bit vector follows.
  if (reader.Byte() != 0) return std::vector<bool>(count, true);
  return ReadBitVector(reader, count);
}

// Only defined entries have a stored four-byte digest, read in entry order; the other entries stay
// empty.
std::vector<std::optional<uint32_t>> ReadDigests(ByteReader& reader, size_t count) {
  const std::vector<bool> defined = ReadDefinedVector(reader, count);
  std::vector<std::optional<uint32_t>> digests(count);
  for (size_t i = 0; i < count; ++i) {
    if (defined[i]) digests[i] = reader.UInt32();
  }
  return digests;
}

void ReadPackInfo(ByteReader& reader, StreamsInfo& info) {
  info.packPos = reader.Number();
  const size_t count = reader.Count();
  // An empty pack list is complete without a size record.
  bool haveSizes = count == 0;
  for (;;) {
    const uint64_t id = reader.Number();
    if (id == kEnd) break;
    if (id == kSize) {
      info.packSizes.resize(count);
      for (uint64_t& size : info.packSizes) size = reader.Number();
      haveSizes = true;
    } else if (id == kCrc) {
      ReadDigests(reader, count);  // the folder and file CRCs cover the same data
    } else {
      SkipData(reader);
    }
  }
  if (!haveSizes) Damaged("packed sizes missing");
}

// In the flag byte, the low four bits give the id length, 0x10 announces stream counts and 0x20
// announces properties. Without 0x10, the counts keep Coder's defaults.
Coder ReadCoder(ByteReader& reader) {
  const uint8_t flags = reader.Byte();
  if ((flags & 0xC0) != 0) Fail(TUL_ERROR_UNSUPPORTED, "alternative coder methods");
  const size_t idSize = flags & 0x0F;
  if (idSize > 8) Fail(TUL_ERROR_UNSUPPORTED, "unknown method");
  Coder coder;
  // Id bytes are big-endian, so bytes 01 02 give 0x0102, and at most 8 of them fit the 64-bit
  // method.
  for (uint8_t b : reader.Bytes(idSize)) coder.method = coder.method << 8 | b;
  if ((flags & 0x10) != 0) {
    coder.numInStreams = SmallNumber(reader, kMaxStreamsPerCoder + 1);
    coder.numOutStreams = SmallNumber(reader, kMaxStreamsPerCoder + 1);
  }
  if ((flags & 0x20) != 0) {
    auto props = reader.Bytes(reader.Number());
    coder.properties.assign(props.begin(), props.end());
  }
  return coder;
}

Folder ReadFolder(ByteReader& reader) {
  Folder folder;
  const uint32_t numCoders = SmallNumber(reader, kMaxCodersPerFolder + 1);
  if (numCoders == 0) Damaged("folder without coders");
  for (uint32_t i = 0; i < numCoders; ++i) folder.coders.push_back(ReadCoder(reader));
  uint32_t numIn = 0;
  uint32_t numOut = 0;
  for (const Coder& coder : folder.coders) {
    numIn += coder.numInStreams;
    numOut += coder.numOutStreams;
  }
  // The number of packed inputs, numIn - (numOut - 1), must not go negative, so 2 inputs with 4
  // outputs are refused. Each count is at most 64 per coder over at most 64 coders, so the sums
  // cannot overflow.
  if (numOut == 0 || numIn + 1 < numOut) Damaged("malformed coder graph");
  // Every output except the folder's main one is bound to an input.
  const uint32_t numBindPairs = numOut - 1;
  for (uint32_t i = 0; i < numBindPairs; ++i) {
    BindPair pair;
    pair.inIndex = SmallNumber(reader, numIn);
    pair.outIndex = SmallNumber(reader, numOut);
    folder.bindPairs.push_back(pair);
  }
  const uint32_t numPacked = numIn - numBindPairs;
  if (numPacked == 1) {
    // The single packed stream is implied: the one input nothing is bound to.
    std::vector<bool> bound(numIn, false);
    for (const BindPair& pair : folder.bindPairs) bound[pair.inIndex] = true;
    const auto unbound = std::find(bound.begin(), bound.end(), false);
    if (unbound == bound.end()) Damaged("malformed coder graph");
    folder.packedStreams.push_back(static_cast<uint32_t>(unbound - bound.begin()));
  } else {
    for (uint32_t i = 0; i < numPacked; ++i)
      folder.packedStreams.push_back(SmallNumber(reader, numIn));
  }
  folder.unpackSizes.resize(numOut);  // filled from kCodersUnpackSize
  return folder;
}

void ReadUnpackInfo(ByteReader& reader, StreamsInfo& info) {
  if (reader.Number() != kFolder) Damaged("folder list missing");
  const size_t count = reader.Count();
  if (reader.Byte() != 0) Fail(TUL_ERROR_UNSUPPORTED, "external folder list");
  info.folders.reserve(count);
  for (size_t i = 0; i < count; ++i) info.folders.push_back(ReadFolder(reader));
  // All folders come before the size record, so sizes are filled in a second pass, and each folder
  // is validated once its sizes are known.
  if (reader.Number() != kCodersUnpackSize) Damaged("unpack sizes missing");
  for (Folder& folder : info.folders) {
    for (uint64_t& size : folder.unpackSizes) size = reader.Number();
    ValidateFolderGraph(folder);
  }
  for (;;) {
    const uint64_t id = reader.Number();
    if (id == kEnd) break;
    if (id == kCrc) {
      auto digests = ReadDigests(reader, info.folders.size());
      for (size_t i = 0; i < digests.size(); ++i) info.folders[i].unpackCrc = digests[i];
    } else {
      SkipData(reader);
    }
  }
}

// Without a substreams record every folder holds one stream.
void SetDefaultSubstreams(StreamsInfo& info) {
  info.substreamSizes.clear();
  info.substreamCrcs.clear();
  for (Folder& folder : info.folders) {
    folder.numSubstreams = 1;
    info.substreamSizes.push_back(folder.UnpackSize());
    info.substreamCrcs.push_back(folder.unpackCrc);
  }
}

void ReadSubStreamsInfo(ByteReader& reader, StreamsInfo& info) {
  // Counts, sizes and CRCs come in that order, each optional, so id carries over from one section
  // to the next. Without counts, each folder keeps one substream.
  uint64_t id = reader.Number();
  uint64_t total = info.folders.size();
  if (id == kNumUnpackStream) {
    total = 0;
    for (Folder& folder : info.folders) {
      // Counts are checked as each one is read, before the reserve below. Counts beyond the bytes
      // left plus one free substream per folder are refused, so a folder claiming a million
      // substreams with ten bytes left fails here.
      folder.numSubstreams = reader.Number();
      total += folder.numSubstreams;
      // Each substream past a folder's first needs its own size number.
      if (folder.numSubstreams > reader.Remaining() + info.folders.size() ||
          total > reader.Remaining() + info.folders.size())
        Damaged("too many substreams");
    }
    id = reader.Number();
  }
  info.substreamSizes.clear();
  info.substreamSizes.reserve(static_cast<size_t>(total));
  for (const Folder& folder : info.folders) {
    if (folder.numSubstreams == 0) continue;
    // A folder with a single substream needs no size record, because that substream's size is the
    // folder's size.
    if (folder.numSubstreams > 1 && id != kSize) Damaged("substream sizes missing");
    uint64_t sum = 0;
    // Only the first numSubstreams - 1 sizes are stored, and the last is the remainder: a 100-byte
    // folder with sizes 30 and 50 yields 30, 50 and 20. The sum < size test catches wrap-around.
    for (uint64_t j = 1; j < folder.numSubstreams; ++j) {
      const uint64_t size = reader.Number();
      sum += size;
      if (sum < size || sum > folder.UnpackSize()) Damaged("substream sizes exceed the folder");
      info.substreamSizes.push_back(size);
    }
    info.substreamSizes.push_back(folder.UnpackSize() - sum);
  }
  // The id advances here only when a size section was present.
  if (id == kSize) id = reader.Number();

  // Folders with a single substream and a folder CRC need no second digest.
  size_t needed = 0;
  for (const Folder& folder : info.folders) {
    if (!(folder.numSubstreams == 1 && folder.unpackCrc))
      needed += static_cast<size_t>(folder.numSubstreams);
  }
  std::vector<std::optional<uint32_t>> digests;
  // Unknown records are skipped up to kEnd, and a missing CRC record leaves digests empty.
  for (;; id = reader.Number()) {
    if (id == kEnd) break;
    if (id == kCrc) {
      digests = ReadDigests(reader, needed);
    } else {
      SkipData(reader);
    }
  }
  info.substreamCrcs.clear();
  size_t next = 0;
  // Digests are used in folder order, skipping folders that reuse their folder CRC. Substreams
  // without a digest get none rather than failing.
  for (const Folder& folder : info.folders) {
    if (folder.numSubstreams == 1 && folder.unpackCrc) {
      info.substreamCrcs.push_back(folder.unpackCrc);
      continue;
    }
    for (uint64_t j = 0; j < folder.numSubstreams; ++j, ++next) {
      info.substreamCrcs.push_back(next < digests.size() ? digests[next] : std::nullopt);
    }
  }
}

// emptyFile and anti are indexed only among empty-stream entries, not among all entries.
struct FileFlags {
  std::vector<bool> emptyStream;
  std::vector<bool> emptyFile;
  std::vector<bool> anti;
};

// Names are zero-terminated UTF-16 code units, low byte first, appended to each entry in order.
void ReadNames(ByteReader& reader, std::vector<Entry>& entries) {
  if (reader.Byte() != 0) Fail(TUL_ERROR_UNSUPPORTED, "external names");
  for (Entry& entry : entries) {
    for (;;) {
      const uint8_t low = reader.Byte();
      const char16_t c = static_cast<char16_t>(low | reader.Byte() << 8);
      if (c == 0) break;
      entry.name.push_back(c);
    }
  }
}

// All three time records are parsed so the reader stays in place, but only the modification time
// is kept.
void ReadTimes(ByteReader& reader, std::vector<Entry>& entries, bool keep) {
  const std::vector<bool> defined = ReadDefinedVector(reader, entries.size());
  if (reader.Byte() != 0) Fail(TUL_ERROR_UNSUPPORTED, "external times");
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!defined[i]) continue;
    const uint64_t time = reader.UInt64();
    if (keep) entries[i].modified = time;
  }
}

void ReadAttributes(ByteReader& reader, std::vector<Entry>& entries) {
  const std::vector<bool> defined = ReadDefinedVector(reader, entries.size());
  if (reader.Byte() != 0) Fail(TUL_ERROR_UNSUPPORTED, "external attributes");
  for (size_t i = 0; i < entries.size(); ++i) {
    if (defined[i]) entries[i].attributes = reader.UInt32();
  }
}

size_t CountSet(const std::vector<bool>& bits) {
  size_t n = 0;
  for (bool b : bits) n += b ? 1 : 0;
  return n;
}

// Each property is parsed from its own sub-reader of its declared length, so the next type is read
// at the right place however much the parser used. Unknown types are passed over the same way.
void ReadFilesInfo(ByteReader& reader, std::vector<Entry>& entries) {
  entries.resize(reader.Count());
  FileFlags flags;
  for (;;) {
    const uint64_t type = reader.Number();
    if (type == kEnd) break;
    ByteReader property(reader.Bytes(reader.Number()));
    switch (type) {
      case kEmptyStream:
        flags.emptyStream = ReadBitVector(property, entries.size());
        break;
      case kEmptyFile:
        // These are sized by the empty-stream bits already read, so these records depend on
        // kEmptyStream coming first; otherwise they get no bits.
        flags.emptyFile = ReadBitVector(property, CountSet(flags.emptyStream));
        break;
      case kAnti:
        flags.anti = ReadBitVector(property, CountSet(flags.emptyStream));
        break;
      case kName:
        ReadNames(property, entries);
        break;
      case kCTime:
      case kATime:
      case kMTime:
        ReadTimes(property, entries, type == kMTime);
        break;
      case kWinAttributes:
        ReadAttributes(property, entries);
        break;
      default:
        break;  // comments, start positions, padding: nothing we use
    }
  }
  // An entry without its empty-stream bit has a stream. An empty-stream entry is a directory
  // unless its empty-file bit is set, and its empty-file and anti bits are taken by position among
  // empty-stream entries, so the second empty entry reads bit 1.
  size_t emptyIndex = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    const bool empty = i < flags.emptyStream.size() && flags.emptyStream[i];
    entry.hasStream = !empty;
    if (empty) {
      const bool emptyFile = emptyIndex < flags.emptyFile.size() && flags.emptyFile[emptyIndex];
      entry.isAnti = emptyIndex < flags.anti.size() && flags.anti[emptyIndex];
      entry.isDirectory = !emptyFile;
      ++emptyIndex;
    }
  }
}

// Gives each entry with data its substream: folders hand out their
// substreams in order to the entries that have streams.
void AssignStreams(Database& database) {
  const StreamsInfo& info = database.streams;
  database.folderEntries.assign(info.folders.size(), {});
  size_t folder = 0;
  uint64_t usedInFolder = 0;
  size_t substream = 0;
  for (size_t i = 0; i < database.entries.size(); ++i) {
    Entry& entry = database.entries[i];
    if (!entry.hasStream) continue;
    // Moves past folders whose substreams are used up, including folders that have none.
    while (folder < info.folders.size() && usedInFolder >= info.folders[folder].numSubstreams) {
      ++folder;
      usedInFolder = 0;
    }
    if (folder >= info.folders.size() || substream >= info.substreamSizes.size())
      Damaged("more files than streams");
    // Substreams are consumed in the same order in which sizes and CRCs were recorded, so
    // substream indexes both lists.
    entry.folder = folder;
    entry.size = info.substreamSizes[substream];
    entry.crc = info.substreamCrcs[substream];
    database.folderEntries[folder].push_back(i);
    ++usedInFolder;
    ++substream;
  }
  // Leftover streams count as damage, just as entries without a stream do.
  if (substream != info.substreamSizes.size()) Damaged("more streams than files");
}

}  // namespace

StreamsInfo ReadStreamsInfo(ByteReader& reader) {
  StreamsInfo info;
  uint64_t id = reader.Number();
  if (id == kPackInfo) {
    ReadPackInfo(reader, info);
    id = reader.Number();
  }
  if (id == kUnpackInfo) {
    ReadUnpackInfo(reader, info);
    id = reader.Number();
  }
  // Defaults are set after the folder sizes are known, and a substream record that follows
  // overwrites them.
  SetDefaultSubstreams(info);
  if (id == kSubStreamsInfo) {
    ReadSubStreamsInfo(reader, info);
    id = reader.Number();
  }
  if (id != kEnd) Damaged("unexpected record in streams info");
  // Folders consume packed streams in order.
  size_t pack = 0;
  for (Folder& folder : info.folders) {
    folder.firstPackStream = pack;
    pack += folder.packedStreams.size();
    if (pack > info.packSizes.size()) Damaged("folders need more packed streams than exist");
  }
  return info;
}

void ReadHeader(ByteReader& reader, Database& database) {
  uint64_t id = reader.Number();
  if (id == kArchiveProperties) {
    while (reader.Number() != kEnd) SkipData(reader);
    id = reader.Number();
  }
  if (id == kAdditionalStreamsInfo) {
    // This record is read only to move past it; the result is discarded.
    ReadStreamsInfo(reader);
    id = reader.Number();
  }
  if (id == kMainStreamsInfo) {
    database.streams = ReadStreamsInfo(reader);
    id = reader.Number();
  }
  if (id == kFilesInfo) {
    ReadFilesInfo(reader, database.entries);
    id = reader.Number();
  }
  if (id != kEnd) Damaged("unexpected record in header");
  AssignStreams(database);
  // The folder's packed size is shown on its first entry.
  for (size_t f = 0; f < database.folderEntries.size(); ++f) {
    if (database.folderEntries[f].empty()) continue;
    const Folder& folder = database.streams.folders[f];
    uint64_t packed = 0;
    // Indices stay in range because ReadStreamsInfo checked each folder's packed streams against
    // packSizes.
    for (size_t p = 0; p < folder.packedStreams.size(); ++p)
      packed += database.streams.packSizes[folder.firstPackStream + p];
    database.entries[database.folderEntries[f].front()].packedSize = packed;
  }
}

}  // namespace qm::archive
