/*
 * Gives the archive code the same file operations through the Win32 API. File times travel as raw
 * 64-bit FILETIME values, split into or joined from their two DWORD halves without conversion.
 * Archive attributes are cut down to those a file may carry. Reads and writes go in pieces of at
 * most 1 GiB, because each call takes a DWORD count. As on POSIX, an OutputFile is created
 * exclusively, written, given its time and attributes, then closed, and Close and Abandon mark
 * handle_ as -1 for the destructor.
 */
#include <windows.h>

#include <algorithm>

#include "archive_database.h"
#include "archive_error.h"
#include "host_files.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

FILETIME ToFileTime(uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

// Only the attributes a file may be given; the POSIX mode half is dropped.
DWORD SettableAttributes(uint32_t attributes, bool isDirectory) {
  DWORD settable =
      attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (isDirectory) settable &= ~DWORD{FILE_ATTRIBUTE_READONLY};
  return settable;
}

uint64_t FromFileTime(const FILETIME& time) {
  return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

}  // namespace

HostFileSource::HostFileSource(const std::filesystem::path& path) {
  // Other processes may read, delete or rename the archive while it is open, but they may not
  // write to it.
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    Fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TUL_ERROR_NOT_FOUND
                                                                        : TUL_ERROR_READ,
         "archive cannot be opened");
  }
  LARGE_INTEGER size{};
  // The handle is closed here because a constructor that fails never reaches the destructor.
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    Fail(TUL_ERROR_READ, "archive cannot be read");
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  size_ = static_cast<uint64_t>(size.QuadPart);
  FILETIME written{};
  // If the write time cannot be read, modified_ is left unchanged.
  if (GetFileTime(file, nullptr, nullptr, &written)) modified_ = FromFileTime(written);
}

HostFileSource::~HostFileSource() { CloseHandle(AsHandle(handle_)); }

void HostFileSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset)
    Fail(TUL_ERROR_CORRUPT, "archive is truncated");
  size_t done = 0;
  while (done < out.size()) {
    // An OVERLAPPED holding an offset makes ReadFile read at that position on this synchronous
    // handle, so no seek is needed. A read of 3 GiB takes three calls of 1 GiB each.
    OVERLAPPED at{};
    const uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(AsHandle(handle_), out.data() + done, chunk, &n, &at))
      Fail(TUL_ERROR_READ, "archive cannot be read");
    // A successful read of zero bytes means the file ended before size_.
    if (n == 0) Fail(TUL_ERROR_CORRUPT, "archive is truncated");
    done += n;
  }
}

bool OutputFile::TryCreate(const std::filesystem::path& path) {
  // CREATE_NEW fails on any existing name, and share mode 0 keeps others from opening the file
  // until it is closed.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only an existing name is answered with false; every other error fails.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    Fail(TUL_ERROR_WRITE, "file cannot be created");
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

void OutputFile::Write(std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD n = 0;
    // A zero-byte write counts as failure, so the loop cannot spin.
    if (!WriteFile(AsHandle(handle_), data.data() + done, chunk, &n, nullptr) || n == 0)
      Fail(TUL_ERROR_WRITE, "file cannot be written");
    done += n;
  }
}

void OutputFile::SetModified(uint64_t fileTime) {
  const FILETIME time = ToFileTime(fileTime);
  // Only the last-write time is set, and creation and access times are left as they are. Any later
  // Write would move this time again.
  SetFileTime(AsHandle(handle_), nullptr, nullptr, &time);
}

void OutputFile::SetAttributes(uint32_t attributes) {
  FILE_BASIC_INFO info{};  // zero times are left as they are
  info.FileAttributes = SettableAttributes(attributes, false);
  // A zero FileAttributes would leave the current attributes unchanged, so NORMAL is passed to
  // clear them when none are wanted.
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(AsHandle(handle_), FileBasicInfo, &info, sizeof info);
}

void OutputFile::Close() {
  HANDLE file = AsHandle(handle_);
  // handle_ is cleared before closing, so the destructor never closes the handle a second time,
  // even when CloseHandle fails.
  handle_ = -1;
  if (!CloseHandle(file)) Fail(TUL_ERROR_WRITE, "file cannot be written");
}

void OutputFile::Abandon() noexcept {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

std::optional<ExistingFile> StatPath(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  ExistingFile file;
  file.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  file.size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  file.modified = FromFileTime(data.ftLastWriteTime);
  return file;
}

void ReplaceWith(const std::filesystem::path& temp, const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  // MoveFileEx will not replace a read-only file, so that bit is cleared first. If clearing it
  // fails, the move that follows fails and reports the error.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  // Without MOVEFILE_COPY_ALLOWED the move works only within one volume, so temp must be on
  // target's volume.
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
    Fail(TUL_ERROR_WRITE, "file cannot be replaced");
}

void RemoveQuietly(const std::filesystem::path& path) noexcept { DeleteFileW(path.c_str()); }

void CreateFolders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error))
    Fail(TUL_ERROR_WRITE, "folder cannot be created");
}

void SetAttributes(const std::filesystem::path& path, uint32_t attributes, bool isDirectory) {
  // Only the attributes a file may be given; the POSIX mode half is dropped.
  DWORD settable =
      attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (isDirectory) settable &= ~DWORD{FILE_ATTRIBUTE_READONLY};
  // A folder with nothing to set keeps its attributes. A file gets NORMAL instead, which clears
  // any attributes it had.
  if (isDirectory && settable == 0) return;
  SetFileAttributesW(path.c_str(), settable == 0 ? FILE_ATTRIBUTE_NORMAL : settable);
}

void SetFolderModified(const std::filesystem::path& path, uint64_t fileTime) {
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder as a handle, and only attribute-writing
  // access is asked for.
  HANDLE folder =
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A folder that cannot be opened keeps its time, and this is not an error.
  if (folder == INVALID_HANDLE_VALUE) return;
  const FILETIME time = ToFileTime(fileTime);
  SetFileTime(folder, nullptr, nullptr, &time);
  CloseHandle(folder);
}

}  // namespace qm::archive
