// The host file system as extraction needs it: the archive read at offsets,
// output files written through a temporary name, times and attributes.
#ifndef QUILLMARK_ARCHIVE_HOST_FILES_H
#define QUILLMARK_ARCHIVE_HOST_FILES_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "byte_source.h"

namespace qm::archive {

class HostFileSource : public ByteSource {
 public:
  // Throws ArchiveError: TUL_ERROR_NOT_FOUND when the file is missing.
  explicit HostFileSource(const std::filesystem::path& path);
  ~HostFileSource() override;
  HostFileSource(const HostFileSource&) = delete;
  HostFileSource& operator=(const HostFileSource&) = delete;
  uint64_t Size() const override { return size_; }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override;
  uint64_t Modified() const { return modified_; }  // FILETIME

 private:
  intptr_t handle_;
  uint64_t size_ = 0;
  uint64_t modified_ = 0;
};

class OutputFile {
 public:
  OutputFile() = default;
  // Creates path; false when something of that name exists already.
  bool TryCreate(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void Write(std::span<const uint8_t> data);
  void SetModified(uint64_t fileTime);
  // As SetAttributes below, through the open file (no second path look-up).
  void SetAttributes(uint32_t attributes);
  void Close();
  // Closes without reporting errors, for a file about to be removed.
  void Abandon() noexcept;

 private:
  intptr_t handle_ = -1;
};

struct ExistingFile {
  bool isDirectory = false;
  uint64_t size = 0;
  uint64_t modified = 0;  // FILETIME
};

std::optional<ExistingFile> StatPath(const std::filesystem::path& path);
// Moves temp over target, replacing a file (read-only ones too).
void ReplaceWith(const std::filesystem::path& temp, const std::filesystem::path& target);
void RemoveQuietly(const std::filesystem::path& path) noexcept;
void CreateFolders(const std::filesystem::path& path);
// Applies Windows attributes (on POSIX: the stored POSIX mode, or read-only).
void SetAttributes(const std::filesystem::path& path, uint32_t attributes, bool isDirectory);
void SetFolderModified(const std::filesystem::path& path, uint64_t fileTime);

}  // namespace qm::archive

#endif
