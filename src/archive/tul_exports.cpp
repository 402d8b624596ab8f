// The four exports. Every failure inside becomes the calling thread's error
// code; no exception leaves these functions.
#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

#include "archive_error.h"
#include "archive_listing.h"
#include "archive_reader.h"
#include "entry_defaults.h"
#include "extractor.h"
#include "host_files.h"
#include "host_text.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// The interface reports errors through a no-argument call, so the code has
// to live per thread: two threads extracting at once each read their own.
thread_local int32_t lastError = TUL_OK;

// A non-empty password is converted once and given back on every ask. Otherwise each ask fills a
// fresh zeroed buffer through the callback. With neither, the result is an empty function.
KeyProvider::AskPassword PasswordSource(const char* password, TulPasswordCallback callback) {
  if (password != nullptr && *password != '\0') {
    return
        [given = FromHostCodePage(password)]() -> std::optional<std::u16string> { return given; };
  }
  if (callback == nullptr) return {};
  return [callback]() -> std::optional<std::u16string> {
    std::array<char, TUL_PASSWORD_BUFFER_SIZE> buffer{};
    if (callback(buffer.data()) == 0) return std::nullopt;
    buffer.back() = '\0';  // a callback that overran the length still ends here
    return FromHostCodePage(buffer.data());
  };
}

// Runs the body and turns every exception into this thread's error code and the failure value. It
// is noexcept, so no exception reaches the C callers of the exports.
template <typename Body>
auto Guarded(Body&& body, decltype(body()) failure) noexcept -> decltype(body()) {
  try {
    // A success leaves the code alone: it names the last failure.
    return body();
  } catch (const ArchiveError& error) {
    lastError = error.Code();
  } catch (const std::bad_alloc&) {
    lastError = TUL_ERROR_NO_MEMORY;
  } catch (...) {
    // Any other exception is reported as an unsupported archive.
    lastError = TUL_ERROR_UNSUPPORTED;
  }
  return failure;
}

// Which entries a name list asks for. Names compare as the listing reports
// them, ignoring case and separator style; an unknown name fails the call.
std::vector<bool> SelectEntries(const Database& database, const TSZW_TARGETFILES* files) {
  std::vector<bool> selected(database.entries.size(), true);
  // A null list or a count of 0 selects every entry.
  if (files == nullptr || files->count == 0) return selected;
  if (files->count < 0 || files->names == nullptr)
    Fail(TUL_ERROR_INVALID_ARGUMENT, "bad name list");
  // Indices are grouped by folded name, so one requested name selects every entry that reports
  // that name, even duplicates.
  std::unordered_map<std::string, std::vector<size_t>> byName;
  for (size_t i = 0; i < database.entries.size(); ++i)
    byName[FoldForMatching(ReportedName(database.entries[i].name))].push_back(i);
  // From here only named entries stay selected; a name given twice just selects the same indices
  // again.
  std::fill(selected.begin(), selected.end(), false);
  for (int32_t k = 0; k < files->count; ++k) {
    const char* name = files->names[k];
    if (name == nullptr) Fail(TUL_ERROR_INVALID_ARGUMENT, "bad name list");
    const std::string_view text(name);
    // Empty names, names starting with a separator and names containing ':' all fail as illegal
    // paths, before any lookup is made.
    if (text.empty() || text.front() == '\\' || text.front() == '/' || text.find(':') != text.npos)
      Fail(TUL_ERROR_ILLEGAL_PATH, "illegal path in the name list");
    auto found = byName.find(FoldForMatching(text));
    if (found == byName.end()) Fail(TUL_ERROR_ENTRY_NOT_FOUND, "name not in the archive");
    for (size_t i : found->second) selected[i] = true;
  }
  return selected;
}

// The archive's entries, with what they lack taken from the archive file.
Database ReadEntries(const HostFileSource& source, const std::filesystem::path& path,
                     KeyProvider& keys) {
  Database database = ReadArchive(source, keys);
  ApplyEntryDefaults(database, path.filename().u16string(), source.Modified());
  return database;
}

}  // namespace
}  // namespace qm::archive

using namespace qm::archive;

extern "C" {

TUL_EXPORT intptr_t TUL_CALL OpenListArchive(const char* archivePath, int32_t,
                                             TulPasswordCallback passwordCallback, int32_t, int32_t,
                                             int32_t, const char* password,
                                             TulArchiveEntry** entries, int32_t* count) {
  // The outputs are cleared before any check, so every failed call leaves a null array and a count
  // of 0.
  if (entries != nullptr) *entries = nullptr;
  if (count != nullptr) *count = 0;
  return Guarded(
      [&]() -> intptr_t {
        if (archivePath == nullptr || entries == nullptr || count == nullptr)
          Fail(TUL_ERROR_INVALID_ARGUMENT, "missing argument");
        const std::filesystem::path path = HostPath(archivePath);
        HostFileSource source(path);
        KeyProvider keys(PasswordSource(password, passwordCallback));
        const Database database = ReadEntries(source, path, keys);
        // The listing owns the entry records and their strings. The handle is this pointer, and
        // the records stay valid until CloseListArchive deletes it.
        auto* listing = new ArchiveListing(database);
        *entries = listing->Entries();
        *count = listing->Count();
        return reinterpret_cast<intptr_t>(listing);
      },
      0);
}

TUL_EXPORT void TUL_CALL CloseListArchive(intptr_t handle) {
  // A handle of 0, which is what a failed open returns, deletes nothing.
  delete reinterpret_cast<ArchiveListing*>(handle);
}

TUL_EXPORT int32_t TUL_CALL ExtractArchive(const char* archivePath, int32_t mode,
                                           const char* destination, const TSZW_TARGETFILES* files,
                                           int32_t flagA, const char* password,
                                           TulPasswordCallback passwordCallback,
                                           TulFileProgressCallback fileProgress,
                                           TulArchiveProgressCallback archiveProgress,
                                           TulDecisionCallback decision) {
  return Guarded(
      [&]() -> int32_t {
        // Only mode 1 is accepted, and an empty destination counts as missing.
        if (archivePath == nullptr || destination == nullptr || *destination == '\0' || mode != 1)
          Fail(TUL_ERROR_INVALID_ARGUMENT, "missing argument");
        const std::filesystem::path path = HostPath(archivePath);
        HostFileSource source(path);
        KeyProvider keys(PasswordSource(password, passwordCallback));
        const Database database = ReadEntries(source, path, keys);
        // The selection is made before the extractor starts, so an unknown or illegal name fails
        // the call before any file is written.
        const std::vector<bool> selected = SelectEntries(database, files);
        ExtractOptions options;
        // Only a value of 1 drops folders; every other value keeps them.
        options.dropFolders = flagA == 1;
        options.fileProgress = fileProgress;
        options.archiveProgress = archiveProgress;
        options.decision = decision;
        Extractor extractor(source, database, keys, HostPath(destination), options);
        extractor.Run(selected);
        // The only nonzero result; every failure comes back from Guarded as 0.
        return 1;
      },
      0);
}

// The code stays until the next failure on this thread, because a successful call never resets it.
TUL_EXPORT int32_t TUL_CALL GetLastArchiveError(void) { return lastError; }

}  // extern "C"
