#include "extractor.h"

#include <lzma.h>

#include <algorithm>

#include "archive_error.h"
#include "folder_decoder.h"
#include "host_text.h"
#include "path_safety.h"

namespace qm::archive {
namespace {

constexpr size_t kWriteBufferSize = 1 << 20;

int32_t Low(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t High(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v >> 32)); }

// Removes a half-written temporary file unless it was moved into place.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
  ~TempFileGuard() {
    if (!released_) RemoveQuietly(path_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void Release() { released_ = true; }

 private:
  std::filesystem::path path_;
  bool released_ = false;
};

}  // namespace

Extractor::Extractor(const ByteSource& source, const Database& database, KeyProvider& keys,
                     std::filesystem::path destination, const ExtractOptions& options)
    : source_(source),
      database_(database),
      keys_(keys),
      destination_(std::move(destination)),
      options_(options),
      buffer_(kWriteBufferSize) {}

void Extractor::Plan(const std::vector<bool>& selected) {
  targets_.assign(database_.entries.size(), std::nullopt);
  for (size_t i = 0; i < database_.entries.size(); ++i) {
    const Entry& entry = database_.entries[i];
    if (!selected[i] || entry.isAnti) continue;
    auto components = SafeComponents(entry.name);
    if (!components) Fail(TUL_ERROR_UNSAFE_PATH, "entry name leaves the destination");
    if (options_.dropFolders) {
      if (entry.isDirectory) continue;
      components->erase(components->begin(), components->end() - 1);
    }
    Target target;
    target.path = JoinComponents(destination_, *components);
    target.reportedName = ToHostCodePage(entry.name);
    std::replace(target.reportedName.begin(), target.reportedName.end(), '/', '\\');
    targets_[i] = std::move(target);
    ++total_;
  }
}

void Extractor::Run(const std::vector<bool>& selected) {
  Plan(selected);  // before anything is written
  CreateFolders(destination_);
  for (size_t i = 0; i < database_.entries.size(); ++i) {
    if (!targets_[i]) continue;
    const Entry& entry = database_.entries[i];
    if (entry.isDirectory) {
      EnsureFolder(targets_[i]->path);
      folders_.push_back(i);
      Progress();
    } else if (!entry.hasStream) {
      WriteEntry(i, nullptr);
    }
  }
  for (size_t f = 0; f < database_.folderEntries.size(); ++f) ExtractFolder(f);
  // Folder times and attributes last: writing into a folder changes its time,
  // and a read-only folder would refuse its files. Deepest first.
  std::sort(folders_.begin(), folders_.end(), [&](size_t a, size_t b) {
    return targets_[a]->path.native().size() > targets_[b]->path.native().size();
  });
  for (size_t i : folders_) {
    const Entry& entry = database_.entries[i];
    if (entry.modified) SetFolderModified(targets_[i]->path, *entry.modified);
    if (entry.attributes) SetAttributes(targets_[i]->path, *entry.attributes, true);
  }
}

void Extractor::ExtractFolder(size_t folder) {
  const std::vector<size_t>& entries = database_.folderEntries[folder];
  size_t last = entries.size();
  for (size_t k = 0; k < entries.size(); ++k) {
    if (targets_[entries[k]]) last = k;
  }
  if (last == entries.size()) return;  // nothing wanted here: not decoded at all
  const bool encrypted = FolderIsEncrypted(database_.streams.folders[folder]);
  WithPasswordDiagnosis(encrypted, [&] {
    FolderInput input{source_, database_.streams, database_.packOffsets, keys_};
    auto stream = OpenFolder(input, folder);
    for (size_t k = 0; k <= last; ++k) {
      const size_t index = entries[k];
      if (targets_[index]) {
        WriteEntry(index, stream.get());
      } else {
        Discard(*stream, database_.entries[index].size);
      }
    }
    return 0;
  });
}

void Extractor::Discard(DecodeStream& stream, uint64_t size) {
  while (size > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, buffer_.size()));
    const size_t n = stream.Read(std::span(buffer_).first(want));
    if (n == 0) Fail(TUL_ERROR_CORRUPT, "folder data ends early");
    size -= n;
  }
}

Extractor::Existing Extractor::Decide(size_t index, const ExistingFile& existing) {
  if (existing.isDirectory) Fail(TUL_ERROR_WRITE, "a folder is in the way of a file");
  if (standingAnswer_ == TUL_DECISION_OVERWRITE_ALL) return Existing::kWrite;
  if (standingAnswer_ == TUL_DECISION_SKIP_ALL) return Existing::kSkip;
  // Without a callback an existing file is overwritten, as the engine's
  // default answer for its own support folder would do.
  if (options_.decision == nullptr) return Existing::kWrite;
  const Entry& entry = database_.entries[index];
  const uint64_t modified = entry.modified.value_or(0);
  const int32_t answer =
      options_.decision(1, static_cast<int32_t>(index), Low(existing.size), High(existing.size),
                        Low(existing.modified), High(existing.modified), Low(entry.size),
                        High(entry.size), Low(modified), High(modified));
  switch (answer) {
    case TUL_DECISION_CANCEL:
      Fail(TUL_ERROR_CANCELLED, "extraction cancelled");
    case TUL_DECISION_OVERWRITE:
      return Existing::kWrite;
    case TUL_DECISION_SKIP_ALL:
    case TUL_DECISION_OVERWRITE_ALL:
      standingAnswer_ = answer;
      return answer == TUL_DECISION_OVERWRITE_ALL ? Existing::kWrite : Existing::kSkip;
    default:
      return Existing::kSkip;
  }
}

std::filesystem::path Extractor::TempNameFor(const std::filesystem::path& target) const {
  std::filesystem::path name = target.filename();
  for (unsigned n = 0;; ++n) {
    std::filesystem::path temp = target;
    temp.replace_filename(name.native() +
                          std::filesystem::path(".tul" + std::to_string(n) + ".part").native());
    if (!StatPath(temp)) return temp;
    if (n > 1000) Fail(TUL_ERROR_WRITE, "no free temporary name");
  }
}

void Extractor::WriteEntry(size_t index, DecodeStream* stream) {
  const Entry& entry = database_.entries[index];
  const Target& target = *targets_[index];
  if (auto existing = StatPath(target.path)) {
    if (Decide(index, *existing) == Existing::kSkip) {
      if (stream != nullptr) Discard(*stream, entry.size);
      Progress();
      return;
    }
  }
  EnsureFolder(target.path.parent_path());
  // Data goes to a temporary name first: a file that fails its CRC or is cut
  // short never stands under the real name, and an existing file is only
  // replaced by a complete one.
  const std::filesystem::path temp = TempNameFor(target.path);
  TempFileGuard guard(temp);
  OutputFile file(temp);
  uint64_t done = 0;
  uint32_t crc = 0;
  while (done < entry.size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(entry.size - done, buffer_.size()));
    const size_t n = stream->Read(std::span(buffer_).first(want));
    if (n == 0) Fail(TUL_ERROR_CORRUPT, "folder data ends early");
    crc = lzma_crc32(buffer_.data(), n, crc);
    file.Write(std::span(buffer_).first(n));
    done += n;
    if (options_.fileProgress != nullptr &&
        options_.fileProgress(target.reportedName.c_str(), done, entry.size) == 0)
      Fail(TUL_ERROR_CANCELLED, "extraction cancelled");
  }
  if (entry.size == 0 && options_.fileProgress != nullptr &&
      options_.fileProgress(target.reportedName.c_str(), 0, 0) == 0)
    Fail(TUL_ERROR_CANCELLED, "extraction cancelled");
  if (entry.crc && *entry.crc != crc) Fail(TUL_ERROR_CRC, "file data does not match its CRC");
  if (entry.modified) file.SetModified(*entry.modified);
  file.Close();
  ReplaceWith(temp, target.path);
  guard.Release();
  if (entry.attributes) SetAttributes(target.path, *entry.attributes, false);
  Progress();
}

void Extractor::EnsureFolder(const std::filesystem::path& folder) {
  if (madeFolders_.count(folder.native()) != 0) return;
  CreateFolders(folder);
  madeFolders_.insert(folder.native());
}

void Extractor::Progress() {
  ++done_;
  if (options_.archiveProgress != nullptr && options_.archiveProgress(done_, total_) == 0)
    Fail(TUL_ERROR_CANCELLED, "extraction cancelled");
}

}  // namespace qm::archive
