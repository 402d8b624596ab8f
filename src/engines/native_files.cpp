#include "engines/native_files.h"

#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::Outcome;

// The first N (from `from` on) for which "<stem><N><tail>" names nothing.
uint32_t FirstFreeNumber(platform::FileSystem& files, const std::string& stem,
                         const std::string& tail = "", uint32_t from = 0) {
  for (uint32_t n = from;; ++n) {
    if (!files.Stat(stem + std::to_string(n) + tail)) return n;
  }
}

std::string FirstFreeName(platform::FileSystem& files, const std::string& stem) {
  return stem + std::to_string(FirstFreeNumber(files, stem));
}

// Schedules `from` to replace `to` at the next start of Windows: the
// system's delayed moves on Windows NT, wininit.ini's "Rename" section (the
// target as key, the short path of the source as value) on Windows 9x.
Outcome ReplaceAtRestart(NativeContext& context, const std::string& from, const std::string& to) {
  platform::Platform& machine = context.engine.Machine();
  if (machine.SystemInfo().Version().IsNT()) return context.Files().MoveAtRestart(from, to);
  const std::string wininit = IncludeTrailingBackslash(machine.ShellFolders().WindowsFolder()) +
                              "wininit.ini";
  return machine.IniFiles().WriteString(wininit, "Rename", to.empty() ? "NUL" : to,
                                        context.Files().ShortPath(from));
}

// The file in use is left as it is; a placeholder beside the undo logs takes
// the new content and replaces it at the next start of Windows.
std::optional<std::string> InstallAtRestart(NativeContext& context, const std::string& source,
                                            const std::string& target) {
  platform::FileSystem& files = context.Files();
  const std::string folder = EngineDataFolder(context);
  if (!platform::ForceDirectories(files, folder)) return std::nullopt;
  const std::string placeholder = FirstFreeName(files, folder + "move.");
  if (!platform::WriteWholeFile(files, placeholder, "")) return std::nullopt;
  if (!ReplaceAtRestart(context, placeholder, target)) {
    files.DeleteFile(placeholder);
    return std::nullopt;
  }
  files.DeleteFile(placeholder);
  if (!files.CopyFile(source, placeholder, false)) return std::nullopt;
  context.state.restartNeeded = true;
  return placeholder;
}

// A copy of an existing file beside the undo logs, which a "Restore File"
// entry puts back.
std::optional<std::string> KeepCopy(NativeContext& context, const std::string& path) {
  platform::FileSystem& files = context.Files();
  const std::string folder = IncludeTrailingBackslash(context.state.logPrefix + ".kept");
  if (!platform::ForceDirectories(files, folder)) return std::nullopt;
  const std::string tail = "." + ExtractFileName(path);
  const uint32_t number = FirstFreeNumber(files, folder, tail, context.state.nextBackup);
  const std::string kept = folder + std::to_string(number) + tail;
  if (!files.CopyFile(path, kept, true)) return std::nullopt;
  context.state.nextBackup = number + 1;
  return kept;
}

bool SameSize(platform::FileSystem& files, const std::string& a, const std::string& b) {
  auto first = files.Stat(a);
  auto second = files.Stat(b);
  return first && second && first->size == second->size;
}

}  // namespace

std::string EngineDataFolder(const NativeContext& context) {
  return ExtractFilePath(context.state.logPrefix);
}

StringList MissingFolders(platform::FileSystem& files, const std::string& folder) {
  StringList missing;
  std::string current = ExcludeTrailingBackslash(folder);
  const std::string root = ExcludeTrailingBackslash(ExtractRoot(folder));
  while (!current.empty() && current != root &&
         !platform::DirectoryExists(files, current)) {
    missing.push_back(current);
    const std::string parent = ParentFolder(current);
    if (parent.empty()) break;
    current = ExcludeTrailingBackslash(parent);
  }
  return missing;
}

ChangeResult MakeFolder(NativeContext& context, const std::string& folder) {
  platform::FileSystem& files = context.Files();
  const StringList missing = MissingFolders(files, folder);
  if (missing.empty()) return ChangeResult::kMade;
  context.LogUndo(NativeChange::kCreateFolder, missing,
                  context.PartnerOf(NativeChange::kCreateFolder).weight * missing.size());
  return context.Attempt(folder, [&]() -> Outcome {
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
      if (platform::DirectoryExists(files, *level)) continue;
      if (Outcome made = files.CreateDirectory(*level); !made) {
        // Made meanwhile by someone else: as good as made.
        if (platform::DirectoryExists(files, *level)) continue;
        return made;
      }
    }
    return Outcome();
  });
}

InstallResult InstallFile(NativeContext& context, const FileInstall& install) {
  platform::FileSystem& files = context.Files();
  const std::string& target = install.target;
  // A target that is not there needs no overwrite rules, and its folder is
  // the only thing to look for; one that is there is looked at again after
  // the rules, which may have asked the user for a while.
  const bool existed =
      install.targetExists ? *install.targetExists : platform::FileExists(files, target);
  if (install.askOverwrite && existed) {
    switch (context.ShouldCopy(install.source, target)) {
      case OverwriteAnswer::kSkip:
        return InstallResult::kSkipped;
      case OverwriteAnswer::kAbort:
        return InstallResult::kAborted;
      case OverwriteAnswer::kCopy:
        break;
    }
  }
  const std::string folder = ExtractFilePath(target);
  if (!existed && !folder.empty() && !platform::DirectoryExists(files, folder)) {
    switch (MakeFolder(context, folder)) {
      case ChangeResult::kAborted:
        return InstallResult::kAborted;
      case ChangeResult::kIgnored:
        return InstallResult::kFailed;
      case ChangeResult::kMade:
        break;
    }
  }

  // The undo entry goes first: a replaced file's content is kept so that
  // the undo puts it back instead of deleting a file the machine had.
  const bool logged = install.undo == FileUndo::kLog && context.Logging();
  bool replacing = false;
  if (logged) {
    if (existed && platform::FileExists(files, target)) {
      std::optional<std::string> kept;
      ChangeResult keeping = context.Attempt(target, [&]() -> Outcome {
        kept = KeepCopy(context, target);
        return kept ? Outcome() : Outcome(platform::kErrorDiskFull);
      });
      if (keeping == ChangeResult::kAborted) return InstallResult::kAborted;
      if (keeping == ChangeResult::kIgnored) return InstallResult::kFailed;
      context.LogUndo(NativeChange::kReplaceFile, {target, *kept});
      replacing = true;
    } else {
      context.LogUndo(NativeChange::kCreateFile, {target});
    }
  }

  for (;;) {
    context.SaveProgress();
    uint64_t reported = 0;
    const Outcome copied = files.CopyFileReporting(
        install.source, target, [&](uint64_t done, uint64_t) {
          if (!install.countBytes) return !context.TerminateRequested();
          const uint64_t step = done - reported;
          reported = done;
          return context.AddBytes(step);
        });
    if (copied) break;
    if (copied.Error() == platform::kErrorSharingViolation) {
      context.RestoreProgress();
      if (auto placeholder = InstallAtRestart(context, install.source, target)) {
        if (replacing) {
          StringList data = {target, context.state.undo.Pending().back().data[1], *placeholder};
          context.WithdrawUndo();
          context.LogUndo(NativeChange::kReplaceFile, std::move(data));
        }
        context.Trace("        < " + target + " (at restart) >");
        return InstallResult::kCopiedAtRestart;
      }
    }
    // A copy that reports a failure although the whole file arrived (a
    // time or attribute it could not set) counts as made.
    if (platform::FileExists(files, target) && SameSize(files, install.source, target)) break;
    context.RestoreProgress();
    if (context.TerminateRequested()) return InstallResult::kAborted;
    const FailureAnswer answer = context.AskAboutFailure(
        context.engine.Machine().SystemInfo().ErrorText(copied.Error()) + "\r\r" + target);
    if (answer == FailureAnswer::kAbort) return InstallResult::kAborted;
    if (answer == FailureAnswer::kIgnore) {
      // A new file that did not arrive needs no undo; a replaced one keeps
      // its entry, as the copy may have damaged it.
      if (logged && !replacing) context.WithdrawUndo();
      return InstallResult::kFailed;
    }
    if (context.TerminateRequested()) return InstallResult::kAborted;
  }
  context.Trace("        < " + target + " >");
  return InstallResult::kCopied;
}

Outcome RemoveFile(NativeContext& context, const std::string& path) {
  platform::FileSystem& files = context.Files();
  if (!files.Stat(path)) return Outcome();
  files.SetAttributes(path, platform::kAttrNormal);
  Outcome deleted = files.DeleteFile(path);
  if (deleted || deleted.Error() != platform::kErrorSharingViolation) {
    if (!deleted && !files.Stat(path)) return Outcome();
    return deleted;
  }
  // In use: out of the way under a name of its own, gone at the restart.
  const std::string aside = FirstFreeName(files, path + ".");
  if (Outcome moved = files.MoveFile(path, aside); !moved) return moved;
  context.state.restartNeeded = true;
  return ReplaceAtRestart(context, aside, "");
}

Outcome RestoreFile(NativeContext& context, const StringList& data) {
  platform::FileSystem& files = context.Files();
  if (data.size() < 2) return Outcome(platform::kErrorInvalidData);
  const std::string& target = data[0];
  const std::string& kept = data[1];
  // A replacement still waiting for the restart: without its placeholder
  // the delayed move finds nothing, and the target was never touched.
  if (data.size() > 2 && !data[2].empty() && files.Stat(data[2])) {
    if (Outcome removed = files.DeleteFile(data[2]); !removed) return removed;
    files.DeleteFile(kept);
    return Outcome();
  }
  if (!files.Stat(kept)) return Outcome(platform::kErrorFileNotFound);
  files.SetAttributes(target, platform::kAttrNormal);
  Outcome restored = files.CopyFile(kept, target, false);
  if (!restored && restored.Error() == platform::kErrorSharingViolation) {
    if (InstallAtRestart(context, kept, target)) restored = Outcome();
  }
  if (restored) files.DeleteFile(kept);
  return restored;
}

}  // namespace qm
