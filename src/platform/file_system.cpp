/*
 * Default implementations of FileSystem's overridable calls, and helpers built only on its virtual
 * methods. SearchEntries lists the folder twice: once with "*" for subfolders, once with the
 * pattern for files. The whole-file and range helpers work through Open and the returned File. The
 * existence checks rest on GetAttributes and its directory bit.
 */
#include "platform/file_system.h"

#include "text/win_path.h"

namespace qm::platform {

std::vector<DirectoryEntry> FileSystem::SearchEntries(const std::string& folder,
                                                      const std::string& pattern) {
  std::vector<DirectoryEntry> entries;
  for (DirectoryEntry& entry : List(folder, "*")) {
    if (entry.attributes & kAttrDirectory) entries.push_back(std::move(entry));
  }
  for (DirectoryEntry& entry : List(folder, pattern)) {
    if (!(entry.attributes & kAttrDirectory)) entries.push_back(std::move(entry));
  }
  return entries;
}

// By default every path may change; a machine that restricts paths overrides this.
Outcome FileSystem::MayChange(const std::string&) { return Outcome(); }

void FileSystem::ReportFailures(FailureReport) {}

bool FileExists(FileSystem& fs, const std::string& path) {
  auto attributes = fs.GetAttributes(path);
  return attributes && (*attributes & kAttrDirectory) == 0;
}

bool DirectoryExists(FileSystem& fs, const std::string& path) {
  auto attributes = fs.GetAttributes(ExcludeTrailingBackslash(path));
  if (!attributes) attributes = fs.GetAttributes(path);  // a bare root such as "C:\"
  return attributes && (*attributes & kAttrDirectory) != 0;
}

bool ForceDirectories(FileSystem& fs, const std::string& path) {
  std::string folder = ExcludeTrailingBackslash(path);
  // An empty path fails; an existing folder succeeds without any call to CreateDirectory.
  if (folder.empty() || DirectoryExists(fs, folder)) return !folder.empty();
  std::string parent = ParentFolder(folder);
  // Missing parents are made first, recursively, because CreateDirectory makes only one level.
  if (!parent.empty() && !DirectoryExists(fs, parent) && !ForceDirectories(fs, parent)) {
    return false;
  }
  // A failed create still counts when the folder exists afterwards, for example when something
  // else made it in between.
  return fs.CreateDirectory(folder) || DirectoryExists(fs, folder);
}

std::optional<std::string> ReadWholeFile(FileSystem& fs, const std::string& path,
                                         uint64_t maxBytes) {
  auto file = fs.Open(path, OpenMode::kRead);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (size_t n = file->Read(buffer, sizeof buffer)) {
    // The check subtracts so that it cannot overflow; the size never exceeds maxBytes. With
    // maxBytes 100000, the second 65536-byte read fails it.
    if (n > maxBytes - bytes.size()) return std::nullopt;
    bytes.append(buffer, n);
  }
  return bytes;
}

bool WriteWholeFile(FileSystem& fs, const std::string& path, const std::string& bytes) {
  auto file = fs.Open(path, OpenMode::kWrite);
  // A short write counts as a failure.
  return file && file->Write(bytes.data(), bytes.size()) == bytes.size();
}

bool AppendToFile(FileSystem& fs, const std::string& path, const std::string& bytes) {
  auto file = fs.Open(path, OpenMode::kAppend);
  return file && file->Write(bytes.data(), bytes.size()) == bytes.size();
}

std::optional<std::string> ReadFileRange(FileSystem& fs, const std::string& path,
                                         uint64_t offset, uint64_t count) {
  auto file = fs.Open(path, OpenMode::kRead);
  if (!file) return std::nullopt;
  uint64_t size = file->Size();
  // An offset at or past the end yields an empty text, not a failure.
  if (offset >= size) return std::string();
  // Example: size 100, offset 90 and count 50 read 10 bytes.
  if (count > size - offset) count = size - offset;
  if (!file->Seek(offset)) return std::nullopt;
  std::string bytes(static_cast<size_t>(count), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    size_t n = file->Read(bytes.data() + got, bytes.size() - got);
    // A read that returns 0 ends the loop early, and the result is cut to the bytes that arrived.
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace qm::platform
