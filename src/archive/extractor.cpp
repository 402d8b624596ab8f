#include "extractor.h"

#include <algorithm>

#include "archive_error.h"
#include "crc32.h"
#include "folder_decoder.h"
#include "host_text.h"
#include "path_safety.h"

namespace qm::archive {
namespace {

int32_t Low(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t High(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v >> 32)); }

// Removes a half-written file unless it was completed. The file is closed
// first: Windows does not delete an open file.
class TempFileGuard {
 public:
  TempFileGuard(OutputFile& file, std::filesystem::path path)
      : file_(file), path_(std::move(path)) {}
  ~TempFileGuard() {
    if (released_) return;
    file_.Abandon();
    RemoveQuietly(path_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void Release() { released_ = true; }

 private:
  OutputFile& file_;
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
      // Not zeroed: a small file touches only the pages it needs.
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(kWriteBufferSize)) {}

void Extractor::Plan(const std::vector<bool>& selected) {
  wanted_.assign(database_.entries.size(), false);
  for (size_t i = 0; i < database_.entries.size(); ++i) {
    const Entry& entry = database_.entries[i];
    if (!selected[i] || entry.isAnti) continue;
    if (!SafeComponents(entry.name))
      Fail(TUL_ERROR_UNSAFE_PATH, "entry name leaves the destination");
    if (options_.dropFolders && entry.isDirectory) continue;
    if (LeadsThroughLink(TargetOf(i).path))
      Fail(TUL_ERROR_UNSAFE_PATH, "entry would be written through a symbolic link");
    wanted_[i] = true;
    ++total_;
  }
}

// Made again when needed rather than kept for every entry: an archive of
// many small files would otherwise hold all its paths at once.
Extractor::Target Extractor::TargetOf(size_t index) const {
  const Entry& entry = database_.entries[index];
  std::vector<std::u16string> components = *SafeComponents(entry.name);  // checked by Plan
  if (options_.dropFolders) components.erase(components.begin(), components.end() - 1);
  Target target;
  target.path = JoinComponents(destination_, components);
  target.reportedName = ToHostCodePage(entry.name);
  std::replace(target.reportedName.begin(), target.reportedName.end(), '/', '\\');
  return target;
}

// A folder or file below the destination that is a symbolic link (made by
// someone else: the library makes none) could lead a write anywhere.
bool Extractor::LeadsThroughLink(const std::filesystem::path& target) const {
  std::error_code ec;
  const std::filesystem::path relative = target.lexically_relative(destination_);
  std::filesystem::path reached = destination_;
  for (const auto& component : relative) {
    reached /= component;
    const auto status = std::filesystem::symlink_status(reached, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return false;
    if (status.type() == std::filesystem::file_type::symlink) return true;
  }
  return false;
}

void Extractor::Run(const std::vector<bool>& selected) {
  Plan(selected);  // before anything is written
  CreateFolders(destination_);
  for (size_t i = 0; i < database_.entries.size(); ++i) {
    if (!wanted_[i]) continue;
    const Entry& entry = database_.entries[i];
    if (entry.isDirectory) {
      folders_.push_back(TargetOf(i).path);
      EnsureFolder(folders_.back());
      madeFolderEntries_.push_back(i);
      Progress();
    } else if (!entry.hasStream) {
      WriteEntry(i, nullptr);
    }
  }
  for (size_t f = 0; f < database_.folderEntries.size(); ++f) ExtractFolder(f);
  // Folder times and attributes last: writing into a folder changes its time,
  // and a read-only folder would refuse its files. Deepest first.
  std::vector<size_t> order(folders_.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return folders_[a].native().size() > folders_[b].native().size();
  });
  for (size_t k : order) {
    const Entry& entry = database_.entries[madeFolderEntries_[k]];
    if (entry.modified) SetFolderModified(folders_[k], *entry.modified);
    if (entry.attributes) SetAttributes(folders_[k], *entry.attributes, true);
  }
}

void Extractor::ExtractFolder(size_t folder) {
  const std::vector<size_t>& entries = database_.folderEntries[folder];
  size_t last = entries.size();
  for (size_t k = 0; k < entries.size(); ++k) {
    if (wanted_[entries[k]]) last = k;
  }
  if (last == entries.size()) return;  // nothing wanted here: not decoded at all
  const bool encrypted = FolderIsEncrypted(database_.streams.folders[folder]);
  WithPasswordDiagnosis(encrypted, [&] {
    FolderInput input{source_, database_.streams, database_.packOffsets, keys_};
    auto stream = OpenFolder(input, folder);
    for (size_t k = 0; k <= last; ++k) {
      const size_t index = entries[k];
      if (wanted_[index]) {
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
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, kWriteBufferSize));
    const size_t n = stream.Read(Buffer().first(want));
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

std::filesystem::path Extractor::CreateTemp(const std::filesystem::path& target,
                                            OutputFile& file) const {
  const std::filesystem::path::string_type name = target.filename().native();
  for (unsigned n = 0; n < 1000; ++n) {
    std::filesystem::path temp = target;
    temp.replace_filename(name +
                          std::filesystem::path(".tul" + std::to_string(n) + ".part").native());
    if (file.TryCreate(temp)) return temp;
  }
  Fail(TUL_ERROR_WRITE, "no free temporary name");
}

void Extractor::WriteEntry(size_t index, DecodeStream* stream) {
  const Entry& entry = database_.entries[index];
  const Target target = TargetOf(index);
  const auto existing = StatPath(target.path);
  if (existing) {
    if (Decide(index, *existing) == Existing::kSkip) {
      if (stream != nullptr) Discard(*stream, entry.size);
      Progress();
      return;
    }
  }
  EnsureFolder(target.path.parent_path());
  // A new file is written in place; the guard removes it if it fails its
  // CRC, is cut short or cancelled. An existing file is only replaced by a
  // complete one: the data goes to a temporary name and is renamed over it.
  OutputFile file;
  const bool inPlace = !existing && file.TryCreate(target.path);
  const std::filesystem::path written = inPlace ? target.path : CreateTemp(target.path, file);
  TempFileGuard guard(file, written);
  uint64_t done = 0;
  uint32_t crc = 0;
  while (done < entry.size) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(entry.size - done, kWriteBufferSize));
    const size_t n = stream->Read(Buffer().first(want));
    if (n == 0) Fail(TUL_ERROR_CORRUPT, "folder data ends early");
    crc = UpdateCrc32(crc, Buffer().first(n));
    file.Write(Buffer().first(n));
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
  if (entry.attributes) file.SetAttributes(*entry.attributes);
  file.Close();
  if (!inPlace) ReplaceWith(written, target.path);
  guard.Release();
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
