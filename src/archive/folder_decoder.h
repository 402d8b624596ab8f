// Builds the stream tree that decodes one folder: packed streams at the
// leaves, one decoder per coder (filters folded into their compressor's
// liblzma chain), the folder's main output at the root.
#ifndef QUILLMARK_ARCHIVE_FOLDER_DECODER_H
#define QUILLMARK_ARCHIVE_FOLDER_DECODER_H

#include <memory>

#include "aes_decoder.h"
#include "archive_database.h"
#include "archive_error.h"
#include "byte_source.h"
#include "decode_stream.h"
#include "tul_api.h"

namespace qm::archive {

struct FolderInput {
  const ByteSource& source;
  const StreamsInfo& streams;
  const std::vector<uint64_t>& packOffsets;
  KeyProvider& keys;
};

bool FolderIsEncrypted(const Folder& folder);

std::unique_ptr<DecodeStream> OpenFolder(const FolderInput& input, size_t folderIndex);

// Absolute offsets of the packed streams; throws when one lies past the end.
std::vector<uint64_t> PackOffsets(const StreamsInfo& streams, uint64_t archiveSize);

// Runs body; inside an encrypted folder, damage and CRC failures are what a
// wrong password produces, so they are reported as that.
template <typename Body>
auto WithPasswordDiagnosis(bool encrypted, Body&& body) {
  try {
    return body();
  } catch (const ArchiveError& error) {
    if (encrypted && (error.Code() == TUL_ERROR_CORRUPT || error.Code() == TUL_ERROR_CRC))
      Fail(TUL_ERROR_UNSUPPORTED, "incorrect password");
    throw;
  }
}

}  // namespace qm::archive

#endif
