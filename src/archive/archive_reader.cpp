#include "archive_reader.h"

#include <lzma.h>

#include "archive_error.h"
#include "byte_reader.h"
#include "folder_decoder.h"
#include "header_parser.h"
#include "signature_header.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// Encoders wrap the header once; a chain of wrappers is damage.
constexpr int kMaxHeaderWrapping = 4;

}  // namespace

std::vector<uint8_t> DecodeFolderToMemory(const ByteSource& source, const StreamsInfo& streams,
                                          const std::vector<uint64_t>& packOffsets,
                                          size_t folderIndex, KeyProvider& keys, uint64_t limit) {
  const Folder& folder = streams.folders.at(folderIndex);
  const uint64_t size = folder.UnpackSize();
  if (size > limit) Fail(TUL_ERROR_CORRUPT, "header too large");
  return WithPasswordDiagnosis(FolderIsEncrypted(folder), [&] {
    FolderInput input{source, streams, packOffsets, keys};
    auto stream = OpenFolder(input, folderIndex);
    // Grown as data arrives, not sized by the claim.
    std::vector<uint8_t> data;
    uint8_t chunk[1 << 14];
    uint32_t crc = 0;
    for (;;) {
      const size_t n = stream->Read(chunk);
      if (n == 0) break;
      data.insert(data.end(), chunk, chunk + n);
      crc = lzma_crc32(chunk, n, crc);
    }
    if (folder.unpackCrc && *folder.unpackCrc != crc) Fail(TUL_ERROR_CRC, "header CRC mismatch");
    return data;
  });
}

Database ReadArchive(const ByteSource& source, KeyProvider& keys) {
  const SignatureHeader signature = ReadSignatureHeader(source);
  Database database;
  database.archiveSize = source.Size();
  if (signature.nextHeaderSize == 0) return database;  // an empty archive
  std::vector<uint8_t> header(static_cast<size_t>(signature.nextHeaderSize));
  source.ReadAt(kSignatureHeaderSize + signature.nextHeaderOffset, header);
  if (lzma_crc32(header.data(), header.size(), 0) != signature.nextHeaderCrc)
    Fail(TUL_ERROR_CORRUPT, "header CRC mismatch");
  for (int wrapping = 0;; ++wrapping) {
    ByteReader reader(header);
    const uint64_t id = reader.Number();
    if (id == kHeader) {
      // A header decrypted with a wrong key that still passed as data is
      // caught here at the latest.
      WithPasswordDiagnosis(database.headerEncrypted, [&] {
        ReadHeader(reader, database);
        return 0;
      });
      break;
    }
    if (id != kEncodedHeader || wrapping == kMaxHeaderWrapping)
      Fail(TUL_ERROR_CORRUPT, "unknown header record");
    const StreamsInfo streams =
        WithPasswordDiagnosis(database.headerEncrypted, [&] { return ReadStreamsInfo(reader); });
    const std::vector<uint64_t> offsets = PackOffsets(streams, source.Size());
    std::vector<uint8_t> decoded;
    for (size_t f = 0; f < streams.folders.size(); ++f) {
      database.headerEncrypted = database.headerEncrypted || FolderIsEncrypted(streams.folders[f]);
      auto part =
          DecodeFolderToMemory(source, streams, offsets, f, keys, kMaxHeaderSize - decoded.size());
      decoded.insert(decoded.end(), part.begin(), part.end());
    }
    header = std::move(decoded);
  }
  database.packOffsets = PackOffsets(database.streams, source.Size());
  return database;
}

}  // namespace qm::archive
