#include "archive_reader.h"

#include <algorithm>
#include <optional>

#include "archive_error.h"
#include "byte_reader.h"
#include "crc32.h"
#include "folder_decoder.h"
#include "header_parser.h"
#include "signature_header.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// Encoders wrap the header once; a chain of wrappers is damage.
constexpr int kMaxHeaderWrapping = 4;
// How far from the end a lost header is looked for; an encoded header
// record is some dozens of bytes.
constexpr uint64_t kEndHeaderSearch = 1 << 16;
constexpr int kMaxEndHeaderTries = 4;

// The header an encoded header record (its id already read) stands for.
std::vector<uint8_t> DecodeHeaderRecord(const ByteSource& source, ByteReader& reader,
                                        Database& database, KeyProvider& keys) {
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
  return decoded;
}

// With the start header damaged, where the header is is lost. An encoded
// header record ends the file, though, and carries the CRC of what it
// decodes to: the last such record whose decoded header passes that check
// is taken. Returns the record's bytes, or nothing.
std::optional<std::vector<uint8_t>> FindEndHeader(const ByteSource& source, KeyProvider& keys) {
  if (source.Size() <= kSignatureHeaderSize) return std::nullopt;
  const uint64_t length = std::min(source.Size() - kSignatureHeaderSize, kEndHeaderSearch);
  std::vector<uint8_t> tail(static_cast<size_t>(length));
  source.ReadAt(source.Size() - length, tail);
  int decoded = 0;
  for (size_t at = tail.size() - 1; at-- > 0;) {
    if (tail[at] != kEncodedHeader || tail[at + 1] != kPackInfo) continue;
    const std::span<const uint8_t> record = std::span(tail).subspan(at);
    try {
      ByteReader reader(record.subspan(1));
      const StreamsInfo streams = ReadStreamsInfo(reader);
      // Encoders put the packed header right before the record; only such
      // a record is worth decoding, and only a few of them.
      const uint64_t recordOffset = source.Size() - length + at;
      if (reader.Remaining() != 0 || streams.folders.size() != 1 || !streams.folders[0].unpackCrc ||
          streams.packSizes.size() != 1 ||
          PackOffsets(streams, source.Size())[0] + streams.packSizes[0] != recordOffset ||
          ++decoded > kMaxEndHeaderTries)
        continue;
      ByteReader again(record.subspan(1));
      Database scratch;
      DecodeHeaderRecord(source, again, scratch, keys);
      return std::vector<uint8_t>(record.begin(), record.end());
    } catch (const ArchiveError& error) {
      // Anything but a lack of memory says this was not the header.
      if (error.Code() == TUL_ERROR_NO_MEMORY) throw;
    }
  }
  return std::nullopt;
}

// The header bytes the start header points at, or those found at the end.
std::vector<uint8_t> ReadHeaderBytes(const ByteSource& source, KeyProvider& keys) {
  const std::optional<SignatureHeader> signature = ReadSignatureHeader(source);
  if (!signature) {
    if (auto found = FindEndHeader(source, keys)) return *found;
    Fail(TUL_ERROR_CORRUPT, "signature header CRC mismatch");
  }
  std::vector<uint8_t> header(static_cast<size_t>(signature->nextHeaderSize));
  source.ReadAt(kSignatureHeaderSize + signature->nextHeaderOffset, header);
  if (Crc32(header) != signature->nextHeaderCrc) Fail(TUL_ERROR_CORRUPT, "header CRC mismatch");
  return header;
}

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
      crc = UpdateCrc32(crc, std::span(chunk, n));
    }
    if (folder.unpackCrc && *folder.unpackCrc != crc) Fail(TUL_ERROR_CRC, "header CRC mismatch");
    return data;
  });
}

Database ReadArchive(const ByteSource& source, KeyProvider& keys) {
  Database database;
  database.archiveSize = source.Size();
  std::vector<uint8_t> header = ReadHeaderBytes(source, keys);
  if (header.empty()) return database;  // an empty archive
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
    header = DecodeHeaderRecord(source, reader, database, keys);
  }
  database.packOffsets = PackOffsets(database.streams, source.Size());
  return database;
}

}  // namespace qm::archive
