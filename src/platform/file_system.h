// File system service with Windows path semantics: paths are 8-bit texts in
// the package code page ("C:\Program Files\Acme\"), letter case is ignored in
// look-ups, and attributes are the Windows attribute bits.
#ifndef QUILLMARK_PLATFORM_FILE_SYSTEM_H
#define QUILLMARK_PLATFORM_FILE_SYSTEM_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace qm::platform {

enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kAttrTemporary = 0x100,
  kAttrCompressed = 0x800,
};

// The kinds of drive, with the values Windows uses.
enum DriveType : uint32_t {
  kDriveUnknown = 0,
  kDriveNoRoot = 1,  // no such drive
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// 100-nanosecond intervals since 1601-01-01 UTC, as Windows keeps file times.
using FileTime = uint64_t;

struct DirectoryEntry {
  std::string name;  // file name only
  uint32_t attributes = 0;
  uint64_t size = 0;
  FileTime creationTime = 0;
  FileTime lastAccessTime = 0;
  FileTime lastWriteTime = 0;
};

struct DiskSpace {
  uint64_t freeToCaller = 0;  // what the calling user may still use
  uint64_t total = 0;
};

// A file's version resource: the fixed version information (the most and
// least significant halves of the file and product versions) and the
// translation table, each entry the language in its low 16 bits and the code
// page in its high 16 bits.
struct FileVersionInfo {
  uint32_t fileVersionMs = 0;
  uint32_t fileVersionLs = 0;
  uint32_t productVersionMs = 0;
  uint32_t productVersionLs = 0;
  std::vector<uint32_t> translations;
};

enum class OpenMode {
  kRead,       // existing file, read only
  kWrite,      // create or truncate, write only
  kAppend,     // create when missing, writes go to the end
  kReadWrite,  // existing file, read and write
};

// An open file. Reads and writes return the byte count actually moved; a
// short count means end of file or failure.
class File {
 public:
  virtual ~File() = default;
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual bool Seek(uint64_t offset) = 0;
  virtual uint64_t Size() = 0;
};

// The changing calls answer with an Outcome: made, or the system's error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::optional<uint32_t> GetAttributes(const std::string& path) = 0;
  virtual Outcome SetAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual std::optional<DirectoryEntry> Stat(const std::string& path) = 0;
  virtual Outcome SetTimes(const std::string& path, FileTime creation, FileTime access,
                        FileTime write) = 0;
  // Turns the file system's own compression of a file or folder on or off;
  // a folder's setting is what files made in it later start with. Drives
  // that cannot compress refuse it.
  virtual Outcome SetCompression(const std::string& path, bool compressed) = 0;

  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  virtual Outcome DeleteFile(const std::string& path) = 0;
  // Fails when the target exists and failIfExists is set.
  virtual Outcome CopyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
  virtual Outcome MoveFile(const std::string& from, const std::string& to) = 0;
  // Called while a copy goes on with the bytes copied so far and the
  // file's size; answering false cancels the copy.
  using CopyProgress = std::function<bool(uint64_t copied, uint64_t total)>;
  // A copy that replaces an existing target and reports its progress; a
  // cancelled copy fails with kErrorRequestAborted and leaves no new file.
  virtual Outcome CopyFileReporting(const std::string& from, const std::string& to,
                                    const CopyProgress& progress) = 0;
  // Replaces `to` by `from` when the computer next starts, or deletes
  // `from` then when `to` is empty (the system's delayed moves, kept until
  // the restart).
  virtual Outcome MoveAtRestart(const std::string& from, const std::string& to) = 0;

  // One level; fails when the parent is missing or the folder exists.
  virtual Outcome CreateDirectory(const std::string& path) = 0;
  // Only an empty folder.
  virtual Outcome RemoveDirectory(const std::string& path) = 0;
  // Entries of a folder matching a wildcard pattern (`*` and `?`, letter case
  // ignored), without "." and "..", in the order the machine keeps them.
  virtual std::vector<DirectoryEntry> List(const std::string& folder,
                                           const std::string& pattern = "*") = 0;
  // What a file search needs of one folder: every sub-folder, then the
  // files matching `pattern`, each group in listing order. Only the names
  // and the directory bit are sure to be filled in; a machine that can
  // tell folders without asking each entry answers faster than List.
  virtual std::vector<DirectoryEntry> SearchEntries(const std::string& folder,
                                                    const std::string& pattern);

  // The system temporary folder with a trailing backslash.
  virtual std::string TempFolder() = 0;
  // The folder the process was started in, with a trailing backslash.
  virtual std::string CurrentDirectory() = 0;
  // Short 8.3 form of a path where the machine keeps one, else the path.
  virtual std::string ShortPath(const std::string& path) = 0;

  // The path as libraries outside the engine core take it (the archive
  // library): the same text on Windows, a host path on the sandbox machine.
  virtual std::string NativePath(const std::string& path) = 0;
  // Whether the machine lets a library that writes on its own (the archive
  // library, given NativePath) change this path: the sandbox refuses paths
  // outside the machine folder; Windows leaves it to the library's rights.
  virtual Outcome MayChange(const std::string& path);

  // Told of each change the machine's host refused for lack of space or
  // rights: the Windows path and the system's error text, on the thread
  // that asked for the change. An empty function stops the reports. A
  // machine that cannot tell ignores this (Windows reports through the
  // calls' own outcomes).
  using FailureReport = std::function<void(const std::string& path, const std::string& text)>;
  virtual void ReportFailures(FailureReport report);

  // Switches the system's 32-bit file-system redirection off or on for this
  // thread; returns the previous state. A machine without it ignores this.
  virtual bool SetRedirection(bool enabled) = 0;

  // The version resource of an executable or library; nothing for a file
  // without one (or without its fixed part) and for a missing file.
  virtual std::optional<FileVersionInfo> VersionInfo(const std::string& path) = 0;
  // The kind of drive the path lies on ("C:\\...", "\\\\server\\share\\...").
  virtual uint32_t DriveType(const std::string& path) = 0;
  // Free and total bytes of the drive that holds a folder; nothing when the
  // drive cannot be asked.
  virtual std::optional<DiskSpace> SpaceOf(const std::string& folder) = 0;
  // Creates a new, empty file "<prefix>XXXX.tmp" (XXXX a hexadecimal number
  // no file of the folder has) in an existing folder and returns its path.
  virtual std::optional<std::string> CreateTempFile(const std::string& folder,
                                                    const std::string& prefix) = 0;
};

// Helpers over the service, written once.
bool FileExists(FileSystem& fs, const std::string& path);
bool DirectoryExists(FileSystem& fs, const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(FileSystem& fs, const std::string& path);
// The whole file; nothing when it cannot be read or is longer than
// `maxBytes` (a picture or page that size is none, and would only fill the
// memory).
std::optional<std::string> ReadWholeFile(FileSystem& fs, const std::string& path,
                                         uint64_t maxBytes = UINT64_MAX);
bool WriteWholeFile(FileSystem& fs, const std::string& path, const std::string& bytes);
bool AppendToFile(FileSystem& fs, const std::string& path, const std::string& bytes);
// Reads `count` bytes at `offset`; shorter at the end of the file.
std::optional<std::string> ReadFileRange(FileSystem& fs, const std::string& path, uint64_t offset,
                                         uint64_t count);

}  // namespace qm::platform

#endif
