/*
 * Locates the engine's cache folder for a product and reads the machine's installation state.
 * Registry reads go through the engine's Machine, first under HKEY_LOCAL_MACHINE, then
 * HKEY_CURRENT_USER, and a registered folder counts only while it exists. CacheRoot prefers
 * OVERRIDECACHE, then the registered folder's parent when its last name matches REVISIONCODE, then
 * an application data folder; CacheFolder and AdvertisedOnly build on it. InstalledByNativeEngine
 * and DetectMaintenance combine that registration with the native undo logs and Windows
 * Installer's product state.
 */
#include "engines/installer_cache.h"

#include "engines/undo_log.h"
#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryView;
using platform::RootKey;

// The registered cache folder of the product, under HKEY_LOCAL_MACHINE and,
// when that has none that exists, under HKEY_CURRENT_USER.
std::string RegisteredCacheFolder(Engine& engine) {
  const std::string key = IdentCacheKey(engine.variables.GetVariable("PRODUCTCODE"));
  for (RootKey root : {RootKey::kLocalMachine, RootKey::kCurrentUser}) {
    auto value = engine.Machine().Registry().GetValue(root, key, "", RegistryView::kDefault);
    // A missing, non-string or empty default value, or a folder that no longer exists, moves on to
    // the next root; "" when neither root gives one.
    if (!value || !value->IsString() || value->data.empty()) continue;
    if (platform::DirectoryExists(engine.FileSystem(), value->data)) return value->data;
  }
  return std::string();
}

std::string ShellFolder(Engine& engine, int csidl) {
  std::string folder = engine.Machine().ShellFolders().FolderPath(csidl);
  // An empty path stays empty so callers can test for a missing shell folder.
  return folder.empty() ? folder : IncludeTrailingBackslash(folder);
}

std::string ApplicationDataRoot(Engine& engine, bool allUsers) {
  // Outside the NT line both choices use the common program files folder; allUsers is not
  // consulted.
  if (!engine.Machine().SystemInfo().Version().IsNT()) {
    return ShellFolder(engine, platform::kCsidlProgramFilesCommon);
  }
  std::string folder =
      ShellFolder(engine, allUsers ? platform::kCsidlCommonAppData : platform::kCsidlLocalAppData);
  // Fallback chain: common or local application data, then roaming application data, then
  // "Application Data" in the desktop folder's parent; "" if every step fails.
  if (folder.empty()) folder = ShellFolder(engine, platform::kCsidlAppData);
  if (folder.empty()) {
    std::string desktop = ShellFolder(engine, platform::kCsidlDesktopDirectory);
    if (!desktop.empty()) folder = ParentFolder(desktop) + "Application Data\\";
  }
  return folder;
}

}  // namespace

std::string IdentCacheKey(const std::string& productCode) {
  return "SOFTWARE\\Harrowgate\\Quillmark\\Ident.Cache\\" + productCode;
}

std::string UninstallKey(const std::string& name) {
  return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
}

std::string CacheRoot(Engine& engine, bool allUsers) {
  std::string override = engine.variables.GetVariable("OVERRIDECACHE");
  if (!override.empty()) return override;
  std::string registered = RegisteredCacheFolder(engine);
  if (!registered.empty() &&
      SameText(ExtractFileName(ExcludeTrailingBackslash(registered)),
               engine.variables.GetVariable("REVISIONCODE"), engine.Codes())) {
    return ParentFolder(registered);
  }
  return ApplicationDataRoot(engine, allUsers);
}

std::string CacheFolder(Engine& engine, bool allUsers) {
  // allUsers matters only through CacheRoot's last fallback; an override or a matching
  // registration wins either way.
  return CacheRoot(engine, allUsers) + engine.variables.GetVariable("REVISIONCODE") + "\\";
}

bool AdvertisedOnly(Engine& engine, bool allUsers) {
  return platform::DirectoryExists(engine.FileSystem(),
                                   CacheFolder(engine, allUsers) + kAdvertisedMarker);
}

bool InstalledByNativeEngine(Engine& engine) {
  std::string registered = RegisteredCacheFolder(engine);
  std::string revision = engine.variables.GetVariable("REVISIONCODE");
  if (registered.empty() ||
      !SameText(ExtractFileName(ExcludeTrailingBackslash(registered)), revision, engine.Codes())) {
    return false;
  }
  bool allUsers = IsTrue(engine.variables.GetVariable("ALLUSERS"));
  std::string product = engine.variables.GetVariable("PRODUCTCODE");
  // The logs are looked for with CacheFolder + PRODUCTCODE as their base name.
  return UndoLogsExist(engine.FileSystem(), CacheFolder(engine, allUsers) + product);
}

std::string UninstallProgramFolder(Engine& engine) {
  const std::string key = UninstallKey(engine.variables.GetVariable("PRODUCTCODE"));
  for (RootKey root : {RootKey::kLocalMachine, RootKey::kCurrentUser}) {
    auto value =
        engine.Machine().Registry().GetValue(root, key, "UninstallString", RegistryView::kDefault);
    if (!value || !value->IsString()) continue;
    std::string program = Trim(value->data);
    // A quoted program may have arguments after it.
    if (!program.empty() && program.front() == '"') {
      // "\"C:\\Cache\\R2\\setup.exe\" /x" gives C:\Cache\R2\setup.exe; without a closing quote,
      // find gives npos and the length npos - 1 keeps everything after the opening quote.
      program = program.substr(1, program.find('"', 1) - 1);
    }
    const std::string folder = ExtractFilePath(program);
    if (!folder.empty() && platform::DirectoryExists(engine.FileSystem(), folder)) {
      return IncludeTrailingBackslash(folder);
    }
  }
  return std::string();
}

MaintenanceState DetectMaintenance(Engine& engine, const std::string& cacheFolder) {
  MaintenanceState state;
  const std::string product = engine.variables.GetVariable("PRODUCTCODE");
  const std::string revision = engine.variables.GetVariable("REVISIONCODE");
  platform::WindowsInstaller& installer = engine.Machine().WindowsInstaller();
  // Only kProductInstalled counts; any other state leaves the answer to the native logs.
  const bool msiInstalled = installer.ProductState(product) == platform::kProductInstalled;
  state.installed = msiInstalled || UndoLogsExist(engine.FileSystem(), cacheFolder + product);
  if (state.installed && msiInstalled) {
    auto packageCode = installer.ProductInfo(product, "PackageCode");
    // A natively installed product, or one whose PackageCode can't be read, never needs an upgrade
    // here, so maintenance then simply follows installed.
    state.needsUpgrade = packageCode && !SameText(*packageCode, revision, engine.Codes());
  }
  state.maintenance = !state.needsUpgrade && state.installed;
  // The registration of another revision's cache folder that still holds
  // the native logs of this product.
  std::string registered = RegisteredCacheFolder(engine);
  // earlierCache is set for any registered folder of another revision, with or without logs;
  // oldLog only when the logs are there.
  if (!registered.empty() &&
      !SameText(ExtractFileName(ExcludeTrailingBackslash(registered)), revision, engine.Codes())) {
    state.earlierCache = IncludeTrailingBackslash(registered);
    std::string base = state.earlierCache + product;
    if (UndoLogsExist(engine.FileSystem(), base)) state.oldLog = base;
  }
  return state;
}

}  // namespace qm
