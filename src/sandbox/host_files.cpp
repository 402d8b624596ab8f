#include "sandbox/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qm::platform::sandbox {
namespace {

// All of the bytes, or false.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Opens for writing, making the file when missing.
int OpenForWriting(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

// The bytes written and the file closed; the close is checked too, since a
// file system may report a failed write only there.
bool WriteAndClose(int fd, std::string_view bytes) {
  const bool written = WriteAll(fd, bytes);
  return ::close(fd) == 0 && written;
}

}  // namespace

std::optional<std::string> ReadHostFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool ReplaceHostFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = OpenForWriting(temporary, O_TRUNC);
  if (fd < 0) return false;
  if (WriteAndClose(fd, bytes) && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool AppendToHostFile(const std::string& path, std::string_view bytes) {
  const int fd = OpenForWriting(path, O_APPEND);
  return fd >= 0 && WriteAndClose(fd, bytes);
}

bool ReserveHostSpace(const std::string& reserve, long size) {
  const int fd = OpenForWriting(reserve, 0);
  if (fd < 0) return false;
  // Blocks of its own, taken now.
  const bool reserved = ::posix_fallocate(fd, 0, size) == 0;
  ::close(fd);
  if (!reserved) ::unlink(reserve.c_str());
  return reserved;
}

bool AppendWholeToHostFile(const std::string& path, std::string_view bytes,
                           const std::string& reserve) {
  int fd = OpenForWriting(path, O_APPEND);
  if (fd < 0) {
    // No room even for the file: the reserve makes some.
    if (errno != ENOSPC || ::unlink(reserve.c_str()) != 0) return false;
    fd = OpenForWriting(path, O_APPEND);
    if (fd < 0) return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const off_t before = ::lseek(fd, 0, SEEK_END);
    errno = 0;
    if (WriteAll(fd, bytes)) return ::close(fd) == 0;
    // A write that takes nothing without an error is a full disk too.
    const int error = errno == 0 ? ENOSPC : errno;
    if (attempt > 0 || (error != ENOSPC && error != EDQUOT)) break;
    // Cut back what was written of them, give up the reserve, write again.
    if (before < 0 || ::ftruncate(fd, before) != 0 || ::unlink(reserve.c_str()) != 0) break;
  }
  ::close(fd);
  return false;
}

}  // namespace qm::platform::sandbox
