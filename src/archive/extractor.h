// Writes selected entries below a destination folder, folder by folder:
// each folder decodes once, in order, and only up to its last wanted entry.
#ifndef QUILLMARK_ARCHIVE_EXTRACTOR_H
#define QUILLMARK_ARCHIVE_EXTRACTOR_H

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "aes_decoder.h"
#include "archive_database.h"
#include "byte_source.h"
#include "decode_stream.h"
#include "host_files.h"
#include "tul_api.h"

namespace qm::archive {

// Large enough for the file system to take stored data at full speed.
constexpr size_t kWriteBufferSize = 1 << 20;

struct ExtractOptions {
  bool dropFolders = false;  // flagA: every file lands in the destination itself
  TulFileProgressCallback fileProgress = nullptr;
  TulArchiveProgressCallback archiveProgress = nullptr;
  TulDecisionCallback decision = nullptr;
};

class Extractor {
 public:
  Extractor(const ByteSource& source, const Database& database, KeyProvider& keys,
            std::filesystem::path destination, const ExtractOptions& options);

  // selected has one flag per database entry. Refuses the whole request
  // (writing nothing) when any selected name is unsafe. Throws ArchiveError.
  void Run(const std::vector<bool>& selected);

 private:
  struct Target {
    std::filesystem::path path;
    std::string reportedName;  // for the progress callback
  };
  enum class Existing { kWrite, kSkip };

  void Plan(const std::vector<bool>& selected);
  Target TargetOf(size_t index) const;
  bool LeadsThroughLink(const std::filesystem::path& target) const;
  void ExtractFolder(size_t folder);
  void WriteEntry(size_t index, DecodeStream* stream);
  void Discard(DecodeStream& stream, uint64_t size);
  Existing Decide(size_t index, const ExistingFile& existing);
  void Progress();
  // Opens file under a free temporary name beside target and returns it.
  std::filesystem::path CreateTemp(const std::filesystem::path& target, OutputFile& file) const;
  void EnsureFolder(const std::filesystem::path& folder);

  const ByteSource& source_;
  const Database& database_;
  KeyProvider& keys_;
  std::filesystem::path destination_;
  ExtractOptions options_;
  std::vector<bool> wanted_;                    // per entry
  std::vector<std::filesystem::path> folders_;  // folder entries made, for times at the end
  std::vector<size_t> madeFolderEntries_;       // their entry indices
  std::span<uint8_t> Buffer() { return {buffer_.get(), kWriteBufferSize}; }
  std::unique_ptr<uint8_t[]> buffer_;
  // Folders made so far: thousands of small files share few folders.
  std::unordered_set<std::filesystem::path::string_type> madeFolders_;
  int32_t done_ = 0;
  int32_t total_ = 0;
  int standingAnswer_ = -1;  // set by "skip all" / "overwrite all"
};

}  // namespace qm::archive

#endif
