/*
 * Brings engine state and script variables into line before each script line runs.
 * SynchroniseBeforeLine pumps window messages, copies the trace path, silent flag, title and logo
 * flag out of variables, then applies a new OVERRIDECACHE, refreshes DATE and TIME, follows
 * LANGUAGE and rewrites UNINSTALLLINK and ENGINECACHE. engine.run remembers the last pump tick,
 * clock stamp, applied cache override and loaded language, so most steps do real work only when
 * their input has changed.
 */
#include "script/sync.h"

#include "engine.h"
#include "engines/installer_cache.h"
#include "localization/script_language.h"
#include "script/run_start.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr uint32_t kPumpInterval = 314;
constexpr std::string_view kInitialization = "Initialization";

void PumpMessages(Engine& engine) {
  uint32_t now = engine.Machine().Time().TickCount();
  // The unsigned difference stays correct across a tick-count wrap: a last tick of 0xFFFFFF00 and
  // a current tick of 0x100 differ by 512, which exceeds 314 and pumps.
  if (now - engine.run.lastPumpTick > kPumpInterval) {
    engine.Machine().Ui().ProcessMessages(false);
    engine.run.lastPumpTick = now;
  }
}

// A changed OVERRIDECACHE moves the engine cache: the instance is looked
// up again under the new root.
void ApplyCacheOverride(Engine& engine) {
  VariableStore& v = engine.variables;
  const std::string override = v.GetVariable("OVERRIDECACHE");
  if (override.empty() || override == engine.run.appliedCacheOverride) return;
  engine.run.appliedCacheOverride = override;
  const std::string root = IncludeTrailingBackslash(override);
  if (platform::ForceDirectories(engine.Files(), root)) {
    v.AssignVariable("OVERRIDECACHE", root, kInjectOverrideTag);
    // The comparison value becomes the backslash-terminated root that the variable now holds, so
    // "C:\Cache" turns into "C:\Cache\" and the next line sees no change and does not bootstrap
    // again.
    engine.run.appliedCacheOverride = root;
    InstanceBootstrap(engine);
  } else {
    // Emptying the variable ends the attempts: with OVERRIDECACHE empty, the next call returns at
    // once.
    v.AssignVariable("OVERRIDECACHE", "", "Failed Cache Override");
    engine.run.appliedCacheOverride.clear();
  }
}

// DATE and TIME change at most once a second; formatting them only then
// keeps the per-line cost small.
void RefreshDateAndTime(Engine& engine) {
  platform::Clock& clock = engine.Machine().Time();
  platform::LocalTime now = clock.Now();
  // Month below 13 and day below 32 give each day a distinct date part, and adding the seconds of
  // the day (10:05:07 adds 36307) yields one stamp per second.
  int64_t stamp = ((int64_t{now.year} * 13 + now.month) * 32 + now.day) * 86400 +
                  now.hour * 3600 + now.minute * 60 + now.second;
  // clockStampValid makes the first call define both variables whatever the stored stamp holds.
  if (stamp == engine.run.lastClockStamp && engine.run.clockStampValid) return;
  engine.run.lastClockStamp = stamp;
  engine.run.clockStampValid = true;
  engine.variables.DefineVariable("DATE", clock.FormatShortDate(now), kInitialization);
  engine.variables.DefineVariable("TIME", clock.FormatLongTime(now), kInitialization);
}

// LANGUAGE selects the translation of the script's texts; a language seen
// for the first time loads its tables.
void FollowLanguage(Engine& engine) {
  RunState& run = engine.run;
  VariableStore& v = engine.variables;
  run.language = v.GetVariable("LANGUAGE");
  if (!run.language.empty() && run.language != run.loadedLanguage) {
    run.loadedLanguage = run.language;
    // loadedLanguage keeps the name even when its tables fail to load, so each new name is loaded
    // once; after a failure LANGUAGE is rewritten empty below.
    if (!LoadLanguageTables(engine, run.language)) run.language.clear();
  }
  v.DefineVariable("LANGUAGE", run.language, kInitialization);
}

// Build mode 3 takes both from the product's uninstall registration.
void RefreshCacheLinksFromRegistration(Engine& engine) {
  VariableStore& v = engine.variables;
  // On machines outside the NT family the local-machine key is read whatever ALLUSERS says.
  const bool allUsers =
      IsTrue(v.GetVariable("ALLUSERS")) || !engine.Machine().System().Version().IsNT();
  auto value = engine.Machine().Reg().GetValue(
      allUsers ? platform::RootKey::kLocalMachine : platform::RootKey::kCurrentUser,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + v.GetVariable("TITLE"),
      "UninstallString", platform::RegistryView::kDefault);
  std::string link;
  if (value && value->IsString()) {
    link = value->data;
    if (size_t quote = link.find('"'); quote != std::string::npos) link.erase(quote, 1);
    if (size_t quote = link.find('"'); quote != std::string::npos) link.erase(quote);
  }
  v.DefineVariable("UNINSTALLLINK", link, kInitialization);
  // An empty uninstall string leaves both variables empty instead of taking a folder from nothing.
  v.DefineVariable("ENGINECACHE", link.empty() ? link : ExtractFilePath(link), kInitialization);
}

void RefreshCacheLinks(Engine& engine) {
  if (engine.payload.buildMode == 3) {
    RefreshCacheLinksFromRegistration(engine);
    return;
  }
  VariableStore& v = engine.variables;
  const std::string folder = CacheFolder(engine, IsTrue(v.GetVariable("ALLUSERS")));
  v.DefineVariable("UNINSTALLLINK", folder + ExtractFileName(engine.startup.ExePath),
                   kInitialization);
  v.DefineVariable("ENGINECACHE", folder, kInitialization);
}

}  // namespace

void SynchroniseBeforeLine(Engine& engine) {
  PumpMessages(engine);
  VariableStore& v = engine.variables;
  engine.startup.TraceLogPath = v.GetVariable("LOGGED");
  engine.startup.SilentMode = IsTrue(v.GetVariable("SILENT"));
  engine.run.title = v.GetVariable("TITLE");
  // Unlike IsTrue, "-1" does not switch the logo off here; only "TRUE" in any case does.
  engine.run.logoOff = SameText(v.GetVariable("ZELKLOGO"), "TRUE");
  ApplyCacheOverride(engine);
  RefreshDateAndTime(engine);
  FollowLanguage(engine);
  RefreshCacheLinks(engine);
}

}  // namespace qm
