/*
 * Implements the engine's file system on the Win32 wide API: paths arrive as 8-bit texts, are
 * widened for each call, and names coming back are narrowed. Win32FileSystem hands out Win32File
 * objects for reading and writing. It keeps the current directory read once at construction, and
 * owns a Redirection that tracks, per thread, whether 32-bit file-system redirection is off.
 * Changes return Made of the system call's result. Queries answer a failed call with an empty
 * optional, an empty list or the unchanged input path.
 */
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "text/win_path.h"
#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

// Not part of the lean Windows header set: the compression request.
#include <winioctl.h>

namespace qm::platform::win32 {
namespace {

// FILETIME stores a 64-bit count of 100-nanosecond intervals as two 32-bit halves; the high half
// is shifted up and the low half ORed in.
FileTime ToFileTime(const FILETIME& time) {
  return static_cast<FileTime>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The inverse of ToFileTime: for 0x0000000100000002 the low half is 2 and the high half 1.
FILETIME FromFileTime(FileTime time) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFF);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

// Joins the two 32-bit size halves the find and attribute calls report; high 1 and low 0 give 4
// GiB.
uint64_t ToSize(DWORD high, DWORD low) { return static_cast<uint64_t>(high) << 32 | low; }

// Grows the buffer until a call of the "returns the length it needs" kind
// fits; empty when the call fails.
template <typename Call>
std::wstring CallWithBuffer(Call call) {
  // MAX_PATH characters is the first try; a result that does not fit makes the loop grow the
  // buffer.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // On success these calls return the length without terminator, which is below the buffer size;
    // the buffer is trimmed to it.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    // Otherwise the returned length is the size needed; one extra character is allowed before the
    // retry.
    buffer.resize(length + 1);
  }
}

// Owns the handle from CreateFileW and closes it on destruction; copying is deleted so that only
// one object ever closes a handle.
class Win32File : public File {
 public:
  Win32File(HANDLE handle, bool append) : handle_(handle), append_(append) {}
  ~Win32File() override { CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  // Reads until count bytes are in, a read fails, or end of file gives zero bytes. It returns the
  // bytes read so far, so a short count means end of file or an error.
  size_t Read(void* buffer, size_t count) override {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    // ReadFile moves at most 4 GiB less one per call.
    while (done < count) {
      // 0x40000000 is 1 GiB, so a 3 GiB request goes out as three 1 GiB calls.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 0x40000000));
      DWORD got = 0;
      if (!ReadFile(handle_, bytes + done, chunk, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

  size_t Write(const void* buffer, size_t count) override {
    // In append mode every write first moves to the current end, so a Seek in between cannot make
    // it overwrite existing data.
    if (append_) {
      LARGE_INTEGER zero{};
      // If the move fails, nothing is written and 0 is returned.
      if (!SetFilePointerEx(handle_, zero, nullptr, FILE_END)) return 0;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 0x40000000));
      DWORD put = 0;
      // A failed or zero-byte write stops the loop; the caller sees the partial count.
      if (!WriteFile(handle_, bytes + done, chunk, &put, nullptr) || put == 0) break;
      done += put;
    }
    return done;
  }

  bool Seek(uint64_t offset) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) != 0;
  }

  uint64_t Size() override {
    LARGE_INTEGER size;
    // A failed size query reads as 0, the same as an empty file.
    return GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  }

 private:
  HANDLE handle_;
  bool append_;
};

// The system's 32-bit file-system redirection is a per-thread switch whose
// "off" state comes with a token that turning it back on needs, so the token
// is kept per thread here. On Windows versions without the switch and in a
// 64-bit process the calls are missing or fail and only the state is kept.
class Redirection {
 public:
  // Both pointers are bound once here; Set checks each for null before calling it.
  Redirection()
      : disable_(
            BindSystemFunction<DisableFunction>(L"kernel32.dll", "Wow64DisableWow64FsRedirection")),
        revert_(
            BindSystemFunction<RevertFunction>(L"kernel32.dll", "Wow64RevertWow64FsRedirection")) {}

  // Returns whether redirection was on for the calling thread before this call; a thread counts as
  // on unless it has an entry in disabled_. Turning it off when already off, or on when already
  // on, changes nothing, so calls do not nest: one Set(true) undoes any number of Set(false).
  bool Set(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto id = std::this_thread::get_id();
    auto found = disabled_.find(id);
    bool wasEnabled = found == disabled_.end();
    if (enabled && !wasEnabled) {
      // Reverting needs the token from the disabling call; with a null token or no revert call,
      // the entry is just dropped.
      if (found->second && revert_) revert_(found->second);
      disabled_.erase(found);
    } else if (!enabled && wasEnabled) {
      PVOID token = nullptr;
      // A failed or missing disable call still records the thread as off, with a null token, so
      // the recorded state follows the engine's requests.
      if (!(disable_ && disable_(&token))) token = nullptr;
      disabled_.emplace(id, token);
    }
    return wasEnabled;
  }

 private:
  using DisableFunction = BOOL(WINAPI*)(PVOID*);
  using RevertFunction = BOOL(WINAPI*)(PVOID);

  DisableFunction disable_;
  RevertFunction revert_;
  std::mutex mutex_;
  std::map<std::thread::id, PVOID> disabled_;  // token is nullptr when the call failed
};

class Win32FileSystem : public FileSystem {
 public:
  // The current directory is captured once here; CurrentDirectory keeps returning it even if the
  // process's directory changes later.
  Win32FileSystem() : startFolder_(ReadCurrentDirectory()) {}

  std::optional<uint32_t> GetAttributes(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    // INVALID_FILE_ATTRIBUTES marks a path that cannot be found or read; it becomes an empty
    // optional.
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
  }

  Outcome SetAttributes(const std::string& path, uint32_t attributes) override {
    return Made(SetFileAttributesW(Widen(path).c_str(), attributes));
  }

  std::optional<DirectoryEntry> Stat(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) {
      return std::nullopt;
    }
    DirectoryEntry entry;
    // The name comes from the path text given, after a trailing backslash is dropped, not from the
    // file system.
    entry.name = ExtractFileName(ExcludeTrailingBackslash(path));
    entry.attributes = data.dwFileAttributes;
    entry.size = ToSize(data.nFileSizeHigh, data.nFileSizeLow);
    entry.creationTime = ToFileTime(data.ftCreationTime);
    entry.lastAccessTime = ToFileTime(data.ftLastAccessTime);
    entry.lastWriteTime = ToFileTime(data.ftLastWriteTime);
    return entry;
  }

  // A time of 0 leaves that time as it is.
  Outcome SetTimes(const std::string& path, FileTime creation, FileTime access,
                   FileTime write) override {
    // Backup semantics let the handle be a folder as well as a file.
    HANDLE handle = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Made(FALSE);
    // All three times are converted, but only the pointers for nonzero times are passed, so
    // SetFileTime leaves the others unchanged.
    FILETIME times[3] = {FromFileTime(creation), FromFileTime(access), FromFileTime(write)};
    Outcome set = Made(SetFileTime(handle, creation ? &times[0] : nullptr,
                                   access ? &times[1] : nullptr, write ? &times[2] : nullptr));
    // The outcome is built before CloseHandle runs, so it reflects SetFileTime alone.
    CloseHandle(handle);
    return set;
  }

  Outcome SetCompression(const std::string& path, bool compressed) override {
    HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Made(FALSE);
    // COMPRESSION_FORMAT_DEFAULT turns on the volume's default compression and
    // COMPRESSION_FORMAT_NONE turns it off.
    USHORT format = compressed ? COMPRESSION_FORMAT_DEFAULT : COMPRESSION_FORMAT_NONE;
    DWORD returned = 0;
    Outcome set = Made(DeviceIoControl(handle, FSCTL_SET_COMPRESSION, &format, sizeof format,
                                       nullptr, 0, &returned, nullptr));
    CloseHandle(handle);
    return set;
  }

  // kRead shares everything, while the three writing modes let others only read. kWrite creates or
  // truncates, kAppend opens or creates and keeps the data, kRead and kReadWrite need an existing
  // file. Any failure returns null.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::kRead:
        break;
      case OpenMode::kWrite:
        access = GENERIC_WRITE;
        share = FILE_SHARE_READ;
        disposition = CREATE_ALWAYS;
        break;
      case OpenMode::kAppend:
        access = GENERIC_WRITE;
        share = FILE_SHARE_READ;
        disposition = OPEN_ALWAYS;
        break;
      case OpenMode::kReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ;
        break;
    }
    HANDLE handle = CreateFileW(Widen(path).c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Only append mode makes the file object move to the end before each write.
    return std::make_unique<Win32File>(handle, mode == OpenMode::kAppend);
  }

  Outcome DeleteFile(const std::string& path) override {
    return Made(DeleteFileW(Widen(path).c_str()));
  }

  Outcome CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
    return Made(CopyFileW(Widen(from).c_str(), Widen(to).c_str(), failIfExists));
  }

  Outcome CopyFileReporting(const std::string& from, const std::string& to,
                            const CopyProgress& progress) override {
    struct Report {
      static DWORD CALLBACK Routine(LARGE_INTEGER total, LARGE_INTEGER copied, LARGE_INTEGER,
                                    LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
        const CopyProgress& report = *static_cast<const CopyProgress*>(data);
        // An empty progress callback lets the copy run to the end.
        if (!report) return PROGRESS_CONTINUE;
        // The callback gets bytes copied, then the total; returning false cancels the copy, and
        // CopyFileExW then reports failure.
        return report(static_cast<uint64_t>(copied.QuadPart), static_cast<uint64_t>(total.QuadPart))
                   ? PROGRESS_CONTINUE
                   : PROGRESS_CANCEL;
      }
    };
    BOOL cancel = FALSE;
    // The callback reaches progress through the context pointer; the const_cast only fits the
    // LPVOID parameter, and the routine reads it as const. cancel stays FALSE, so only the
    // callback can stop the copy.
    return Made(CopyFileExW(Widen(from).c_str(), Widen(to).c_str(), &Report::Routine,
                            const_cast<CopyProgress*>(&progress), &cancel, 0));
  }

  Outcome MoveAtRestart(const std::string& from, const std::string& to) override {
    std::wstring target = Widen(to);
    // An empty target passes null, which with the delay flag schedules from for deletion at the
    // next restart; otherwise from replaces to at restart.
    return Made(MoveFileExW(Widen(from).c_str(), to.empty() ? nullptr : target.c_str(),
                            MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  }

  // Like the system's plain move: an existing target is not replaced, and a
  // move to another volume copies and deletes.
  Outcome MoveFile(const std::string& from, const std::string& to) override {
    return Made(MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_COPY_ALLOWED));
  }

  Outcome CreateDirectory(const std::string& path) override {
    return Made(CreateDirectoryW(Widen(path).c_str(), nullptr));
  }

  Outcome RemoveDirectory(const std::string& path) override {
    return Made(RemoveDirectoryW(Widen(path).c_str()));
  }

  // The pattern goes to the system as it is, so it matches the way Windows
  // matches (short names included), as the engine always has.
  std::vector<DirectoryEntry> List(const std::string& folder, const std::string& pattern) override {
    std::vector<DirectoryEntry> entries;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Widen(JoinPath(folder, pattern)).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
      std::wstring_view name = data.cFileName;
      // The . and .. entries of a folder are skipped.
      if (name == L"." || name == L"..") continue;
      DirectoryEntry entry;
      // Characters the code page cannot hold come back as '?'; losslessness is not checked here.
      entry.name = Narrow(name);
      entry.attributes = data.dwFileAttributes;
      entry.size = ToSize(data.nFileSizeHigh, data.nFileSizeLow);
      entry.creationTime = ToFileTime(data.ftCreationTime);
      entry.lastAccessTime = ToFileTime(data.ftLastAccessTime);
      entry.lastWriteTime = ToFileTime(data.ftLastWriteTime);
      entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
  }

  std::string TempFolder() override {
    // A fixed buffer of MAX_PATH characters: a longer temporary path counts
    // as none, as it always has for this engine.
    wchar_t buffer[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, buffer);
    // 0 means failure; a length of MAX_PATH or more is the size the path would need.
    if (length == 0 || length >= MAX_PATH) return {};
    return IncludeTrailingBackslash(Narrow(std::wstring_view(buffer, length)));
  }

  std::string CurrentDirectory() override { return startFolder_; }

  uint32_t DriveType(const std::string& path) override {
    std::string root = ExtractRoot(path);
    // An empty root passes null, which asks about the drive of the current directory.
    return GetDriveTypeW(root.empty() ? nullptr : Widen(root).c_str());
  }

  std::string ShortPath(const std::string& path) override {
    std::wstring wide = Widen(path);
    std::wstring shortPath = CallWithBuffer([&wide](wchar_t* buffer, DWORD size) {
      return GetShortPathNameW(wide.c_str(), buffer, size);
    });
    // When the short name cannot be found, the path is returned unchanged.
    return shortPath.empty() ? path : Narrow(shortPath);
  }

  std::string NativePath(const std::string& path) override { return path; }

  bool SetRedirection(bool enabled) override { return redirection_.Set(enabled); }

  std::optional<FileVersionInfo> VersionInfo(const std::string& path) override {
    std::wstring wide = Widen(path);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    // A size of 0 means the file has no version resource or cannot be read.
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(wide.c_str(), 0, size, data.data())) return std::nullopt;
    void* value = nullptr;
    UINT length = 0;
    // The root query gives the fixed block, and a block shorter than VS_FIXEDFILEINFO is rejected
    // before it is read.
    if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
      return std::nullopt;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    FileVersionInfo info;
    info.fileVersionMs = fixed->dwFileVersionMS;
    info.fileVersionLs = fixed->dwFileVersionLS;
    info.productVersionMs = fixed->dwProductVersionMS;
    info.productVersionLs = fixed->dwProductVersionLS;
    // The translation table is optional: each DWORD holds a language and code page pair, and
    // without the table, translations stays empty.
    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
      const auto* entries = static_cast<const DWORD*>(value);
      // length is in bytes, so 8 bytes give two entries.
      info.translations.assign(entries, entries + length / sizeof(DWORD));
    }
    return info;
  }

  std::optional<DiskSpace> SpaceOf(const std::string& folder) override {
    ULARGE_INTEGER available, total;
    // available is the space free to the calling user, which can be less than the volume's free
    // space when quotas apply.
    if (!GetDiskFreeSpaceExW(Widen(folder).c_str(), &available, &total, nullptr)) {
      return std::nullopt;
    }
    return DiskSpace{available.QuadPart, total.QuadPart};
  }

  std::optional<std::string> CreateTempFile(const std::string& folder,
                                            const std::string& prefix) override {
    wchar_t buffer[MAX_PATH];
    // A unique number of 0 makes the system pick the name and create the empty file, so the name
    // is taken by the time it returns.
    if (GetTempFileNameW(Widen(folder).c_str(), Widen(prefix).c_str(), 0, buffer) == 0) {
      return std::nullopt;
    }
    return Narrow(buffer);
  }

 private:
  // Read once at construction through CallWithBuffer, with a trailing backslash added.
  static std::string ReadCurrentDirectory() {
    std::wstring folder = CallWithBuffer(
        [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
    return IncludeTrailingBackslash(Narrow(folder));
  }

  std::string startFolder_;
  Redirection redirection_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace qm::platform::win32
