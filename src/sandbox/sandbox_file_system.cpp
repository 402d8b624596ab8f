/*
 * Maps the engine's Windows file calls onto host POSIX calls inside the machine's folder. Paths
 * become host paths through MachinePaths, with redirection switched per thread. Every change of a
 * file first passes ChangeTarget, which refuses device names and whatever Containment refuses.
 * Disk-full and access failures go through Failed to the journal and the failure report. Host
 * files lack most Windows attribute bits and creation times, so these are kept in attributes_;
 * read-only is the host's owner write bit. Copies run PrepareCopy, then CopyBytes or CopyChunk,
 * then FinishCopy. Renames at restart live in a registry value that ParsePendingRenames and
 * FormatPendingRenames read and write.
 */
#include "sandbox/sandbox_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/pe_version.h"
#include "sandbox/sandbox_system_info.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

namespace {

// Seconds from the FILETIME start in 1601 to the Unix epoch in 1970.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600LL;
// Only these bits can be set. Directory, compressed and any others given are dropped.
constexpr uint32_t kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive |
                                         kAttrTemporary | 0x1000 /* offline */ |
                                         0x2000 /* not content indexed */;

class HostFile : public File {
 public:
  // Owns the descriptor and closes it in the destructor; copying is deleted so there is one owner.
  explicit HostFile(int fd) : fd_(fd) {}
  // Called once with the host's error when a write falls short.
  void OnWriteFailure(std::function<void(int)> report) { report_ = std::move(report); }
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Loops until count bytes are read, the file ends, or a read fails; EINTR is retried. A short
  // result means end or error.
  size_t Read(void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  size_t Write(const void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      // The callback is moved out and cleared before it runs, so it fires at most once per file
      // even if later writes fail. errno is left holding the error for the caller.
      if (n <= 0) {
        // A write that takes nothing without an error is a full disk.
        const int error = n == 0 ? ENOSPC : errno;
        if (report_) {
          auto report = std::move(report_);
          report_ = nullptr;
          report(error);
        }
        errno = error;
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }
  bool Seek(uint64_t offset) override {
    // True only when the file position is the offset asked for.
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
  }
  uint64_t Size() override {
    struct stat st;
    // A failed fstat reads as size 0.
    return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  std::function<void(int)> report_;
};

bool StatPath(const std::string& host, struct stat* st) { return ::stat(host.c_str(), st) == 0; }

// The error Windows reports for what the host's call failed with.
Outcome FromErrno(int error) {
  // Zero is success, and unmapped errors become kErrorInvalidFunction.
  switch (error) {
    case 0:
      return Outcome();
    case ENOENT:
      return Outcome(kErrorFileNotFound);
    case ENOTDIR:
      return Outcome(kErrorPathNotFound);
    case EACCES:
    case EPERM:
      return Outcome(kErrorAccessDenied);
    case ENOSPC:
    case EDQUOT:
      return Outcome(kErrorDiskFull);
    case EEXIST:
      return Outcome(kErrorAlreadyExists);
    case ENOTEMPTY:
      return Outcome(kErrorDirectoryNotEmpty);
    case EROFS:
      return Outcome(kErrorWriteProtect);
    case ENAMETOOLONG:
      return Outcome(kErrorInvalidName);
    case EBUSY:
    case ETXTBSY:
      return Outcome(kErrorSharingViolation);
    default:
      return Outcome(kErrorInvalidFunction);
  }
}

// The host call's outcome: made, or the error of its errno.
Outcome HostCall(bool made) { return made ? Outcome() : FromErrno(errno); }

bool IsDirectory(const std::string& host) {
  struct stat st;
  return StatPath(host, &st) && S_ISDIR(st.st_mode);
}

Outcome SetWriteBits(const std::string& host, bool writable) {
  struct stat st;
  if (!StatPath(host, &st)) return FromErrno(errno);
  // Making a file writable adds only the owner's write bit; making it read-only strips all three.
  // For example, 0644 becomes 0444, and 0444 becomes 0644. chmod is skipped when nothing changes.
  mode_t mode = st.st_mode & 07777;
  mode_t newMode = writable ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  return HostCall(newMode == mode || ::chmod(host.c_str(), newMode) == 0);
}

// A file copied onto itself (under any spelling or link) would be emptied
// before it is read; Windows refuses that copy as a sharing violation.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr size_t kCopyChunk = 1 << 20;

// The next bytes of `source` appended to `target`, at most a chunk: inside
// the host's kernel where it can, as cp does, else through `buffer`, which
// is used from then on. The bytes copied, 0 at the source's end; -1 with the
// host's errno on a failure (a write that takes nothing is a full disk).
ssize_t CopyChunk(HostFile& source, HostFile& target, std::vector<char>& buffer) {
  // copy_file_range is tried until it copies bytes or reaches the end, where it returns 0.
  // Cross-device or unsupported errors resize buffer, and from then on the non-empty buffer skips
  // the kernel path. Other errors return -1.
  while (buffer.empty()) {
    const ssize_t n = ::copy_file_range(source.Descriptor(), nullptr, target.Descriptor(),
                                        nullptr, kCopyChunk, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    buffer.resize(kCopyChunk);
  }
  const size_t n = source.Read(buffer.data(), buffer.size());
  // errno is cleared so a short write that set no error still reports as ENOSPC.
  errno = 0;
  if (target.Write(buffer.data(), n) != n) {
    if (errno == 0) errno = ENOSPC;
    return -1;
  }
  return static_cast<ssize_t>(n);
}

// A short write is the disk's or the quota's end: the host's errno says
// which.
Outcome CopyBytes(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FromErrno(errno);
  // A copied program stays a program the host can start (the engine's copy
  // in the installer cache is started by the uninstall entry).
  struct stat st;
  // The source's execute bits are kept: a 0755 source gives a 0755 target. open's mode is cut by
  // the umask and ignored for an existing file, so fchmod sets it again.
  const mode_t execute = ::fstat(in, &st) == 0 ? (st.st_mode & 0111) : 0;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644 | execute);
  if (out < 0) {
    Outcome refused = FromErrno(errno);
    ::close(in);
    return refused;
  }
  if (execute) ::fchmod(out, 0644 | execute);
  HostFile source(in), target(out);
  std::vector<char> buffer;
  // Stops when CopyChunk returns 0. The HostFile destructors close both descriptors on every
  // return.
  while (ssize_t n = CopyChunk(source, target, buffer)) {
    if (n < 0) return FromErrno(errno);
  }
  return Outcome();
}

FileTime FromStatx(const struct statx_timestamp& time) {
  return FileTimeFromUnix(time.tv_sec, time.tv_nsec);
}

std::string HostCurrentFolder(const MachinePaths& paths) {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  // The host's working directory at construction, as a Windows path with a trailing backslash; "/"
  // when it cannot be read.
  return IncludeTrailingBackslash(paths.WindowsPath(ec ? "/" : cwd.string()));
}

}  // namespace

// Ticks of 100 ns from 1601: Unix time 0 gives 11644473600 × 10^7 = 116444736000000000. Times
// before 1601 give 0.
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  int64_t s = seconds + kUnixEpochInFileTimeSeconds;
  if (s < 0) return 0;
  return static_cast<FileTime>(s) * 10000000ULL + static_cast<FileTime>(nanoseconds / 100);
}

// The inverse of FileTimeFromUnix, to the 100 ns step.
void UnixFromFileTime(FileTime time, int64_t* seconds, int64_t* nanoseconds) {
  *seconds = static_cast<int64_t>(time / 10000000ULL) - kUnixEpochInFileTimeSeconds;
  *nanoseconds = static_cast<int64_t>(time % 10000000ULL) * 100;
}

SandboxFileSystem::SandboxFileSystem(const MachinePaths& paths, std::string tempFolder,
                                     std::vector<DiskProfile> disks)
    : paths_(paths),
      temp_(std::move(tempFolder)),
      disks_(std::move(disks)),
      startFolder_(HostCurrentFolder(paths)),
      containment_(paths.MachineFolder()) {}

// Replaces the containment with one that also allows the given host folders. A null journal leaves
// refusals unjournaled.
void SandboxFileSystem::Contain(Journal* journal,
                                const std::vector<std::string>& writableHostFolders) {
  journal_ = journal;
  containment_ = Containment(paths_.MachineFolder(), writableHostFolders);
}

Outcome SandboxFileSystem::ChangeTarget(const std::string& path, const char* operation,
                                        bool followLast, std::string* host) {
  auto win = paths_.Absolute(path);
  auto mapped = Host(path);
  if (!win || !mapped) return Outcome(kErrorInvalidName);
  std::optional<std::string> refusal;
  // "\\.\" names the device namespace, whatever follows.
  if (path.size() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] == '.' &&
      IsPathSeparator(path[3])) {
    refusal = "device name";
  }
  for (const std::string& part : win->parts) {
    if (!refusal && IsDeviceName(part)) refusal = "device name";
  }
  if (!refusal) {
    // A root path always counts as following its last part.
    refusal = containment_.Refusal(*mapped, followLast || win->parts.empty());
  }
  if (refusal) {
    if (journal_) {
      journal_->Record("File.Refused",
                       {{"operation", operation}, {"path", path}, {"reason", *refusal}});
    }
    // The caller sees only access denied; the reason is in the journal.
    return Outcome(kErrorAccessDenied);
  }
  *host = std::move(*mapped);
  return Outcome();
}

Outcome SandboxFileSystem::Failed(const char* operation, const std::string& path,
                                  Outcome outcome, int hostError) {
  const uint32_t error = outcome.Error();
  const bool space = error == kErrorDiskFull;
  const bool rights = error == kErrorAccessDenied || error == kErrorWriteProtect;
  // Only disk-full, access-denied and write-protect errors are journaled and reported; all other
  // outcomes return untouched.
  if (!space && !rights) return outcome;
  if (journal_) {
    journal_->Record("File.WriteFailed",
                     {{"operation", operation},
                      {"path", path},
                      {"error", std::to_string(error)},
                      {"text", WindowsErrorText(error)},
                      {"host", hostError ? std::strerror(hostError) : ""}});
  }
  // The report may write (the engine's trace log); a failure of that write
  // is journaled, not reported again.
  static thread_local bool reporting = false;
  FailureReport report;
  {
    std::lock_guard lock(reportMutex_);
    // The callback is copied under the lock so ReportFailures can replace it meanwhile; it runs
    // outside the lock.
    report = report_;
  }
  if (report && !reporting) {
    reporting = true;
    report(path, WindowsErrorText(error));
    reporting = false;
  }
  return outcome;
}

void SandboxFileSystem::ReportFailures(FailureReport report) {
  std::lock_guard lock(reportMutex_);
  report_ = std::move(report);
}

Outcome SandboxFileSystem::MayChange(const std::string& path) {
  std::string host;
  // The same checks as a change, following the last part, without changing anything.
  return ChangeTarget(path, "Library", true, &host);
}

bool SandboxFileSystem::RedirectionOn() {
  std::lock_guard lock(redirectionMutex_);
  auto it = redirection_.find(std::this_thread::get_id());
  // A thread that never called SetRedirection has redirection on.
  return it == redirection_.end() || it->second;
}

bool SandboxFileSystem::SetRedirection(bool enabled) {
  std::lock_guard lock(redirectionMutex_);
  // Returns the thread's previous setting so the caller can restore it.
  auto [it, inserted] = redirection_.try_emplace(std::this_thread::get_id(), true);
  bool previous = it->second;
  it->second = enabled;
  return previous;
}

std::optional<std::string> SandboxFileSystem::Host(const std::string& path) {
  return paths_.HostPath(path, RedirectionOn());
}

bool SandboxFileSystem::IsReadOnlyFile(const std::string& host) {
  struct stat st;
  return StatPath(host, &st) && !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

std::optional<DirectoryEntry> SandboxFileSystem::StatHost(const std::string& host, std::string name,
                                                          const StoredAttributes* given) {
  // One call for the entry and its creation time; the file system's own
  // creation time stands where nothing is stored, the last write where the
  // host keeps none.
  struct statx sx;
  // A single statx call gives the mode, size and times, with the birth time when the host has one.
  if (::statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return std::nullopt;
  }
  const StoredAttributes stored = given ? *given : attributes_.Get(host);
  DirectoryEntry e;
  e.name = std::move(name);
  if (S_ISDIR(sx.stx_mode)) {
    // A directory gets kAttrDirectory plus its stored bits without kAttrNormal.
    e.attributes = kAttrDirectory | (stored.attributes ? *stored.attributes & ~kAttrNormal : 0);
  } else {
    // A file starts from its stored bits, or kAttrArchive when none are stored. Read-only comes
    // only from the host write bit, and Normal stands alone when nothing else is left. For
    // example, stored Hidden with mode 0444 gives Hidden|ReadOnly.
    uint32_t bits = stored.attributes ? *stored.attributes : kAttrArchive;
    bits &= ~(kAttrReadOnly | kAttrDirectory | kAttrNormal);
    if ((sx.stx_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
    e.attributes = bits ? bits : kAttrNormal;
    e.size = sx.stx_size;
  }
  e.lastWriteTime = FromStatx(sx.stx_mtime);
  e.lastAccessTime = FromStatx(sx.stx_atime);
  if (stored.creation) {
    e.creationTime = *stored.creation;
  } else {
    e.creationTime = FromStatx((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  }
  return e;
}

std::optional<uint32_t> SandboxFileSystem::GetAttributes(const std::string& path) {
  auto e = Stat(path);
  if (!e) return std::nullopt;
  return e->attributes;
}

Outcome SandboxFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  std::string host;
  if (Outcome target = ChangeTarget(path, "SetAttributes", true, &host); !target) return target;
  struct stat st;
  if (!StatPath(host, &st)) return FromErrno(errno);
  uint32_t bits = attributes & kSettableAttributes;
  // For files, read-only goes to the host write bit and is not stored. A directory keeps it in the
  // stored bits, which RemoveDirectory checks.
  if (!S_ISDIR(st.st_mode)) {
    if (Outcome changed = SetWriteBits(host, (bits & kAttrReadOnly) == 0); !changed) {
      return Failed("SetAttributes", path, changed, errno);
    }
    bits &= ~kAttrReadOnly;
  }
  // Compression is no attribute a program sets; it stays as it was.
  attributes_.Set(host, {bits, std::nullopt}, kAttrCompressed);
  return Outcome();
}

Outcome SandboxFileSystem::SetCompression(const std::string& path, bool compressed) {
  std::string host;
  if (Outcome target = ChangeTarget(path, "SetCompression", true, &host); !target) return target;
  struct stat st;
  if (!StatPath(host, &st)) return FromErrno(errno);
  // A file without a line of its own has the archive attribute only.
  uint32_t bits =
      attributes_.Get(host).attributes.value_or(S_ISDIR(st.st_mode) ? 0u : uint32_t{kAttrArchive});
  bits = compressed ? bits | kAttrCompressed : bits & ~kAttrCompressed;
  attributes_.Set(host, {bits, std::nullopt});
  return Outcome();
}

std::optional<DirectoryEntry> SandboxFileSystem::Stat(const std::string& path) {
  auto win = paths_.Absolute(path);
  auto host = Host(path);
  if (!win || !host) return std::nullopt;
  // A drive or share root has no name of its own.
  std::string name;
  // The name is the host entry's last part, spelled as Windows shows it.
  if (!win->parts.empty())
    name = paths_.WindowsName(std::filesystem::path(*host).filename().string());
  return StatHost(*host, std::move(name), nullptr);
}

Outcome SandboxFileSystem::SetTimes(const std::string& path, FileTime creation, FileTime access,
                                    FileTime write) {
  std::string target;
  if (Outcome refused = ChangeTarget(path, "SetTimes", true, &target); !refused) return refused;
  const std::optional<std::string> host = target;
  struct stat st;
  if (!StatPath(*host, &st)) return FromErrno(errno);
  struct timespec times[2];
  FileTime given[2] = {access, write};
  for (int i = 0; i < 2; ++i) {
    // A zero time is left unchanged through UTIME_OMIT. The creation time has no host field and is
    // stored on its own.
    if (given[i] == 0) {
      times[i].tv_sec = 0;
      times[i].tv_nsec = UTIME_OMIT;
    } else {
      int64_t s, ns;
      UnixFromFileTime(given[i], &s, &ns);
      times[i].tv_sec = static_cast<time_t>(s);
      times[i].tv_nsec = static_cast<long>(ns);
    }
  }
  if (::utimensat(AT_FDCWD, host->c_str(), times, 0) != 0) {
    const int error = errno;
    return Failed("SetTimes", path, FromErrno(error), error);
  }
  if (creation != 0) attributes_.Set(*host, {std::nullopt, creation});
  return Outcome();
}

std::unique_ptr<File> SandboxFileSystem::Open(const std::string& path, OpenMode mode) {
  std::optional<std::string> host;
  // Reading needs only a mapped path; every other mode must pass ChangeTarget.
  if (mode == OpenMode::kRead) {
    host = Host(path);
  } else {
    std::string target;
    if (ChangeTarget(path, "Open", true, &target)) host = std::move(target);
  }
  // Directories cannot be opened as files.
  if (!host || IsDirectory(*host)) return nullptr;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kWrite:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  // The host would let a privileged user write a read-only file; Windows
  // refuses everyone.
  if (mode != OpenMode::kRead && IsReadOnlyFile(*host)) return nullptr;
  int fd = ::open(host->c_str(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    // Failed opens for reading are not journaled.
    if (mode != OpenMode::kRead) Failed("Open", path, FromErrno(error), error);
    return nullptr;
  }
  auto file = std::make_unique<HostFile>(fd);
  if (mode != OpenMode::kRead && journal_) {
    // A write the disk cannot take is journaled with the file's path.
    file->OnWriteFailure([this, path](int error) { Failed("Write", path, FromErrno(error), error); });
  }
  return file;
}

Outcome SandboxFileSystem::DeleteFile(const std::string& path) {
  std::string host;
  // The last part is not followed, so a link itself is deleted, not its target.
  if (Outcome target = ChangeTarget(path, "DeleteFile", false, &host); !target) return target;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return FromErrno(errno);
  // A link whose target is gone is treated as a writable file, so it can still be deleted.
  if (S_ISLNK(st.st_mode) && !StatPath(host, &st)) st.st_mode = S_IFREG | 0666;
  // A directory or read-only file is refused before any host call.
  if (S_ISDIR(st.st_mode) || IsReadOnlyFile(host)) return Outcome(kErrorAccessDenied);
  if (::unlink(host.c_str()) != 0) {
    const int error = errno;
    return Failed("DeleteFile", path, FromErrno(error), error);
  }
  // The stored attributes go with the file.
  attributes_.Remove(host);
  return Outcome();
}

Outcome SandboxFileSystem::PrepareCopy(const std::string& from, const std::string& to,
                                       bool failIfExists, CopyEnds* ends) {
  // The source is only mapped, since it is read; the target must pass ChangeTarget.
  auto source = Host(from);
  if (!source) return Outcome(kErrorInvalidName);
  if (Outcome refused = ChangeTarget(to, "CopyFile", true, &ends->target); !refused) {
    return refused;
  }
  ends->source = *source;
  struct stat st;
  if (!StatPath(ends->source, &st)) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return Outcome(kErrorAccessDenied);
  struct stat existing;
  ends->existed = StatPath(ends->target, &existing);
  if (ends->existed) {
    // A copy onto itself is refused before the fail-if-exists test, so it reports a sharing
    // violation either way.
    if (SameFile(st, existing)) return Outcome(kErrorSharingViolation);
    if (failIfExists) return Outcome(kErrorFileExists);
    // An existing directory or read-only file is never overwritten.
    if (S_ISDIR(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0) {
      return Outcome(kErrorAccessDenied);
    }
  }
  // The source's write bit, last write time and size are kept for FinishCopy and for the progress
  // total.
  ends->writable = (st.st_mode & S_IWUSR) != 0;
  ends->written = st.st_mtim;
  ends->size = static_cast<uint64_t>(st.st_size);
  return Outcome();
}

void SandboxFileSystem::FinishCopy(const CopyEnds& ends) {
  SetWriteBits(ends.target, ends.writable);
  // The target gets the source's last write time, and its access time is set to now.
  struct timespec times[2] = {{0, UTIME_NOW}, ends.written};
  ::utimensat(AT_FDCWD, ends.target.c_str(), times, 0);
  // The target's old stored bits are dropped, and the source's bits are copied without its
  // creation time.
  attributes_.Remove(ends.target);
  StoredAttributes stored = attributes_.Get(ends.source);
  if (stored.attributes) attributes_.Set(ends.target, {stored.attributes, std::nullopt});
}

Outcome SandboxFileSystem::CopyFile(const std::string& from, const std::string& to,
                                    bool failIfExists) {
  CopyEnds ends;
  if (Outcome checked = PrepareCopy(from, to, failIfExists, &ends); !checked) return checked;
  if (Outcome copied = CopyBytes(ends.source, ends.target); !copied) {
    // Journaled before the cleanup, which frees what the copy took.
    Failed("CopyFile", to, copied, errno);
    // A new file that could not be written whole does not stay behind.
    if (!ends.existed) ::unlink(ends.target.c_str());
    return copied;
  }
  FinishCopy(ends);
  return Outcome();
}

Outcome SandboxFileSystem::MoveFile(const std::string& from, const std::string& to) {
  std::string moved, changed;
  // Both ends are checked without following their last part, so links themselves are moved.
  if (Outcome refused = ChangeTarget(from, "MoveFile", false, &moved); !refused) return refused;
  if (Outcome refused = ChangeTarget(to, "MoveFile", false, &changed); !refused) return refused;
  const std::optional<std::string> source = moved;
  std::optional<std::string> target = changed;
  struct stat st;
  if (!StatPath(*source, &st)) return FromErrno(errno);
  struct stat existing;
  // Renaming to another spelling of the same name is allowed; anything else
  // already there is not replaced.
  if (StatPath(*target, &existing)) {
    if (!SameFile(existing, st)) {
      return Outcome(kErrorAlreadyExists);
    }
    // The target found is the source under another spelling: the new name
    // is the one given.
    auto win = paths_.Absolute(to);
    if (!win || win->parts.empty()) return Outcome(kErrorInvalidName);
    // The target keeps its folder but takes the last part as given. Renaming "a.txt" to "A.TXT"
    // finds the same inode, so the host entry is renamed to "A.TXT".
    std::string folder = target->substr(0, target->rfind('/'));
    target = folder + "/" + paths_.Cp().ToUtf8(win->parts.back());
  }
  if (::rename(source->c_str(), target->c_str()) != 0) {
    const int error = errno;
    // Only files fall back to copy-and-delete across host file systems; directories fail.
    if (error != EXDEV || S_ISDIR(st.st_mode)) return Failed("MoveFile", to, FromErrno(error), error);
    // Another host file system: as Windows does between volumes, copy and
    // delete.
    if (Outcome copied = CopyBytes(*source, *target); !copied) {
      Failed("MoveFile", to, copied, errno);
      ::unlink(target->c_str());
      return copied;
    }
    ::chmod(target->c_str(), st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, target->c_str(), times, 0);
    ::unlink(source->c_str());
  }
  // Stored attributes follow the file to its new name.
  attributes_.Move(*source, *target);
  return Outcome();
}

// The copy of CopyFile, in pieces with a report after each; a cancel
// leaves no new file behind.
Outcome SandboxFileSystem::CopyFileReporting(const std::string& from, const std::string& to,
                                             const CopyProgress& progress) {
  CopyEnds ends;
  if (Outcome checked = PrepareCopy(from, to, false, &ends); !checked) return checked;
  const uint64_t total = ends.size;
  // Progress is asked with (0, total) before anything is opened. A false return ends with
  // kErrorRequestAborted and no file is touched.
  if (progress && !progress(0, total)) return Outcome(kErrorRequestAborted);
  int in = ::open(ends.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FromErrno(errno);
  HostFile reader(in);
  int out = ::open(ends.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int error = errno;
    return Failed("CopyFile", to, FromErrno(error), error);
  }
  Outcome copied;
  int writeError = 0;
  {
    HostFile writer(out);
    std::vector<char> buffer;
    uint64_t done = 0;
    // After each chunk, progress receives the running total; a false return stops the copy.
    while (ssize_t n = CopyChunk(reader, writer, buffer)) {
      if (n < 0) {
        writeError = errno;
        copied = FromErrno(errno);
        break;
      }
      done += static_cast<uint64_t>(n);
      if (progress && !progress(done, total)) {
        copied = Outcome(kErrorRequestAborted);
        break;
      }
    }
  }
  if (!copied) {
    // A cancel is not journaled. Either way, a target that did not exist before is removed.
    if (copied.Error() != kErrorRequestAborted) Failed("CopyFile", to, copied, writeError);
    if (!ends.existed) ::unlink(ends.target.c_str());
    return copied;
  }
  FinishCopy(ends);
  return Outcome();
}

std::vector<PendingRename> ParsePendingRenames(const RegistryValue& value) {
  // Items with their empty ones: an empty target is a delete, not the end.
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos < value.data.size()) {
    size_t end = value.data.find('\0', pos);
    if (end == std::string::npos) end = value.data.size();
    items.push_back(value.data.substr(pos, end - pos));
    pos = end + 1;
  }
  // The list's own ending zero.
  while (!items.empty() && items.back().empty() && items.size() % 2 == 1) items.pop_back();
  auto bare = [](std::string path) {
    if (StartsWith(path, "\\??\\")) path = path.substr(4);
    return path;
  };
  std::vector<PendingRename> renames;
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    PendingRename rename;
    rename.from = bare(items[i]);
    std::string to = items[i + 1];
    // A target starting with '!' marks a rename that replaces an existing file.
    if (!to.empty() && to[0] == '!') {
      rename.replace = true;
      to.erase(0, 1);
    }
    rename.to = bare(to);
    renames.push_back(std::move(rename));
  }
  return renames;
}

RegistryValue FormatPendingRenames(const std::vector<PendingRename>& renames) {
  RegistryValue value{kRegMultiSz, ""};
  for (const PendingRename& rename : renames) {
    value.data += "\\??\\" + rename.from + '\0';
    if (!rename.to.empty()) value.data += (rename.replace ? "!\\??\\" : "\\??\\") + rename.to;
    value.data += '\0';
  }
  return value;
}

Outcome SandboxFileSystem::MoveAtRestart(const std::string& from, const std::string& to) {
  // Without a registry, nothing can be recorded.
  if (!registry_) return Outcome(kErrorInvalidFunction);
  std::string host;
  if (Outcome refused = ChangeTarget(from, "MoveAtRestart", false, &host); !refused) {
    return refused;
  }
  if (!to.empty()) {
    // host is used only for the check; the record keeps Windows paths.
    if (Outcome refused = ChangeTarget(to, "MoveAtRestart", false, &host); !refused) {
      return refused;
    }
  }
  // The full paths the engine reaches now, as the system records them.
  auto reached = [this](const std::string& path) {
    auto win = paths_.Absolute(path);
    // The path this thread reaches: redirected when redirection is on.
    return (RedirectionOn() ? paths_.Redirect(*win) : *win).Text();
  };
  std::vector<PendingRename> renames;
  if (auto existing = registry_->GetValue(RootKey::kLocalMachine, kSessionManagerKey,
                                          kPendingRenamesValue, RegistryView::k64)) {
    renames = ParsePendingRenames(*existing);
  }
  // The new entry goes after the existing ones, and replace is set whenever a target is given.
  renames.push_back({reached(from), to.empty() ? std::string() : reached(to), !to.empty()});
  if (Outcome made = registry_->CreateKey(RootKey::kLocalMachine, kSessionManagerKey,
                                          RegistryView::k64);
      !made) {
    return made;
  }
  return registry_->SetValue(RootKey::kLocalMachine, kSessionManagerKey, kPendingRenamesValue,
                             FormatPendingRenames(renames), RegistryView::k64);
}

Outcome SandboxFileSystem::CreateDirectory(const std::string& path) {
  std::string host;
  if (Outcome target = ChangeTarget(path, "CreateDirectory", false, &host); !target) return target;
  if (::mkdir(host.c_str(), 0777) == 0) return Outcome();
  const int error = errno;
  // A missing parent gives kErrorPathNotFound without a journal line.
  if (error == ENOENT) return Outcome(kErrorPathNotFound);
  return Failed("CreateDirectory", path, FromErrno(error), error);
}

Outcome SandboxFileSystem::RemoveDirectory(const std::string& path) {
  auto win = paths_.Absolute(path);
  // A drive or share root cannot be removed.
  if (!win || win->parts.empty()) return Outcome(kErrorInvalidName);
  std::string target;
  if (Outcome refused = ChangeTarget(path, "RemoveDirectory", false, &target); !refused) {
    return refused;
  }
  const std::optional<std::string> host = target;
  struct stat link;
  if (::lstat(host->c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // A link is refused even when it points to a folder.
    return Outcome(kErrorPathNotFound);  // a link is no folder of the machine
  }
  if (!IsDirectory(*host)) return Outcome(kErrorPathNotFound);
  StoredAttributes stored = attributes_.Get(*host);
  // A read-only mark stored for the folder refuses the removal.
  if (stored.attributes && (*stored.attributes & kAttrReadOnly)) {
    return Outcome(kErrorAccessDenied);
  }
  if (!paths_.SortedEntries(*host).empty()) return Outcome(kErrorDirectoryNotEmpty);
  // The attribute sidecar and its temporary file are removed just before rmdir.
  std::string sidecar = *host + "/" + kAttributeFileName;
  std::remove(sidecar.c_str());
  std::remove((sidecar + ".tmp").c_str());
  if (::rmdir(host->c_str()) != 0) {
    const int error = errno;
    return Failed("RemoveDirectory", path, FromErrno(error), error);
  }
  attributes_.Remove(*host);
  return Outcome();
}

std::vector<DirectoryEntry> SandboxFileSystem::List(const std::string& folder,
                                                    const std::string& pattern) {
  std::vector<DirectoryEntry> out;
  auto host = Host(folder);
  if (!host || !IsDirectory(*host)) return out;
  // The root maps to "", so joining gives "/name", not "//name".
  std::string base = *host == "/" ? "" : *host;
  // The folder's stored attributes are read once for all its entries.
  auto stored = attributes_.Folder(*host);
  for (const auto& entry : paths_.SortedEntries(*host)) {
    std::string name = paths_.WindowsName(entry);
    if (!MatchesWildcard(name, pattern, paths_.Cp())) continue;
    auto it = stored.find(entry);
    const StoredAttributes kept = it == stored.end() ? StoredAttributes{} : it->second;
    // An entry that disappears between the listing and the stat is skipped.
    if (auto e = StatHost(base + "/" + entry, name, &kept)) {
      out.push_back(std::move(*e));
    }
  }
  return out;
}

// Reads the directory directly and gives only the directory or normal bit, with no stat for
// ordinary entries. Every folder is included whatever the pattern, and folders come before files.
std::vector<DirectoryEntry> SandboxFileSystem::SearchEntries(const std::string& folder,
                                                             const std::string& pattern) {
  auto host = Host(folder);
  if (!host) return {};
  DIR* dir = ::opendir(host->c_str());
  if (!dir) return {};
  const CodePage& cp = paths_.Cp();
  const std::string base = *host == "/" ? "" : *host;
  const std::string_view attributeFile = kAttributeFileName;
  const std::string upperPattern = UpperCase(pattern, cp);
  struct Keyed {
    std::string key;  // the upper-case name: the listing order
    DirectoryEntry entry;
  };
  std::vector<Keyed> folders, files;
  while (dirent* e = ::readdir(dir)) {
    std::string_view hostName = e->d_name;
    if (hostName == "." || hostName == ".." ||
        hostName.substr(0, attributeFile.size()) == attributeFile) {
      continue;
    }
    bool isFolder = e->d_type == DT_DIR;
    // Links and unknown types are stat'ed, so a link to a folder counts as a folder.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      isFolder = IsDirectory(base + "/" + std::string(hostName));
    }
    Keyed item;
    item.entry.name = paths_.WindowsName(std::string(hostName));
    item.key = UpperCase(item.entry.name, cp);
    if (!isFolder && !MatchesUpperWildcard(item.key, upperPattern)) continue;
    item.entry.attributes = isFolder ? kAttrDirectory : kAttrNormal;
    (isFolder ? folders : files).push_back(std::move(item));
  }
  ::closedir(dir);
  std::vector<DirectoryEntry> out;
  out.reserve(folders.size() + files.size());
  for (std::vector<Keyed>* group : {&folders, &files}) {
    // The order List gives; spellings that differ only in case by their
    // own bytes.
    std::sort(group->begin(), group->end(), [](const Keyed& a, const Keyed& b) {
      // Names equal once upper-cased fall back to their own bytes, so the order is total.
      return a.key != b.key ? a.key < b.key : a.entry.name < b.entry.name;
    });
    for (Keyed& item : *group) out.push_back(std::move(item.entry));
  }
  return out;
}

std::string SandboxFileSystem::TempFolder() { return IncludeTrailingBackslash(temp_); }

std::string SandboxFileSystem::CurrentDirectory() { return startFolder_; }

// Walks each part of the reached path, matching it by long or short name in its host folder. A
// part already short keeps its given spelling; any other part takes the found entry's short name.
// A part that is not found returns the path unchanged.
std::string SandboxFileSystem::ShortPath(const std::string& path) {
  auto win = paths_.Absolute(path);
  if (!win) return path;
  WinPath reached = RedirectionOn() ? paths_.Redirect(*win) : *win;
  auto host = paths_.HostPath(WinPath{reached.root, {}});
  if (!host) return path;
  std::string current = *host == "/" ? "" : *host;
  WinPath out{win->root, {}};
  for (size_t i = 0; i < reached.parts.size(); ++i) {
    const std::string& part = reached.parts[i];
    auto entries = paths_.SortedEntries(current.empty() ? "/" : current);
    auto shorts = paths_.ShortNames(entries);
    size_t found = entries.size();
    for (size_t k = 0; k < entries.size() && found == entries.size(); ++k) {
      if (SameText(paths_.WindowsName(entries[k]), part, paths_.Cp()) ||
          SameText(shorts[k], part, paths_.Cp())) {
        found = k;
      }
    }
    if (found == entries.size()) return path;  // no such file: nothing to shorten
    out.parts.push_back(IsShortName(win->parts[i]) ? win->parts[i] : shorts[found]);
    current += "/" + entries[found];
  }
  std::string text = out.Text();
  // A trailing separator on the input is kept.
  if (!path.empty() && IsPathSeparator(path.back())) text = IncludeTrailingBackslash(text);
  return text;
}

std::string SandboxFileSystem::NativePath(const std::string& path) {
  auto host = Host(path);
  // Empty when the path has no host mapping.
  return host ? *host : std::string();
}

std::optional<FileVersionInfo> SandboxFileSystem::VersionInfo(const std::string& path) {
  auto file = Open(path, OpenMode::kRead);
  if (!file) return std::nullopt;
  return ReadPeVersion([&file](uint64_t offset, size_t count) -> std::string {
    std::string bytes(count, '\0');
    // A failed seek gives no bytes, and a read past the end gives fewer.
    if (!file->Seek(offset)) return {};
    bytes.resize(file->Read(bytes.data(), count));
    return bytes;
  });
}

const DiskProfile* SandboxFileSystem::ProfileDisk(const std::string& root) const {
  // Only drive-letter roots match, in either letter case.
  if (root.size() < 2 || root[1] != ':') return nullptr;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
  for (const DiskProfile& disk : disks_) {
    if (disk.letter == letter) return &disk;
  }
  return nullptr;
}

uint32_t SandboxFileSystem::DriveType(const std::string& path) {
  auto win = paths_.Absolute(path);
  if (!win) return kDriveNoRoot;
  // A profiled disk's kind wins over what the host shows.
  if (const DiskProfile* disk = ProfileDisk(win->root)) return disk->kind;
  auto host = paths_.HostPath(WinPath{win->root, {}});
  if (!host || !IsDirectory(*host)) return kDriveNoRoot;
  // "\\" roots are remote; any other root that exists is fixed.
  return StartsWith(win->root, "\\\\") ? kDriveRemote : kDriveFixed;
}

std::optional<DiskSpace> SandboxFileSystem::SpaceOf(const std::string& folder) {
  auto win = paths_.Absolute(folder);
  if (!win) return std::nullopt;
  if (const DiskProfile* disk = ProfileDisk(win->root)) return DiskSpace{disk->free, disk->total};
  auto host = paths_.HostPath(WinPath{win->root, {}});
  struct statvfs vfs;
  if (!host || ::statvfs(host->c_str(), &vfs) != 0) return std::nullopt;
  // Free space is f_bavail, the blocks an unprivileged user may take, times the fragment size.
  return DiskSpace{static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                   static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize};
}

std::optional<std::string> SandboxFileSystem::CreateTempFile(const std::string& folder,
                                                             const std::string& prefix) {
  auto hostFolder = Host(folder);
  if (!hostFolder || !IsDirectory(*hostFolder)) return std::nullopt;
  // As Windows does: start from the clock and count up to the first free
  // number, which the exclusive create then claims.
  auto start =
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() / 1000000);
  for (uint32_t i = 0; i < 0x10000; ++i) {
    // Numbers are 16-bit and 0 is skipped. Prefix "setup" with 0x1A2B gives "set1A2B.tmp".
    uint32_t unique = (start + i) & 0xFFFF;
    if (unique == 0) continue;
    char number[8];
    std::snprintf(number, sizeof number, "%X", unique);
    std::string path = JoinPath(folder, prefix.substr(0, 3) + number + ".tmp");
    std::string target;
    // Every candidate is checked; a refusal ends the search.
    if (!ChangeTarget(path, "CreateTempFile", true, &target)) return std::nullopt;
    const std::optional<std::string> host = target;
    // O_EXCL claims the name in one step, and EEXIST moves on to the next number.
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      const int error = errno;
      Failed("CreateTempFile", path, FromErrno(error), error);
      return std::nullopt;
    }
  }
  // All 65535 numbers were taken.
  return std::nullopt;
}

}  // namespace qm::platform::sandbox
