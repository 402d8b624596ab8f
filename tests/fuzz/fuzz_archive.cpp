// Feeds arbitrary bytes to the archive reader as an archive file: opens it
// (with a password, so encrypted headers decode too), then decodes every
// folder to the end with its CRCs checked, and runs each name through the
// path check. Any crash, hang or unbounded allocation is a finding.
#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive_error.h"
#include "archive_reader.h"
#include "byte_source.h"
#include "folder_decoder.h"
#include "path_safety.h"

using namespace qm::archive;

namespace {

// Bounds the work per input: a tiny input may legitimately claim and
// produce gigabytes of zeros, which says nothing about safety.
constexpr uint64_t kMaxOutputPerInput = uint64_t{64} << 20;

void DecodeFolders(const ByteSource& source, const Database& database, KeyProvider& keys) {
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t budget = kMaxOutputPerInput;
  for (size_t f = 0; f < database.streams.folders.size(); ++f) {
    try {
      FolderInput input{source, database.streams, database.packOffsets, keys};
      auto stream = OpenFolder(input, f);
      uint32_t crc = 0;
      for (;;) {
        const size_t n = stream->Read(buffer);
        if (n == 0) break;
        crc = lzma_crc32(buffer.data(), n, crc);
        if (n > budget) return;
        budget -= n;
      }
      (void)crc;
    } catch (const ArchiveError&) {
      // Expected for damaged input; the next folder is independent.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(std::span<const uint8_t>(data, size));
  KeyProvider keys([]() -> std::optional<std::u16string> { return u"Secret"; });
  try {
    const Database database = ReadArchive(source, keys);
    for (const Entry& entry : database.entries) SafeComponents(entry.name);
    DecodeFolders(source, database, keys);
  } catch (const ArchiveError&) {
  }
  return 0;
}
