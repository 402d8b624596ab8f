// The sandbox machine's file system: Windows paths mapped onto the machine
// folder (MachinePaths), attributes the host lacks kept by AttributeStore.
#ifndef QUILLMARK_SANDBOX_SANDBOX_FILE_SYSTEM_H
#define QUILLMARK_SANDBOX_SANDBOX_FILE_SYSTEM_H

#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/registry.h"
#include "sandbox/attribute_store.h"
#include "sandbox/containment.h"
#include "sandbox/journal.h"
#include "sandbox/machine_paths.h"
#include "sandbox/machine_profile.h"

namespace qm::platform::sandbox {

class SandboxFileSystem : public FileSystem {
 public:
  // `tempFolder` is the profile's Windows temp folder; `disks` the drives
  // the profile describes (others are fixed disks of the host's size).
  SandboxFileSystem(const MachinePaths& paths, std::string tempFolder,
                    std::vector<DiskProfile> disks = {});

  // Where refused and failed changes are journaled, and the host folders
  // outside the machine that may be changed (the profile's [Host]). Without
  // a call, nothing outside the machine folder may be changed and nothing is
  // journaled.
  void Contain(Journal* journal, const std::vector<std::string>& writableHostFolders);
  // The registry the delayed moves are recorded in; without one they are
  // refused (ERROR_INVALID_FUNCTION).
  void UseRegistry(Registry* registry) { registry_ = registry; }

  std::optional<uint32_t> GetAttributes(const std::string& path) override;
  Outcome SetAttributes(const std::string& path, uint32_t attributes) override;
  std::optional<DirectoryEntry> Stat(const std::string& path) override;
  // A time of 0 leaves that time as it is.
  Outcome SetTimes(const std::string& path, FileTime creation, FileTime access,
                FileTime write) override;
  // Kept as the compressed attribute of the path alone: files made in a
  // compressed folder later do not take it on.
  Outcome SetCompression(const std::string& path, bool compressed) override;

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  Outcome DeleteFile(const std::string& path) override;
  Outcome CopyFile(const std::string& from, const std::string& to, bool failIfExists) override;
  Outcome MoveFile(const std::string& from, const std::string& to) override;
  Outcome CopyFileReporting(const std::string& from, const std::string& to,
                            const CopyProgress& progress) override;
  // Recorded where Windows records it: the REG_MULTI_SZ
  // PendingFileRenameOperations (see PendingRenames below), one pair of
  // items per call: "\??\" and the source's full path, then "!\??\" and
  // the target's (replacing an existing target), or an empty item to delete
  // the source. Paths are taken after the 32-bit redirection. Both paths
  // must be ones the machine may change.
  Outcome MoveAtRestart(const std::string& from, const std::string& to) override;

  Outcome CreateDirectory(const std::string& path) override;
  Outcome RemoveDirectory(const std::string& path) override;
  std::vector<DirectoryEntry> List(const std::string& folder,
                                   const std::string& pattern = "*") override;
  // One read of the host folder; folders told by the host's entry types,
  // without a stat of each entry.
  std::vector<DirectoryEntry> SearchEntries(const std::string& folder,
                                            const std::string& pattern) override;

  std::string TempFolder() override;
  std::string CurrentDirectory() override;
  std::string ShortPath(const std::string& path) override;
  std::string NativePath(const std::string& path) override;
  // Refused (access denied, journaled) outside what the machine may change.
  Outcome MayChange(const std::string& path) override;
  void ReportFailures(FailureReport report) override;
  bool SetRedirection(bool enabled) override;

  // Read from the file's own bytes, as the version API reads them.
  std::optional<FileVersionInfo> VersionInfo(const std::string& path) override;
  uint32_t DriveType(const std::string& path) override;
  std::optional<DiskSpace> SpaceOf(const std::string& folder) override;
  std::optional<std::string> CreateTempFile(const std::string& folder,
                                            const std::string& prefix) override;

 private:
  // The two ends of a file copy, checked as Windows checks them, with what
  // the copy takes from its source.
  struct CopyEnds {
    std::string source, target;  // host paths
    bool existed = false;        // the target was there before
    bool writable = true;        // the source is not read-only
    struct timespec written = {};
    uint64_t size = 0;
  };

  const DiskProfile* ProfileDisk(const std::string& root) const;
  // The source a file, the target neither a folder, nor read-only, nor the
  // source itself; with `failIfExists` not there at all.
  Outcome PrepareCopy(const std::string& from, const std::string& to, bool failIfExists,
                      CopyEnds* ends);
  // A finished copy gets the source's read-only state, last write time and
  // stored attributes; its creation time is its own.
  void FinishCopy(const CopyEnds& ends);

  bool RedirectionOn();
  std::optional<std::string> Host(const std::string& path);
  // The host path of a path the engine changes (`operation` names the call
  // for the journal): kErrorInvalidName for no path; kErrorAccessDenied,
  // journaled, for a device name or a path that resolves outside what the
  // machine may change. `followLast`: the call acts on what a final
  // symbolic link points to (writing, attributes), not on the link itself
  // (deleting, renaming, creating a folder).
  Outcome ChangeTarget(const std::string& path, const char* operation, bool followLast,
                       std::string* host);
  // A change the host refused for lack of space or rights is journaled with
  // the path and the host's error text; returns the outcome.
  Outcome Failed(const char* operation, const std::string& path, Outcome outcome, int hostError);
  // `stored`: what the attribute store keeps for the entry, read from the
  // store when not given (and only for an entry that exists).
  std::optional<DirectoryEntry> StatHost(const std::string& hostPath, std::string name,
                                         const StoredAttributes* stored);
  bool IsReadOnlyFile(const std::string& hostPath);

  const MachinePaths& paths_;
  std::string temp_;
  std::vector<DiskProfile> disks_;
  std::string startFolder_;
  AttributeStore attributes_;
  Containment containment_;
  Journal* journal_ = nullptr;
  Registry* registry_ = nullptr;
  std::mutex reportMutex_;
  FailureReport report_;
  std::mutex redirectionMutex_;
  // Redirection is a per-thread switch on Windows; threads not listed have
  // it on.
  std::unordered_map<std::thread::id, bool> redirection_;
};

// Where Windows keeps the delayed moves and deletes: HKEY_LOCAL_MACHINE,
// this key, this value.
inline constexpr const char* kSessionManagerKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kPendingRenamesValue = "PendingFileRenameOperations";

// One delayed operation: the source, and the target (empty: delete the
// source); `replace` lets the target replace an existing file.
struct PendingRename {
  std::string from;
  std::string to;
  bool replace = false;
};

// The pairs of a PendingFileRenameOperations value, "\??\" and "!" taken
// off, in order; an unpaired last item is dropped.
std::vector<PendingRename> ParsePendingRenames(const RegistryValue& value);
// The value for a list of pairs.
RegistryValue FormatPendingRenames(const std::vector<PendingRename>& renames);

// Unix time (seconds, nanoseconds) to a Windows file time and back.
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void UnixFromFileTime(FileTime time, int64_t* seconds, int64_t* nanoseconds);

}  // namespace qm::platform::sandbox

#endif
