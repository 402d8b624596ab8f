// The native operations that copy, move, delete and register files, and
// make folders: "Install Files", "Install Assembly", "Copy/Move Local
// Files", "Delete Files" and "Create Folder", with their inverses.
#include <algorithm>

#include "engines/native_files.h"
#include "engines/native_operations.h"
#include "engines/native_registry.h"
#include "platform/guid.h"
#include "script/bitness.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "text/comma_text.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::Outcome;

// Under HKLM, values named by a file's full path hold its shared-use count as a DWORD.
constexpr std::string_view kSharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
// Weight that "Copy/Move Local Files" reports in one step when it runs outside a batch.
constexpr uint64_t kCopyStepWeight = 1048576;

// Flag and Field read optional columns of an operation's data: a column past the end reads as
// false or as an empty string, so short rows are accepted.
bool Flag(const StringList& data, size_t i) { return i < data.size() && IsTrue(data[i]); }
const std::string& Field(const StringList& data, size_t i) {
  static const std::string kNone;
  return i < data.size() ? data[i] : kNone;
}

// The archive path is appended directly onto PackageDataFolder, with no separator added.
std::string SourceOf(const Engine& engine, const std::string& archivePath) {
  return engine.startup.PackageDataFolder + archivePath;
}

// A file that cannot be stat'ed weighs 0.
uint64_t SizeOf(platform::FileSystem& files, const std::string& path) {
  auto stat = files.Stat(path);
  return stat ? stat->size : 0;
}

// Whether a program file is built for 64-bit Windows: its PE header's
// machine is x64 or Itanium.
bool Is64BitImage(platform::FileSystem& files, const std::string& path) {
  // Reads the 64-byte DOS header; its last four bytes, at offset 60, hold the little-endian offset
  // of the PE signature.
  auto dos = platform::ReadFileRange(files, path, 0, 64);
  if (!dos || dos->size() < 64 || dos->substr(0, 2) != "MZ") return false;
  const auto offset = static_cast<uint32_t>(static_cast<unsigned char>((*dos)[60])) |
                      static_cast<uint32_t>(static_cast<unsigned char>((*dos)[61])) << 8 |
                      static_cast<uint32_t>(static_cast<unsigned char>((*dos)[62])) << 16 |
                      static_cast<uint32_t>(static_cast<unsigned char>((*dos)[63])) << 24;
  // Reads the four-byte signature and the two-byte machine field that follows it.
  auto header = platform::ReadFileRange(files, path, offset, 6);
  if (!header || header->size() < 6 || header->substr(0, 4) != std::string("PE\0\0", 4)) {
    return false;
  }
  const uint16_t machine = static_cast<uint16_t>(static_cast<unsigned char>((*header)[4]) |
                                                 static_cast<unsigned char>((*header)[5]) << 8);
  return machine == 0x8664 || machine == 0x0200;
}

bool IsProgram(const std::string& path) { return SameAscii(ExtractFileExt(path), ".exe"); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The command line that registers a file, or unregisters it: a program
// registers itself, anything else through the system's registration tool.
std::string RegistrationCommand(NativeContext& context, const std::string& path, bool unregister) {
  if (IsProgram(path)) return Quoted(path) + (unregister ? " /unregserver" : " /regserver");
  const std::string tool = IncludeTrailingBackslash(
                               context.engine.Machine().ShellFolders().SystemFolder()) +
                           "regsvr32.exe";
  return Quoted(tool) + " " + Quoted(path) + (unregister ? " /u /s" : " /s");
}

// Runs the registration tool for a file with the file's own bitness, waits
// for it, and words a failure for the error processor.
std::optional<std::string> RunRegistration(NativeContext& context, const std::string& path,
                                           bool unregister) {
  // Redirection is lifted for the guard's lifetime only for a 64-bit image on 64-bit Windows, so
  // the tool in the 64-bit system folder registers it.
  const bool wide = Is64BitImage(context.Files(), path) &&
                    context.engine.Machine().SystemInfo().Is64BitWindows();
  FileRedirectionGuard redirection(context.Files(), wide);
  const std::string command = RegistrationCommand(context, path, unregister);
  auto exitCode = context.engine.Machine().Programs().RunAndWait(command);
  // A tool that cannot start and a non-zero exit code both become failure texts; callers pass them
  // to AttemptWithMessage or only trace them.
  if (!exitCode) return "The registration program could not be started:\r\r" + command;
  if (*exitCode != 0) {
    return "The registration program ended with exit code " + std::to_string(*exitCode) +
           ":\r\r" + command;
  }
  return std::nullopt;
}

// A file replaced at the restart registers itself then: a RunOnce value
// named after part of a new identifier.
platform::Outcome RegisterAtRestart(NativeContext& context, const std::string& path) {
  // ALLUSERS chooses HKLM over HKCU for the RunOnce entry.
  const bool allUsers = IsTrue(context.engine.variables.GetVariable("ALLUSERS"));
  const platform::RootKey root =
      allUsers ? platform::RootKey::kLocalMachine : platform::RootKey::kCurrentUser;
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  // Eight characters of a new GUID's text, starting at index 1, name the value, so separate
  // registrations get separate names.
  const std::string name = platform::NewGuidText().substr(1, 8);
  platform::Registry& registry = context.Registry();
  // A failed CreateKey is returned as is; otherwise the value holds the same command
  // RunRegistration would run to register.
  if (Outcome made = registry.CreateKey(root, key, context.View()); !made) return made;
  return registry.SetValue(root, key, name,
                           platform::RegistryValue::String(RegistrationCommand(context, path, false)),
                           context.View());
}

// The SharedDlls count of a file: incremented when present, else 2 for a
// file that was there before, 1 for a new one.
ChangeResult Share(NativeContext& context, const std::string& path, bool existedBefore) {
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  // Read, increment and write all run inside the attempt, so a retry reads the count again instead
  // of adding twice.
  return context.Attempt(path, [&]() -> Outcome {
    auto current = registry.GetValue(platform::RootKey::kLocalMachine, std::string(kSharedDllsKey),
                                     path, view);
    const uint32_t count =
        current ? static_cast<uint32_t>(current->Number()) + 1 : (existedBefore ? 2 : 1);
    if (Outcome made = registry.CreateKey(platform::RootKey::kLocalMachine,
                                          std::string(kSharedDllsKey), view);
        !made) {
      return made;
    }
    return registry.SetValue(platform::RootKey::kLocalMachine, std::string(kSharedDllsKey), path,
                             platform::RegistryValue::Dword(count), view);
  });
}

// One file of an "Install Files" group, steps 1 to 7 of its installation.
// False ends the operation: an abort, or a file not copied with
// stop-on-failure set (`stopped` tells which).
bool InstallGroupFile(NativeContext& context, const StringList& data, const GroupFile& file,
                      bool* stopped) {
  platform::FileSystem& files = context.Files();
  const std::string source = SourceOf(context.engine, file.archivePath);
  // Folder (column 1), the group file's second field and the source's name; e.g. folder C:\App,
  // second "bin\" and source ...\a.dll give C:\App\bin\a.dll.
  const std::string target =
      IncludeTrailingBackslash(Field(data, 1)) + file.second + ExtractFileName(source);
  // Columns 2 to 4 set attributes, 5 stops on failure, 6 self-registers, 7 shares, 8 makes the
  // file permanent and 9 leaves an existing file as it is.
  const bool selfRegister = Flag(data, 6), shared = Flag(data, 7), permanent = Flag(data, 8);
  // Weight 0 only shows the name; false means termination was requested.
  if (!context.Report(target, 0)) return false;
  const bool exists = platform::FileExists(files, target);
  if (Flag(data, 9) && exists) return true;
  // Shared or permanent files log no undo for the copy, so a rollback does not delete them; a
  // shared file gets its unshare entry below instead.
  FileInstall install{source, target, shared || permanent ? FileUndo::kNone : FileUndo::kLog};
  install.targetExists = exists;
  const InstallResult installed = InstallFile(context, install);
  if (installed == InstallResult::kAborted) return false;
  // A skipped or failed copy stops the group only when column 5 is set; otherwise the next file
  // goes on.
  if (installed == InstallResult::kSkipped || installed == InstallResult::kFailed) {
    *stopped = Flag(data, 5);
    return !*stopped;
  }
  if (selfRegister) {
    // The undo entry comes before registering, so a rollback after a failed or partial
    // registration still unregisters.
    if (!shared && !permanent) context.LogUndo(NativeChange::kRegisterFile, {target});
    const ChangeResult registered =
        installed == InstallResult::kCopiedAtRestart
            ? context.Attempt(target, [&] { return RegisterAtRestart(context, target); })
            : context.AttemptWithMessage([&] { return RunRegistration(context, target, false); });
    // An ignored registration is still traced and the file goes on; only an abort stops.
    if (registered == ChangeResult::kAborted) return false;
    context.Trace("          < regsvr32 " + target + " >");
  }
  if (shared) {
    if (!permanent) {
      // A self-registering shared file gets the entry that also unregisters it once its count
      // reaches zero.
      context.LogUndo(selfRegister ? NativeChange::kShareSelfRegisteringFile
                                   : NativeChange::kShareFile,
                      {target});
    }
    // `exists` tells Share whether to start a missing count at 2 or at 1.
    if (Share(context, target, exists) == ChangeResult::kAborted) return false;
    context.Trace("          < share " + target + " >");
  }
  uint32_t attributes = 0;
  if (Flag(data, 2)) attributes |= platform::kAttrReadOnly;
  if (Flag(data, 3)) attributes |= platform::kAttrHidden;
  if (Flag(data, 4)) attributes |= platform::kAttrSystem;
  // Attributes are set only when at least one of columns 2 to 4 is true.
  if (attributes != 0) {
    if (context.Attempt(target, [&] { return files.SetAttributes(target, attributes); }) ==
        ChangeResult::kAborted) {
      return false;
    }
    context.Trace("          < attributes " + target + " >");
  }
  return true;
}

// The files a "Copy/Move Local Files" operation takes, with their folders
// relative to the source folder.
struct LocalFile {
  std::string path;
  // "" for the source folder itself and a backslash-ended path below it, so it can be appended to
  // the destination directly.
  std::string relativeFolder;
  uint64_t size = 0;
};

std::vector<LocalFile> LocalFiles(platform::FileSystem& files, const std::string& folder,
                                  const std::string& mask, bool recursive) {
  std::vector<LocalFile> found;
  // Folders wait on an explicit stack, walked depth first, the last-listed folder first.
  std::vector<std::string> pending = {""};
  const std::string base = IncludeTrailingBackslash(folder);
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    // The mask filters files only; subfolders come from a separate "*" listing, so they are walked
    // even when their names do not match the mask.
    for (const auto& entry : files.List(base + relative, mask)) {
      if (!(entry.attributes & platform::kAttrDirectory)) {
        found.push_back({base + relative + entry.name, relative, entry.size});
      }
    }
    // A non-recursive run stops after the source folder itself.
    if (!recursive) break;
    for (const auto& entry : files.List(base + relative, "*")) {
      if (entry.attributes & platform::kAttrDirectory) {
        pending.push_back(relative + entry.name + "\\");
      }
    }
  }
  return found;
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

}  // namespace

std::vector<GroupFile> GroupFiles(const Engine& engine, const std::string& group) {
  const StringList& table = engine.payload.nativeFiles;
  std::vector<GroupFile> files;
  // The table is flat: a group name followed by "NEWHEADER", then pairs of archive path and second
  // field up to the next header; e.g. G, NEWHEADER, a.dll, bin\, H, NEWHEADER gives G one file.
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    if (table[i + 1] != "NEWHEADER" || !SameText(table[i], group, engine.Codes())) continue;
    for (size_t j = i + 2; j + 1 < table.size() && table[j + 1] != "NEWHEADER"; j += 2) {
      files.push_back({table[j], table[j + 1]});
    }
    // Only the first header whose name matches the group under SameText is used.
    break;
  }
  return files;
}

uint64_t EstimatedWeight(Engine& engine, const NativeOperation& operation) {
  const CommandInfo* row = engine.commands.Find(operation.name);
  if (!row) return 0;
  // Weighs the bytes of the files the operation would take right now; columns 0, 1 and 4 are
  // folder, mask and recursion.
  if (operation.name == "Copy/Move Local Files") {
    uint64_t bytes = 0;
    for (const LocalFile& file :
         LocalFiles(engine.FileSystem(), Field(operation.data, 0), Field(operation.data, 1),
                    IsTrue(Field(operation.data, 4)))) {
      bytes += file.size;
    }
    return bytes;
  }
  // The operations that copy a group of the package's files weigh its bytes.
  if (row->install.estimate == 0 && !operation.data.empty()) {
    uint64_t bytes = 0;
    for (const GroupFile& file : GroupFiles(engine, operation.data[0])) {
      bytes += SizeOf(engine.FileSystem(), SourceOf(engine, file.archivePath));
    }
    return bytes;
  }
  return row->install.estimate;
}

bool ExecuteInstallFiles(NativeContext& context, const NativeOperation& operation) {
  bool stopped = false;
  for (const GroupFile& file : GroupFiles(context.engine, Field(operation.data, 0))) {
    // Returns `stopped`, so a stop on failure ends the operation with true and an abort with
    // false.
    if (!InstallGroupFile(context, operation.data, file, &stopped)) return stopped;
  }
  return true;
}

// A file copied like an "Install Files" file without attributes, sharing or
// registration; the outcome of the last file.
InstallResult InstallPlainFile(NativeContext& context, const std::string& folder,
                               const GroupFile& file, FileUndo undo) {
  const std::string source = SourceOf(context.engine, file.archivePath);
  // Unlike InstallGroupFile, the target takes no subfolder from the group file's second field.
  const std::string target = IncludeTrailingBackslash(folder) + ExtractFileName(source);
  if (!context.Report(target, 0)) return InstallResult::kAborted;
  return InstallFile(context, {source, target, undo});
}

bool ExecuteInstallAssembly(NativeContext& context, const NativeOperation& operation) {
  // Column 2 sends the group into the assembly cache; otherwise the files are copied into the
  // folder in column 1.
  const bool intoCache = IsTrue(Field(operation.data, 2));
  // NATIVE_OVERWRITE_OLDER TRUE becomes the cache install's refresh flag.
  const bool refresh = IsTrue(context.engine.variables.GetVariable("NATIVE_OVERWRITE_OLDER"));
  for (const GroupFile& file : GroupFiles(context.engine, Field(operation.data, 0))) {
    if (!intoCache) {
      // Only an abort ends the loop; a skipped or failed copy moves on to the next file.
      if (InstallPlainFile(context, Field(operation.data, 1), file, FileUndo::kLog) ==
          InstallResult::kAborted) {
        return false;
      }
      continue;
    }
    const std::string source = SourceOf(context.engine, file.archivePath);
    const std::string name = ExtractFileName(source);
    // The file's whole size is reported as one step before the cache install.
    if (!context.Report("GAC: " + name, SizeOf(context.Files(), source))) return false;
    const ChangeResult installed = context.Attempt(source, [&] {
      return context.engine.Machine().AssemblyCache().Install(source, file.second, refresh);
    });
    if (installed == ChangeResult::kAborted) return false;
    if (installed == ChangeResult::kMade) {
      // Logged only after a successful install, keyed by the group file's second field, which
      // UndoRemoveAssembly passes to Uninstall.
      context.LogUndo(NativeChange::kInstallAssembly, {file.second});
      context.Trace("        < GAC: " + name + " >");
    }
  }
  return true;
}

bool ExecuteCreateFolder(NativeContext& context, const NativeOperation& operation) {
  const std::string& folder = Field(operation.data, 0);
  if (!context.Report(folder, 0)) return false;
  const ChangeResult made = MakeFolder(context, folder);
  if (made == ChangeResult::kMade) context.Trace("        < " + folder + " >");
  // The folder's undo weight is reported whatever MakeFolder answered, before its abort is passed
  // on.
  if (!context.Report("", context.PartnerOf(NativeChange::kCreateFolder).weight)) return false;
  return made != ChangeResult::kAborted;
}

bool ExecuteCopyMoveLocalFiles(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& sourceFolder = Field(data, 0);
  const std::string& mask = Field(data, 1);
  const std::string& destination = Field(data, 2);
  const bool copy = IsTrue(Field(data, 3));
  const std::string& newName = Field(data, 5);
  // Renaming applies only to a single named file: e.g. mask a.txt with new name b.txt gives
  // destination\b.txt; a wildcard in either keeps the original names.
  const bool renaming = !newName.empty() && !HasWildcard(mask) && !HasWildcard(newName);
  platform::FileSystem& files = context.Files();
  // Run at once, one step stands for the whole; in a batch the bytes count.
  if (!context.InBatch() &&
      !context.Report(sourceFolder + mask + " -> " + destination, kCopyStepWeight)) {
    return false;
  }
  // Each file goes through InstallFile with undo logged, so the overwrite and error questions
  // apply per file; in a batch it counts the copied bytes itself.
  for (const LocalFile& file : LocalFiles(files, sourceFolder, mask, IsTrue(Field(data, 4)))) {
    const std::string target = IncludeTrailingBackslash(destination) + file.relativeFolder +
                               (renaming ? ExtractFileName(newName) : ExtractFileName(file.path));
    FileInstall install{file.path, target, FileUndo::kLog};
    install.countBytes = context.InBatch();
    const InstallResult result = InstallFile(context, install);
    if (result == InstallResult::kAborted) return false;
    // A skipped or failed file keeps its source, even in a move.
    if (result != InstallResult::kCopied && result != InstallResult::kCopiedAtRestart) continue;
    // A move is a copy whose source goes; it is not undone.
    if (!copy) files.DeleteFile(file.path);
    context.Trace("        < " + file.path + " -> " + target + " >");
  }
  return true;
}

bool ExecuteDeleteFiles(NativeContext& context, const NativeOperation& operation) {
  const std::string folder = IncludeTrailingBackslash(Field(operation.data, 0));
  const std::string& mask = Field(operation.data, 1);
  // A fixed weight is reported before the folder is listed.
  if (!context.Report(folder + mask, 102400)) return false;
  platform::FileSystem& files = context.Files();
  std::vector<platform::DirectoryEntry> entries = files.List(folder, mask);
  // Walks the listing back to front, passing over folders; each file gets normal attributes first
  // so read-only files can be deleted, and no undo entry is logged for either step.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->attributes & platform::kAttrDirectory) continue;
    files.SetAttributes(folder + entry->name, platform::kAttrNormal);
    files.DeleteFile(folder + entry->name);
  }
  context.Trace("        < " + folder + mask + " >");
  return true;
}

// ---- inverses -----------------------------------------------------------

Outcome UndoDeleteFile(NativeContext& context, const StringList& data) {
  // Inverse of a copy that created a new file.
  return RemoveFile(context, Field(data, 0));
}

Outcome UndoRestoreFile(NativeContext& context, const StringList& data) {
  return RestoreFile(context, data);
}

// Removes the listed folders in order, skipping any that are gone; the first one that still holds
// entries ends the walk with success and stays, as do the rest.
Outcome UndoDeleteFolder(NativeContext& context, const StringList& data) {
  platform::FileSystem& files = context.Files();
  for (const std::string& folder : data) {
    if (!platform::DirectoryExists(files, folder)) continue;
    if (!files.List(folder, "*").empty()) break;
    if (Outcome removed = files.RemoveDirectory(folder); !removed) return removed;
  }
  return Outcome();
}

Outcome UndoUnregisterFile(NativeContext& context, const StringList& data) {
  const std::string& path = Field(data, 0);
  // Unregisters only a file that is still there; a failure is traced, and the file is removed
  // anyway.
  if (platform::FileExists(context.Files(), path)) {
    if (auto failure = RunRegistration(context, path, true)) context.Trace("          < " + *failure + " >");
  }
  return RemoveFile(context, path);
}

namespace {

// The SharedDlls count of a file less one; at zero the value goes, a
// self-registering file is unregistered, and the file is deleted.
Outcome Unshare(NativeContext& context, const std::string& path, bool selfRegistering) {
  // Runs once with no Attempt retry; the first failing registry call's Outcome is returned as is.
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  const std::string key(kSharedDllsKey);
  auto current = registry.GetValue(platform::RootKey::kLocalMachine, key, path, view);
  const uint64_t count = current ? current->Number() : 0;
  // E.g. a stored 3 becomes 2 and the file stays; a count of 1, or a missing value read as 0,
  // falls through to removal.
  if (count > 1) {
    return registry.SetValue(platform::RootKey::kLocalMachine, key, path,
                             platform::RegistryValue::Dword(static_cast<uint32_t>(count - 1)),
                             view);
  }
  // The value is deleted only when it existed, so a missing value does not make the inverse fail.
  if (current) {
    if (Outcome deleted = registry.DeleteValue(platform::RootKey::kLocalMachine, key, path, view);
        !deleted) {
      return deleted;
    }
  }
  // Unregistering happens before the file is removed, while the tool can still load it.
  if (selfRegistering && platform::FileExists(context.Files(), path)) {
    if (auto failure = RunRegistration(context, path, true)) context.Trace("          < " + *failure + " >");
  }
  return RemoveFile(context, path);
}

}  // namespace

Outcome UndoUnshareFile(NativeContext& context, const StringList& data) {
  // The plain shared-file inverse: no unregistering when the count reaches zero.
  return Unshare(context, Field(data, 0), false);
}

Outcome UndoUnshareSelfRegisteringFile(NativeContext& context, const StringList& data) {
  // Also unregisters the file when its count reaches zero.
  return Unshare(context, Field(data, 0), true);
}

Outcome UndoRemoveAssembly(NativeContext& context, const StringList& data) {
  // Uninstalls by the name logged when the assembly went into the cache.
  return context.engine.Machine().AssemblyCache().Uninstall(Field(data, 0));
}

Outcome UndoDeleteRegistry(NativeContext& context, const StringList& data) {
  return UndoRegistryWrite(context, data);
}

Outcome UndoRestoreRegistry(NativeContext& context, const StringList& data) {
  return RestoreRegistryValue(context, data);
}

}  // namespace qm
