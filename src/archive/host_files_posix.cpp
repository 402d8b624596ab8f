/*
 * Gives the archive code its POSIX file access. HostFileSource opens the archive once, keeps its
 * size and modification time, and serves reads at any position, checked against that size.
 * OutputFile creates a new file exclusively and takes writes; its time and mode are then set, and
 * Close reports a failing close, while Abandon and the destructor close without reporting. The
 * free functions stat a path without following links, rename a finished file over its target, and
 * create folders or change their mode and time. Close and Abandon set handle_ to -1, so the
 * destructor closes a descriptor at most once.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "archive_database.h"
#include "archive_error.h"
#include "host_files.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// Times before 1970 come out negative, which the file system keeps.
timespec ToTimespec(uint64_t fileTime) {
  // File times count 100-nanosecond ticks, and floor division keeps tv_nsec in 0..999999999 for
  // negative times: ticks -15000000 give seconds -1 and rest -5000000, corrected to seconds -2 and
  // rest 5000000.
  constexpr int64_t kTicksPerSecond = 10000000;
  const int64_t ticks = static_cast<int64_t>(fileTime - kFileTimeUnixEpoch);
  int64_t seconds = ticks / kTicksPerSecond;
  int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {
    --seconds;
    rest += kTicksPerSecond;
  }
  timespec t{};
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>(rest * 100);
  return t;
}

mode_t ModeFor(mode_t current, uint32_t attributes, bool isDirectory) {
  // With no usable stored mode, the entry keeps the permission bits it already has.
  mode_t mode = current & 0777;
  const mode_t stored = static_cast<mode_t>(attributes >> 16);
  // Archives made on POSIX carry the mode; only permission bits are taken
  // (no set-id bits from outside data), and folders stay writable for us.
  // A symbolic link's mode (always 0777) says nothing of the file its entry
  // becomes: the text of the link, as Windows extracts it for a setup.
  if ((attributes & kAttributeUnixExtension) != 0 && (stored & 0777) != 0 &&
      (stored & S_IFMT) != S_IFLNK) {
    // The mode sits in the high 16 bits of attributes: a stored 0100755 gives 0755, and a folder
    // stored as 0500 becomes 0700 so that entries can still be written into it.
    mode = stored & 0777;
    if (isDirectory) mode |= 0700;
  }
  // The read-only attribute clears every write bit of a file, so 0644 becomes 0444; folders are
  // exempt, so they can still be filled.
  if ((attributes & kAttributeReadOnly) != 0 && !isDirectory) mode &= static_cast<mode_t>(~0222);
  // No stored mode makes an entry writable by every user of the host.
  return mode & static_cast<mode_t>(~S_IWOTH);
}

uint64_t ToFileTime(const timespec& t) {
  return kFileTimeUnixEpoch + static_cast<uint64_t>(t.tv_sec) * 10000000u +
         static_cast<uint64_t>(t.tv_nsec) / 100u;
}

}  // namespace

HostFileSource::HostFileSource(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno == ENOENT || errno == ENOTDIR ? TUL_ERROR_NOT_FOUND : TUL_ERROR_READ,
         "archive cannot be opened");
  }
  struct stat info {};
  // fstat works on the opened descriptor, so the size and type belong to the file that is actually
  // read. The descriptor is closed here because the destructor never runs when a constructor
  // fails.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Fail(TUL_ERROR_NOT_FOUND, "archive is not a file");
  }
  handle_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  modified_ = ToFileTime(info.st_mtim);
}

HostFileSource::~HostFileSource() { close(static_cast<int>(handle_)); }

void HostFileSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  // offset is checked first, so size_ - offset cannot wrap. With size 100, offset 90 and 20 bytes,
  // 20 > 10, so the archive is reported as truncated.
  if (offset > size_ || out.size() > size_ - offset)
    Fail(TUL_ERROR_CORRUPT, "archive is truncated");
  size_t done = 0;
  // pread may return fewer bytes than asked, so the loop resumes at offset + done. A zero return
  // means the file ended before the size seen at open.
  while (done < out.size()) {
    const ssize_t n = pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                            static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(TUL_ERROR_READ, "archive cannot be read");
    if (n == 0) Fail(TUL_ERROR_CORRUPT, "archive is truncated");
    done += static_cast<size_t>(n);
  }
}

bool OutputFile::TryCreate(const std::filesystem::path& path) {
  // O_EXCL with O_NOFOLLOW: never write through something already there.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  // EEXIST is the one failure answered with false; it is also the answer when a symbolic link is
  // in the way. Any other error goes to Fail.
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) Fail(TUL_ERROR_WRITE, "file cannot be created");
  handle_ = fd;
  return true;
}

OutputFile::~OutputFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void OutputFile::Write(std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(static_cast<int>(handle_), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(TUL_ERROR_WRITE, "file cannot be written");
    done += static_cast<size_t>(n);
  }
}

void OutputFile::SetModified(uint64_t fileTime) {
  // UTIME_OMIT leaves the access time as it is. Each write moves the modification time, so this
  // must come after the last Write.
  const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(fileTime)};
  futimens(static_cast<int>(handle_), times);  // a time we cannot set is no reason to fail
}

void OutputFile::Close() {
  const int fd = static_cast<int>(handle_);
  // handle_ is cleared before close, so the destructor never closes the descriptor again, even
  // when close fails.
  handle_ = -1;
  if (close(fd) != 0) Fail(TUL_ERROR_WRITE, "file cannot be written");
}

void OutputFile::Abandon() noexcept {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<ExistingFile> StatPath(const std::filesystem::path& path) {
  struct stat info {};
  // lstat reports a symbolic link itself, so a link to a folder gives isDirectory false.
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  ExistingFile file;
  file.isDirectory = S_ISDIR(info.st_mode);
  file.size = static_cast<uint64_t>(info.st_size);
  file.modified = ToFileTime(info.st_mtim);
  return file;
}

void ReplaceWith(const std::filesystem::path& temp, const std::filesystem::path& target) {
  // rename replaces an existing target in one step, but only within one file system, so temp must
  // be on target's file system.
  if (std::rename(temp.c_str(), target.c_str()) != 0)
    Fail(TUL_ERROR_WRITE, "file cannot be replaced");
}

void RemoveQuietly(const std::filesystem::path& path) noexcept { unlink(path.c_str()); }

void CreateFolders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // is_directory also rejects a path that already exists as something other than a folder.
  if (error || !std::filesystem::is_directory(path, error))
    Fail(TUL_ERROR_WRITE, "folder cannot be created");
}

void OutputFile::SetAttributes(uint32_t attributes) {
  struct stat info {};
  if (fstat(static_cast<int>(handle_), &info) != 0) return;
  fchmod(static_cast<int>(handle_), ModeFor(info.st_mode, attributes, false));
}

void SetAttributes(const std::filesystem::path& path, uint32_t attributes, bool isDirectory) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return;
  chmod(path.c_str(), ModeFor(info.st_mode, attributes, isDirectory));
}

void SetFolderModified(const std::filesystem::path& path, uint64_t fileTime) {
  const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(fileTime)};
  // AT_SYMLINK_NOFOLLOW sets the time of a link itself, and failures are ignored.
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace qm::archive
