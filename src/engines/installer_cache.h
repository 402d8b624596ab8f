// Where the engine keeps its private copy of an installed package (the
// engine cache folder) and how a run finds out whether the product is
// installed already.
#ifndef QUILLMARK_ENGINES_INSTALLER_CACHE_H
#define QUILLMARK_ENGINES_INSTALLER_CACHE_H

#include <string>

namespace qm {

class Engine;

// The registry key (under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) whose
// default value names the cache folder of an installed product code.
std::string IdentCacheKey(const std::string& productCode);
// The key of an entry in the list of installed programs (under the same
// roots), named by a product title or code.
std::string UninstallKey(const std::string& name);

// The folder in the cache folder that marks a product Windows Installer
// only advertised.
inline constexpr const char* kAdvertisedMarker = "__ad";
// Whether the cache folder holds that marker.
bool AdvertisedOnly(Engine& engine, bool allUsers);

// The folder that holds the cache folders, with a trailing backslash:
// OVERRIDECACHE when set; else the parent of the product's registered cache
// folder when that is this revision's; else the common (all users) or the
// user's application data folder.
std::string CacheRoot(Engine& engine, bool allUsers);
// CacheRoot + REVISIONCODE + "\".
std::string CacheFolder(Engine& engine, bool allUsers);

// Whether this engine installed PRODUCTCODE itself: the product's cache
// folder is registered as this revision's and the native engine's four
// logs lie at their default place in it.
bool InstalledByNativeEngine(Engine& engine);

struct MaintenanceState {
  bool installed = false;     // native logs, or Windows Installer says so
  bool needsUpgrade = false;  // installed under another package code
  bool maintenance = false;   // installed, and this very package
  std::string oldLog;         // native logs of another revision, or ""
  std::string earlierCache;   // the registered cache folder of another revision, or ""
};

// The folder of the program the uninstall registration of PRODUCTCODE
// starts (its cache folder, whatever the revision), with a trailing
// backslash; "" when there is none or the folder is gone.
std::string UninstallProgramFolder(Engine& engine);

// What the machine says about PRODUCTCODE / REVISIONCODE, with the cache
// folder of this run. Failures count as "not installed".
MaintenanceState DetectMaintenance(Engine& engine, const std::string& cacheFolder);

}  // namespace qm

#endif
