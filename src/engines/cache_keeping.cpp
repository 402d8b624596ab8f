#include "engines/cache_keeping.h"

#include "commands/component_table.h"
#include "commands/selections_file.h"
#include "engines/install_run_state.h"
#include "engines/installer_cache.h"
#include "engines/native_spooler.h"
#include "engines/undo_log.h"
#include "integration/identification_tags.h"
#include "localization/localization.h"
#include "platform/delete_folder_tree.h"
#include "platform/move_folder_tree.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryValue;
using platform::RegistryView;
using platform::RootKey;

bool AllUsers(Engine& engine) { return IsTrue(engine.variables.GetVariable("ALLUSERS")); }

bool CompressedCache(Engine& engine) {
  return IsTrue(engine.variables.GetVariable("ZELK_COMPRESS_INSTALLER_CACHE"));
}

// The cache's folders are made compressed when the package asks for it;
// a drive that cannot compress leaves them as they are.
void MakeCacheFolder(Engine& engine, const std::string& folder) {
  platform::ForceDirectories(engine.FileSystem(), folder);
  if (CompressedCache(engine)) {
    engine.FileSystem().SetCompression(ExcludeTrailingBackslash(folder), true);
  }
}

// Windows 9x keeps every registration under HKEY_LOCAL_MACHINE.
RootKey RegistrationRoot(Engine& engine) {
  const bool nt = engine.Machine().SystemInfo().Version().IsNT();
  return !nt || AllUsers(engine) ? RootKey::kLocalMachine : RootKey::kCurrentUser;
}

std::string Lines(const StringList& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + "\r\n";
  return text;
}

// A part of the version text read as the version comparisons read it; a
// text that is no version gives 0.
uint32_t VersionPart(const std::string& version, size_t index) {
  return static_cast<uint32_t>(ParseVersion(version).value_or(VersionParts{})[index]);
}

// The package's files beside the engine, copied over whatever the cache
// holds (its attributes cleared first); a file the package lacks is skipped.
void CopyPackageFiles(Engine& engine, const std::string& folder) {
  platform::FileSystem& files = engine.FileSystem();
  const StartupState& s = engine.startup;
  for (const std::string& name :
       {ExtractFileName(s.ExePath), s.ExeBaseName + ".res", s.ExeBaseName + ".msi",
        std::string("tul.lib"), std::string("setup.bmp")}) {
    const std::string source = s.ExeFolder + name;
    if (!platform::FileExists(files, source)) continue;
    const std::string target = folder + name;
    if (platform::FileExists(files, target)) files.SetAttributes(target, platform::kAttrNormal);
    files.CopyFile(source, target, false);
  }
}

void WriteRunFiles(Engine& engine, const std::string& folder) {
  platform::FileSystem& files = engine.FileSystem();
  const std::string base = folder + engine.startup.ExeBaseName;
  VariableStore& v = engine.variables;
  try {
    WriteSelectionsFile(engine, base + ".dat", files.ShortPath(engine.startup.PackageDataFolder));
  } catch (const std::exception&) {
    // The cache's files are written as well as they can be; the run goes on.
  }
  platform::WriteWholeFile(files, base + ".par", Lines(engine.installRun.runProperties));
  platform::WriteWholeFile(files, base + ".lnk", Lines(engine.installRun.shortcuts));
  if (engine.language.current.empty()) {
    files.DeleteFile(base + ".lan");
  } else {
    platform::WriteWholeFile(files, base + ".lan", engine.language.current + "\r\n");
  }
  platform::WriteWholeFile(
      files, folder + "instance.dat",
      Lines({v.GetVariable("PRODUCTCODE"), v.GetVariable("REVISIONCODE"), v.GetVariable("TITLE")}));
}

void SetString(Engine& engine, RootKey root, const std::string& key, const std::string& name,
               const std::string& value) {
  engine.Machine().Registry().SetValue(root, key, name, RegistryValue::String(value),
                                       RegistryView::kDefault);
}

void SetNumber(Engine& engine, RootKey root, const std::string& key, const std::string& name,
               uint32_t value) {
  engine.Machine().Registry().SetValue(root, key, name, RegistryValue::Dword(value),
                                       RegistryView::kDefault);
}

std::string ProductUninstallKey(Engine& engine) {
  return UninstallKey(engine.variables.GetVariable("PRODUCTCODE"));
}

void Register(Engine& engine, const std::string& folder) {
  platform::Registry& registry = engine.Machine().Registry();
  VariableStore& v = engine.variables;
  const RootKey root = RegistrationRoot(engine);
  const std::string program = folder + ExtractFileName(engine.startup.ExePath);
  const std::string version = engine.payload.productVersion;
  WriteIdentificationTags(engine);
  if (engine.Machine().SystemInfo().Version().AtLeast(5, 0)) {
    const std::string key = ProductUninstallKey(engine);
    registry.CreateKey(root, key, RegistryView::kDefault);
    SetString(engine, root, key, "UninstallString", folder + engine.startup.ExeBaseName + ".exe");
  }
  const std::string entry = UninstallKey(v.GetVariable("TITLE"));
  registry.CreateKey(root, entry, RegistryView::kDefault);
  SetString(engine, root, entry, "DisplayIcon", program);
  SetString(engine, root, entry, "DisplayName", v.GetVariable("TITLE"));
  SetString(engine, root, entry, "UninstallString", "\"" + program + "\" REMOVE=TRUE MODIFY=FALSE");
  SetString(engine, root, entry, "ModifyPath", program);
  const SetupPayload& p = engine.payload;
  SetString(engine, root, entry, "Publisher", p.publisher);
  SetString(engine, root, entry, "Contact", p.contact);
  SetString(engine, root, entry, "HelpLink", p.supportLink);
  SetString(engine, root, entry, "URLUpdateInfo", p.updateLink);
  SetString(engine, root, entry, "Comments", p.comments);
  SetString(engine, root, entry, "DisplayVersion", version);
  SetNumber(engine, root, entry, "VersionMajor", VersionPart(version, 0));
  SetNumber(engine, root, entry, "VersionMinor", VersionPart(version, 1));
  SetString(engine, root, entry, "InstallLocation", ExpandPath(engine, v.GetVariable("TARGETDIR")));

  const std::string ident = IdentCacheKey(v.GetVariable("PRODUCTCODE"));
  registry.CreateKey(root, ident, RegistryView::kDefault);
  SetNumber(engine, root, ident, "VersionMajor", VersionPart(version, 0));
  SetNumber(engine, root, ident, "VersionMinor", VersionPart(version, 1));
  SetString(engine, root, ident, "",
            CacheRoot(engine, AllUsers(engine)) + v.GetVariable("REVISIONCODE") + "\\");
}

// Deletes the key, then each parent up to (not including) `stop` while it
// is empty, so that a removed product leaves no empty keys of its own.
void DeleteKeyAndEmptyParents(platform::Registry& registry, RootKey root, std::string key,
                              const std::string& stop) {
  if (!registry.KeyExists(root, key, RegistryView::kDefault)) return;
  registry.DeleteKey(root, key, RegistryView::kDefault, true);
  for (key = ExcludeTrailingBackslash(ParentFolder(key)); !key.empty() && key != stop;
       key = ExcludeTrailingBackslash(ParentFolder(key))) {
    if (!registry.SubKeys(root, key, RegistryView::kDefault).empty() ||
        !registry.ValueNames(root, key, RegistryView::kDefault).empty()) {
      return;
    }
    registry.DeleteKey(root, key, RegistryView::kDefault, false);
  }
}

// The uninstall entry under the product code goes too (mended: it was
// left behind, an entry in the list of installed programs that starts a
// cache that is gone) unless Windows Installer keeps the product.
void Unregister(Engine& engine) {
  platform::Registry& registry = engine.Machine().Registry();
  VariableStore& v = engine.variables;
  const std::string product = v.GetVariable("PRODUCTCODE");
  const bool msiProduct =
      engine.Machine().WindowsInstaller().ProductState(product) == platform::kProductInstalled;
  RemoveIdentificationTags(engine);
  for (RootKey root : {RootKey::kLocalMachine, RootKey::kCurrentUser}) {
    registry.DeleteKey(root, UninstallKey(v.GetVariable("TITLE")), RegistryView::kDefault, true);
    if (!msiProduct) {
      registry.DeleteKey(root, ProductUninstallKey(engine), RegistryView::kDefault, true);
    }
    DeleteKeyAndEmptyParents(registry, root, IdentCacheKey(product), "SOFTWARE");
  }
}

// A folder that keeps files in use goes to "~N" beside it, and it and the
// files left in it go at the next start of Windows. (Every file left is
// named, not only the engine and the archive library a running copy of the
// engine holds: another file in use kept the folder, and the product's
// leftovers, on the machine for good.)
void DeleteOrMoveAside(Engine& engine, const std::string& folder) {
  platform::FileSystem& files = engine.FileSystem();
  const std::string path = ExcludeTrailingBackslash(folder);
  platform::DeleteFolderTree(files, path, true);
  files.RemoveDirectory(path);
  if (!platform::DirectoryExists(files, path)) return;
  const std::string parent = ParentFolder(path);
  std::string aside;
  for (int n = 0;; ++n) {
    aside = parent + "~" + std::to_string(n);
    if (!platform::DirectoryExists(files, aside) && !platform::FileExists(files, aside)) break;
  }
  if (!files.MoveFile(path, aside)) return;
  for (const platform::DirectoryEntry& left : files.List(aside)) {
    if (!(left.attributes & platform::kAttrDirectory)) {
      files.MoveAtRestart(aside + "\\" + left.name, "");
    }
  }
  files.MoveAtRestart(aside, "");
}

// The undo logs a removal of the cache must not take along: those of
// Windows Installer mode (the native engine did not replay them) and those
// at a location of their own. Path and bytes of each file.
std::vector<std::pair<std::string, std::string>> LogsToKeep(Engine& engine, bool native) {
  std::vector<std::pair<std::string, std::string>> kept;
  if (native && !LogsAtOwnLocation(engine)) return kept;
  platform::FileSystem& files = engine.FileSystem();
  const std::string prefix = UndoLogPrefix(engine);
  if (!UndoLogsExist(files, prefix)) return kept;
  for (const char* suffix : kNativeLogSuffixes) {
    if (auto bytes = platform::ReadWholeFile(files, prefix + suffix)) {
      kept.emplace_back(prefix + suffix, std::move(*bytes));
    }
  }
  return kept;
}

void WriteBack(Engine& engine, const std::vector<std::pair<std::string, std::string>>& logs) {
  platform::FileSystem& files = engine.FileSystem();
  for (const auto& [path, bytes] : logs) {
    platform::ForceDirectories(files, ExtractFilePath(path));
    platform::WriteWholeFile(files, path, bytes);
  }
}

}  // namespace

void KeepInstallerCache(Engine& engine) {
  const std::string folder = CacheFolder(engine, AllUsers(engine));
  platform::FileSystem& files = engine.FileSystem();
  MakeCacheFolder(engine, folder);
  if (engine.payload.buildMode == 2) {
    platform::WriteWholeFile(files, folder + engine.variables.GetVariable("PRODUCTCODE"), "");
  }
  CopyPackageFiles(engine, folder);
  WriteRunFiles(engine, folder);
  Register(engine, folder);
  engine.installRun.cacheRemoved = false;
}

void DropInstallerCache(Engine& engine) {
  VariableStore& v = engine.variables;
  const bool native = IsTrue(v.GetVariable("NATIVE_ENGINE"));
  if (!IsTrue(v.GetVariable("SAVEDATA")) && !(native && IsTrue(v.GetVariable("MODIFY")))) {
    const std::string folder = CacheFolder(engine, AllUsers(engine));
    const auto logs = LogsToKeep(engine, native);
    if (engine.payload.buildMode == 2) {
      engine.FileSystem().DeleteFile(folder + v.GetVariable("PRODUCTCODE"));
    }
    DeleteOrMoveAside(engine, folder);
    engine.installRun.cacheRemoved = true;
    WriteBack(engine, logs);
  }
  Unregister(engine);
}

void UseCacheAsDataFolder(Engine& engine) {
  StartupState& s = engine.startup;
  const std::string folder = CacheFolder(engine, AllUsers(engine));
  if (!SameText(folder, s.PackageDataFolder, engine.Codes())) {
    platform::FileSystem& files = engine.FileSystem();
    for (const platform::DirectoryEntry& entry : files.List(s.PackageDataFolder)) {
      if (entry.attributes & platform::kAttrDirectory) {
        platform::MoveFolderTree(files, s.PackageDataFolder + entry.name, folder + entry.name);
      }
    }
  }
  s.PackageDataFolder = folder;
}

void MarkAdvertisement(Engine& engine, bool advertiseOnly) {
  const std::string marker = CacheFolder(engine, AllUsers(engine)) + kAdvertisedMarker;
  if (advertiseOnly) {
    MakeCacheFolder(engine, marker);
  } else {
    engine.FileSystem().RemoveDirectory(marker);
  }
}

void FinishInstallerCache(Engine& engine) {
  if (engine.variables.GetVariable("REVISIONCODE").empty()) return;
  const std::string folder = CacheFolder(engine, AllUsers(engine));
  platform::FileSystem& files = engine.FileSystem();
  // A web build that is not to keep its sources drops the media it
  // fetched into the cache, except the offline ones.
  if (engine.payload.buildMode == 2 && engine.program.SettingIs("#CACHESOURCES#", "FALSE")) {
    for (const platform::DirectoryEntry& entry : files.List(folder)) {
      if (!(entry.attributes & platform::kAttrDirectory) ||
          SameText(entry.name, "OFFLINE", engine.Codes())) {
        continue;
      }
      platform::DeleteFolderTree(files, folder + entry.name, true);
      files.RemoveDirectory(folder + entry.name);
    }
  }
  if (engine.installRun.cacheRemoved || !platform::DirectoryExists(files, folder)) return;
  const std::string path = ExcludeTrailingBackslash(folder);
  if (auto attributes = files.GetAttributes(path)) {
    files.SetAttributes(path, *attributes | platform::kAttrHidden);
  }
  files.SetCompression(path, CompressedCache(engine));
  if (!engine.components.names.empty()) {
    try {
      WriteSelectionsFile(engine, folder + engine.startup.ExeBaseName + ".dat",
                          files.ShortPath(engine.startup.PackageDataFolder));
    } catch (const std::exception&) {
    }
  }
}

}  // namespace qm
