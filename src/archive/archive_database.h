// What the container header says: packed streams, folders (coder graphs)
// and entries. Filled by the header parser, read by the decoders and the
// extraction driver.
#ifndef QUILLMARK_ARCHIVE_ARCHIVE_DATABASE_H
#define QUILLMARK_ARCHIVE_ARCHIVE_DATABASE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seven_zip_format.h"

namespace qm::archive {

struct Coder {
  uint64_t method = 0;
  uint32_t numInStreams = 1;  // packed side
  uint32_t numOutStreams = 1;
  std::vector<uint8_t> properties;
};

// Connects a coder input (packed side) to another coder's output.
struct BindPair {
  uint32_t inIndex = 0;
  uint32_t outIndex = 0;
};

struct Folder {
  std::vector<Coder> coders;
  std::vector<BindPair> bindPairs;
  std::vector<uint32_t> packedStreams;  // coder input indices fed from packed streams
  std::vector<uint64_t> unpackSizes;    // one per coder output
  std::optional<uint32_t> unpackCrc;
  uint32_t mainOutStream = 0;  // the output not bound to any input
  size_t firstPackStream = 0;  // index into StreamsInfo::packSizes
  uint64_t numSubstreams = 1;

  uint64_t UnpackSize() const { return unpackSizes.at(mainOutStream); }
};

struct StreamsInfo {
  uint64_t packPos = 0;  // relative to the end of the signature header
  std::vector<uint64_t> packSizes;
  std::vector<Folder> folders;
  std::vector<uint64_t> substreamSizes;  // all folders' substreams in order
  std::vector<std::optional<uint32_t>> substreamCrcs;
};

struct Entry {
  std::u16string name;  // as stored, separators unchanged
  bool hasStream = false;
  bool isDirectory = false;
  bool isAnti = false;
  uint64_t size = 0;
  std::optional<uint32_t> crc;
  std::optional<uint64_t> modified;  // FILETIME
  std::optional<uint32_t> attributes;
  // For entries with data: the folder and the order inside it.
  size_t folder = 0;
  uint64_t packedSize = 0;  // the folder's packed size on its first entry
};

struct Database {
  uint64_t archiveSize = 0;
  StreamsInfo streams;
  std::vector<uint64_t> packOffsets;  // absolute file offset of each packed stream
  std::vector<Entry> entries;
  // The entries (indices into entries) of each folder, in stream order.
  std::vector<std::vector<size_t>> folderEntries;
  bool headerEncrypted = false;
};

}  // namespace qm::archive

#endif
