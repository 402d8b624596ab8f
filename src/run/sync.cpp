#include "run/sync.h"

#include "script/engine.h"
#include "engines/installer_cache.h"
#include "localization/localization.h"
#include "run/run_start.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr uint32_t kPumpInterval = 314;
constexpr std::string_view kInitialization = "Initialization";

void PumpMessages(Engine& engine) {
  uint32_t now = engine.Machine().Clock().TickCount();
  if (now - engine.run.stepping.lastPumpTick > kPumpInterval) {
    engine.Machine().MessageLoop().ProcessMessages(false);
    engine.run.stepping.lastPumpTick = now;
  }
}

// A changed OVERRIDECACHE moves the engine cache: the instance is looked
// up again under the new root.
void ApplyCacheOverride(Engine& engine) {
  VariableStore& v = engine.variables;
  std::string& applied = engine.run.sync.appliedCacheOverride;
  const std::string override = v.GetVariable("OVERRIDECACHE");
  if (override.empty() || override == applied) return;
  applied = override;
  const std::string root = IncludeTrailingBackslash(override);
  if (platform::ForceDirectories(engine.FileSystem(), root)) {
    v.AssignVariable("OVERRIDECACHE", root, kInjectOverrideTag);
    applied = root;
    InstanceBootstrap(engine);
  } else {
    v.AssignVariable("OVERRIDECACHE", "", "Failed Cache Override");
    // A value the command line fixes stays; it is not tried again.
    applied = v.GetVariable("OVERRIDECACHE");
  }
}

// The values the synchronisation reads, fetched under one lock.
enum SyncValue {
  kLogged,
  kSilent,
  kTitle,
  kLogo,
  kOverrideCache,
  kLanguage,
  kDate,
  kTime,
  kAllUsers,
  kUninstallLink,
  kEngineCache,
  kProductCode,
  kRevisionCode,
  kSyncValues
};
constexpr std::string_view kSyncNames[kSyncValues] = {
    "LOGGED", "SILENT",   "TITLE",         "ZELKLOGO",    "OVERRIDECACHE", "LANGUAGE",    "DATE",
    "TIME",   "ALLUSERS", "UNINSTALLLINK", "ENGINECACHE", "PRODUCTCODE",   "REVISIONCODE"};

// Writes a variable the synchronisation owns, unless it holds the value
// already (writing the same value would change nothing).
void Refresh(Engine& engine, std::string_view name, const std::string& current,
             const std::string& value) {
  if (current != value || (current.empty() && !engine.variables.Exists(name))) {
    engine.variables.DefineVariable(name, value, kInitialization);
  }
}

// DATE and TIME: the clock is read again once the tick count moves on, and
// the texts are formatted again only when the second changes.
void RefreshDateAndTime(Engine& engine, SyncState& sync, const std::string& date,
                        const std::string& time) {
  platform::Clock& clock = engine.Machine().Clock();
  const uint32_t tick = clock.TickCount();
  if (!sync.clockValid || tick != sync.clockTick) {
    sync.clockTick = tick;
    platform::LocalTime now = clock.Now();
    int64_t stamp = ((int64_t{now.year} * 13 + now.month) * 32 + now.day) * 86400 +
                    now.hour * 3600 + now.minute * 60 + now.second;
    if (!sync.clockValid || stamp != sync.clockStamp) {
      sync.clockStamp = stamp;
      sync.date = clock.FormatShortDate(now);
      sync.time = clock.FormatLongTime(now);
    }
    sync.clockValid = true;
  }
  Refresh(engine, "DATE", date, sync.date);
  Refresh(engine, "TIME", time, sync.time);
}

// LANGUAGE selects the translation of the script's texts; a language seen
// for the first time loads its tables, and one without tables is a runtime
// error of the line about to run.
void SyncLanguage(Engine& engine, const std::string& language) {
  FollowLanguage(engine, language);
  Refresh(engine, "LANGUAGE", language, engine.language.current);
}

// Build mode 3 takes both from the product's uninstall registration.
std::string UninstallLinkFromRegistration(Engine& engine, bool allUsers, const std::string& title) {
  auto value = engine.Machine().Registry().GetValue(
      allUsers ? platform::RootKey::kLocalMachine : platform::RootKey::kCurrentUser,
      UninstallKey(title), "UninstallString",
      platform::RegistryView::kDefault);
  std::string link;
  if (value && value->IsString()) {
    link = value->data;
    if (size_t quote = link.find('"'); quote != std::string::npos) link.erase(quote, 1);
    if (size_t quote = link.find('"'); quote != std::string::npos) link.erase(quote);
  }
  return link;
}

const std::string kNoTitle;

// UNINSTALLLINK and ENGINECACHE follow the cache folder of the current
// ALLUSERS. Finding it reads the registry and the shell's folders, so it is
// found again only when what it depends on changes.
void RefreshCacheLinks(Engine& engine, SyncState& sync, const std::vector<std::string>& v) {
  const bool buildMode3 = engine.payload.buildMode == 3;
  bool allUsers = IsTrue(v[kAllUsers]);
  if (buildMode3) allUsers = allUsers || !engine.Machine().SystemInfo().Version().IsNT();
  const std::string& title = buildMode3 ? v[kTitle] : kNoTitle;
  if (!sync.cacheKnown || allUsers != sync.cacheAllUsers ||
      v[kOverrideCache] != sync.cacheOverride || v[kProductCode] != sync.cacheProduct ||
      v[kRevisionCode] != sync.cacheRevision || title != sync.cacheTitle) {
    sync.cacheKnown = true;
    sync.cacheAllUsers = allUsers;
    sync.cacheOverride = v[kOverrideCache];
    sync.cacheProduct = v[kProductCode];
    sync.cacheRevision = v[kRevisionCode];
    sync.cacheTitle = title;
    if (buildMode3) {
      sync.uninstallLink = UninstallLinkFromRegistration(engine, allUsers, v[kTitle]);
      sync.engineCache =
          sync.uninstallLink.empty() ? std::string() : ExtractFilePath(sync.uninstallLink);
    } else {
      sync.engineCache = CacheFolder(engine, allUsers);
      sync.uninstallLink = sync.engineCache + ExtractFileName(engine.startup.ExePath);
    }
  }
  Refresh(engine, "UNINSTALLLINK", v[kUninstallLink], sync.uninstallLink);
  Refresh(engine, "ENGINECACHE", v[kEngineCache], sync.engineCache);
}

}  // namespace

void SynchroniseBeforeLine(Engine& engine) {
  PumpMessages(engine);
  SyncState& sync = engine.run.sync;
  std::vector<std::string>& v = sync.values;
  v.resize(kSyncValues);
  engine.variables.Table().GetValues(kSyncNames, v, &sync.lookup);
  if (engine.startup.TraceLogPath != v[kLogged]) engine.startup.TraceLogPath = v[kLogged];
  engine.startup.SilentMode = IsTrue(v[kSilent]);
  if (sync.title != v[kTitle]) sync.title = v[kTitle];
  sync.logoOff = SameText(v[kLogo], "TRUE", engine.Codes());
  if (!v[kOverrideCache].empty() && v[kOverrideCache] != sync.appliedCacheOverride) {
    ApplyCacheOverride(engine);
    engine.variables.Table().GetValues(kSyncNames, v, &sync.lookup);
  }
  RefreshDateAndTime(engine, sync, v[kDate], v[kTime]);
  SyncLanguage(engine, v[kLanguage]);
  RefreshCacheLinks(engine, sync, v);
}

void ForgetCacheLinks(Engine& engine) { engine.run.sync.cacheKnown = false; }

}  // namespace qm
