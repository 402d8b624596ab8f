#include "run/run_start.h"

#include <algorithm>

#include "commands/component_table.h"
#include "commands/run_control.h"
#include "commands/selections_file.h"
#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_run_state.h"
#include "dialogs/tray.h"
#include "script/engine.h"
#include "engines/install_properties.h"
#include "engines/install_run_state.h"
#include "engines/cache_keeping.h"
#include "engines/installer_cache.h"
#include "engines/native_spooler.h"
#include "localization/localization.h"
#include "run/compile_check.h"
#include "run/run_notes.h"
#include "run/support_folder.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryView;
using platform::RootKey;

constexpr std::string_view kPreInitialization = "Pre-Initialization";
constexpr std::string_view kInitialization = "Initialization";
constexpr std::string_view kBootstrap = "Bootstrap";

void SetReservedVariables(Engine& engine) {
  TVariableManager& table = engine.variables.Table();
  const std::string tick = std::to_string(engine.Machine().Clock().TickCount());
  table.SetValue("ZELK_thProgress", "0");
  table.SetValue("ZELK_thMax", "100");
  table.SetValue("ZELK_thMin", "0");
  table.SetValue("ZELK_thProgressText", "");
  table.SetValue("ZELK_thFinished", "FALSE");
  table.SetValue("ZELK_thCancelled", "FALSE");
  table.SetValue("ZELK_IsCancelled", "FALSE");
  table.SetValue("ZELK_LastDelegateTick", tick);
  table.SetValue("ZELK_LastActiveTick", tick);
}

// The folder part of a path with a trailing backslash, "" for an empty path.
std::string FolderOf(const std::string& path) {
  return path.empty() ? std::string() : IncludeTrailingBackslash(ExtractFilePath(path));
}

// Administrator rights as the run starts with them: never on Windows 9x.
bool StartsAsAdministrator(Engine& engine) {
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  return system.Version().IsNT() && system.IsAdministrator();
}

// A value of the key that names the registered owner of Windows, read from
// the 64-bit view on a 64-bit Windows.
std::string RegisteredOwnerValue(Engine& engine, const char* name) {
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  const std::string key = system.Version().IsNT()
                              ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"
                              : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
  auto value = engine.Machine().Registry().GetValue(
      RootKey::kLocalMachine, key, name,
      system.Is64BitWindows() ? RegistryView::k64 : RegistryView::kDefault);
  return value && value->IsString() ? value->data : std::string();
}

// Composition on, or else themes on from Windows Vista on.
bool GlassAvailable(Engine& engine) {
  const platform::WindowsVersion version = engine.Machine().SystemInfo().Version();
  const platform::DisplayTraits display = engine.Machine().DialogWindows().Display();
  if (version.IsNT() && version.major >= 6 && display.composition) return true;
  return display.visualStyles && version.major >= 6;
}

void DefineInitializationVariables(Engine& engine) {
  VariableStore& v = engine.variables;
  const StartupState& s = engine.startup;
  auto define = [&v](std::string_view name, std::string_view value) {
    v.DefineVariable(name, value, kInitialization);
  };
  auto defineWhenMissing = [&](std::string_view name, std::string_view value) {
    if (!v.Exists(name)) define(name, value);
  };
  platform::Clock& clock = engine.Machine().Clock();
  const platform::LocalTime now = clock.Now();
  define("ZELK_TIMEOUT", "10");
  define("ZELK_COMPRESS_INSTALLER_CACHE", "TRUE");
  define("ZELK_DISABLE_ROLLBACK", "FALSE");
  define("ZELK_DISABLE_VISTA_RESTART_MANAGER", "FALSE");
  define("CHARSET_OVERRIDE", "");
  defineWhenMissing("NATIVE_ENGINE", "FALSE");
  define("NATIVE_LOGGING", "");
  define("NATIVE_ROLLBACK", "TRUE");
  define("NATIVE_ERROR", "PROMPT");
  define("NATIVE_OVERWRITE", "PROMPT");
  define("NATIVE_OVERWRITE_OLDER", "FALSE");
  define("NATIVE_PROGRESS", "0");
  define("DELAYUNTIL_APPLYCHANGES", "FALSE");
  define("IISHOST", "localhost");
  defineWhenMissing("OVERRIDECACHE", "");
  define("ZELKLOGO", "");
  define("SELECTED", "0");
  define("WINDOWHANDLE", "0");
  define("EXEFILE", s.ExePath);
  define("EXEDIR", s.ExeFolder);
  define("PROGRESSTEXT", "");
  define("PROGRESSMODE", "");
  define("CUSTOM_TASKBAR_PROGRESS_ENABLED", "FALSE");
  define("CUSTOM_TASKBAR_PROGRESS_PERCENT", "0");
  define("CUSTOM_TASKBAR_PROGRESS_MAX", "100");
  define("ABORT", "FALSE");
  define("PROGRESS", "0");
  define("LASTERROR", "");
  define("LICENSE", "FALSE");
  define("USERNAME", RegisteredOwnerValue(engine, "RegisteredOwner"));
  define("USERCOMPANY", RegisteredOwnerValue(engine, "RegisteredOrganization"));
  define("COPYWEBLOCK", "");
  define("REBOOTCOMPUTER", "FALSE");
  define("RUNAPP", "TRUE");
  define("WIZARD", "NEXT");
  define("VERSION", engine.payload.productVersion);
  define("SILENT", BoolText(s.SilentMode));
  define("LOGGED", s.TraceLogPath);
  define("CMDLINE", s.CommandLineRest);
  define("REBOOTNOW", "OK");
  define("SFXPATH", FolderOf(s.SfxPath));
  define("SFXFILE", ExtractFileName(s.SfxPath));
  define("GPOPATH", FolderOf(s.GpoPath));
  const std::string setupPath = !v.GetVariable("GPOPATH").empty()   ? "$GPOPATH$"
                                : !v.GetVariable("SFXPATH").empty() ? "$SFXPATH$"
                                                                    : "$EXEDIR$";
  define("SETUPPATH", setupPath);
  define("COMPLETE", "TRUE");
  define("NEWLINE", "\r\n");
  define("MINIMUM", "FALSE");
  define("PERSONALIZED", "FALSE");
  define("MODIFY", "TRUE");
  define("GLASS", "TRUE");
  define("GLASS", BoolText(GlassAvailable(engine)));
  define("REPAIR", "FALSE");
  define("REMOVE", "FALSE");
  define("ROOTDIR", s.ExeFolder);
  define("TITLE", engine.payload.productTitle);
  define("COMPANY", engine.payload.publisher);
  define("ADVERTISE", "FALSE");
  define("DATE", clock.FormatShortDate(now));
  define("TIME", clock.FormatLongTime(now));
  define("TEMPDIR", s.TempFolder);
  define("ABORTONERROR", "TRUE");
  define("ABORTEDONERROR", "FALSE");
  define("SAVEDATA", "FALSE");
  define("SUPPORTDIR", s.SupportFolder);
  define("MSIFILE", s.SupportFolder + s.ExeBaseName + ".msi");
  define("LANGUAGE", "");
}

// instance.dat beside the executable: product code, revision code, title.
bool ReadInstanceFile(Engine& engine) {
  auto text = platform::ReadWholeFile(engine.FileSystem(), engine.startup.ExeFolder + "instance.dat");
  if (!text) return false;
  StringList lines = Split(ReplaceAll(*text, "\r\n", "\n"), "\n");
  lines.resize(std::max<size_t>(lines.size(), 3));
  engine.payload.productCode = lines[0];
  engine.payload.revisionCode = lines[1];
  engine.payload.productTitle = lines[2];
  return true;
}

// Program files (on Windows NT without administrator rights the user's
// profile folder instead), then the product title.
std::string DefaultTargetFolder(Engine& engine, bool administrator) {
  platform::ShellFolders& shell = engine.Machine().ShellFolders();
  std::string base;
  if (engine.Machine().SystemInfo().Version().IsNT() && !administrator) {
    std::string documents = shell.FolderPath(platform::kCsidlPersonal);
    base = documents.empty() ? documents : ParentFolder(documents);
  } else {
    base = shell.FolderPath(platform::kCsidlProgramFiles);
  }
  if (base.empty()) return std::string();
  return IncludeTrailingBackslash(base) + engine.payload.productTitle + "\\";
}

// The run property list of the installed instance, kept beside it.
// One entry per line, as the installer cache writes its lists.
StringList ListFile(Engine& engine, const std::string& path) {
  auto text = platform::ReadWholeFile(engine.FileSystem(), path);
  if (!text) return {};
  StringList lines = Split(ReplaceAll(*text, "\r\n", "\n"), "\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The selections an installation left in the cache, read into the empty
// component table with the folder and persisted variables; a damaged file
// is traced and leaves the run as it is.
void LoadSelections(Engine& engine, const std::string& cacheFolder) {
  const std::string path = cacheFolder + engine.startup.ExeBaseName + ".dat";
  try {
    ReadSelectionsFile(engine, path, SelectionsReadMode::kReplace);
  } catch (const std::exception& e) {
    engine.Trace("      <Maintenance Data> " + std::string(e.what()));
  }
}

// What an installation left in its cache folder, in place of the run's
// own: the selections (into an emptied component table), the shortcut
// list the next "Apply Changes" unpins, and the Windows Installer
// properties.
void LoadMaintenanceData(Engine& engine, const std::string& cacheFolder) {
  const std::string base = cacheFolder + engine.startup.ExeBaseName;
  engine.components.ClearComponents();
  LoadSelections(engine, cacheFolder);
  engine.installRun.previousShortcuts = ListFile(engine, base + ".lnk");
  engine.installRun.runProperties = ListFile(engine, base + ".par");
}

// A patch works on the installed product, whatever revision installed
// it: the maintenance data come from the cache its uninstall entry starts.
void LoadPatchedProductData(Engine& engine) {
  if (!engine.PatchRun()) return;
  const std::string folder = UninstallProgramFolder(engine);
  if (folder.empty()) return;
  LoadMaintenanceData(engine, folder);
  engine.components.DefinePredefinedComponent();
}

bool SingleInstancePackage(Engine& engine) {
  return engine.program.SettingIs("#SINGLEINSTANCE#", "TRUE");
}

// The resume entries an interrupted run left under Run and RunOnce: each
// root by itself, failures (missing rights) ignored.
void RemoveStaleResumeEntries(Engine& engine) {
  const std::string name = ResumeEntryName(engine.variables.GetVariable("PRODUCTCODE"));
  if (name.empty()) return;
  platform::Registry& registry = engine.Machine().Registry();
  for (RootKey root : {RootKey::kCurrentUser, RootKey::kLocalMachine}) {
    for (std::string_view key : {kRunOnceKey, kRunKey}) {
      if (!registry.CreateKey(root, std::string(key), RegistryView::kDefault)) continue;
      registry.DeleteValue(root, std::string(key), name, RegistryView::kDefault);
    }
  }
}

void InjectCommandLine(Engine& engine) {
  const StringList& pairs = engine.startup.CommandLineOverrides;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (engine.variables.Exists(pairs[i])) {
      engine.variables.AssignVariable(pairs[i], pairs[i + 1], kInjectOverrideTag);
    } else {
      engine.variables.DefineVariable(pairs[i], pairs[i + 1], kInjectOverrideTag);
    }
  }
}

void ResetRun(Engine& engine) {
  engine.run = RunState();
  engine.installRun = InstallRunState();
  // The host form registers its watchdogs before the run and keeps them.
  CancelWatchdogs* watchdogs = engine.dialogRun.watchdogs;
  engine.dialogRun = DialogRunState();
  engine.dialogRun.watchdogs = watchdogs;
}

}  // namespace

std::string SingleInstanceMarker(Engine& engine) {
  return engine.startup.TempFolder + engine.variables.GetVariable("REVISIONCODE") + ".tul";
}

void InstanceBootstrap(Engine& engine) {
  VariableStore& v = engine.variables;
  StartupState& s = engine.startup;
  const bool instanceFile = ReadInstanceFile(engine);
  v.DefineVariable("PRODUCTCODE", engine.payload.productCode, kBootstrap);
  v.DefineVariable("REVISIONCODE", engine.payload.revisionCode, kBootstrap);

  const bool administrator = StartsAsAdministrator(engine);
  const std::string defaultTarget = DefaultTargetFolder(engine, administrator);
  const std::string cacheFolder = CacheFolder(engine, administrator);
  v.DefineVariable("UNINSTALLLINK", cacheFolder + ExtractFileName(s.ExePath), kBootstrap);
  v.DefineVariable("ENGINECACHE", cacheFolder, kBootstrap);

  if (engine.payload.buildMode == 2) {
    s.InitialDataFolder = s.PackageDataFolder;
    s.PackageDataFolder = cacheFolder;
  }
  v.DefineVariable("DATADIR", s.PackageDataFolder, kBootstrap);

  const MaintenanceState state = DetectMaintenance(engine, cacheFolder);
  v.DefineVariable("NEEDSUPGRADE", BoolText(state.needsUpgrade), kBootstrap);
  v.DefineVariable("MAINTENANCE", BoolText(state.maintenance), kBootstrap);

  // The component lists start anew each time the instance is identified.
  engine.components.installedSize = 0;
  if (state.maintenance) {
    LoadMaintenanceData(engine, cacheFolder);
    // What is selected now is what is installed; a changed selection
    // asks for the difference only.
    engine.components.installedSize = engine.components.SelectedSize();
  } else {
    engine.components.ClearComponents();
    engine.components.DefinePredefinedComponent();
    engine.installRun.runProperties.clear();
    v.DefineVariable("TARGETDIR", defaultTarget, kBootstrap);
    v.DefineVariable("STARTMENU", engine.payload.productTitle, kBootstrap);
    v.DefineVariable("ALLUSERS", BoolText(administrator), kBootstrap);
    LoadSelections(engine, cacheFolder);
  }
  v.DefineVariable("NATIVE_OLDLOG", "", kBootstrap);
  v.DefineVariable("NATIVE_OLDLOG", state.oldLog, kBootstrap);
  v.DefineVariable("RECOMMENDEDUPGRADE", BoolText(!state.oldLog.empty()), kBootstrap);
  // An upgrade may start with what the earlier revision's installation
  // chose, kept in its cache.
  if ((state.needsUpgrade || !state.oldLog.empty()) && !state.earlierCache.empty() &&
      engine.program.SettingIs("#LOADOLDDATA#", "TRUE")) {
    LoadMaintenanceData(engine, state.earlierCache);
  }
  v.DefineVariable("NEWINSTANCE", "FALSE", kInitialization);
  if (!instanceFile && (state.maintenance || state.needsUpgrade)) {
    v.DefineVariable("NEWINSTANCE", "TRUE", kInitialization);
  }
}

RunStartResult RunStart(Engine& engine) {
  engine.Trace("    <Variables>");
  ResetRun(engine);
  engine.Trace("    </Variables>");

  engine.Trace("    <CompileScript>");
  if (const CheckResult check = CheckScript(engine); !check.ok) {
    NoteRefusedScript(engine, check);
    // Mended: the system leaves the support folder behind here.
    RemoveSupportFolder(engine);
    EndProcess(engine, kExitScriptRejected);
  }
  engine.Trace("    </CompileScript>");

  VariableStore& v = engine.variables;
  v.Table().Clear();
  SetReservedVariables(engine);
  v.DefineVariable("TARGETDIR", "", kPreInitialization);
  v.DefineVariable("STARTMENU", engine.payload.productTitle, kPreInitialization);
  v.DefineVariable("ALLUSERS", BoolText(StartsAsAdministrator(engine)), kPreInitialization);

  engine.Trace("    <BootStrap>");
  InstanceBootstrap(engine);
  engine.Trace("    </BootStrap>");
  engine.program.BuildLabelIndex();

  if (SingleInstancePackage(engine)) {
    const std::string marker = SingleInstanceMarker(engine);
    if (platform::FileExists(engine.FileSystem(), marker)) {
      engine.startup.TerminateAtExit = true;
      return RunStartResult::kEndRun;
    }
    platform::WriteWholeFile(engine.FileSystem(), marker, "");
  }

  engine.Trace("    <zelk>");
  engine.run.stepping.position = 0;
  engine.components.DefinePredefinedComponent();
  DefineInitializationVariables(engine);
  LoadPatchedProductData(engine);
  RemoveStaleResumeEntries(engine);
  InitialiseActionProperties(engine);
  if (ChooseSetupLanguage(engine) == LanguageChoice::kCancelled) {
    RunTeardown(engine);
    return RunStartResult::kEndRun;
  }
  InjectCommandLine(engine);
  engine.run.stepping.lastPumpTick = engine.Machine().Clock().TickCount();
  return RunStartResult::kReady;
}

void RunTeardown(Engine& engine) {
  // Changes made without a closing "Apply Changes" still get their undo
  // entries on disk, so that a later removal finds them.
  FlushUndoEntries(engine);
  FinishInstallerCache(engine);
  if (SingleInstancePackage(engine)) engine.FileSystem().DeleteFile(SingleInstanceMarker(engine));
  FreeDialogPool(engine);
  engine.installRun.runProperties.clear();
  engine.installRun.pendingPropertyNames.clear();
  engine.installRun.pendingPropertyValues.clear();
  ReleaseTray(engine);
}

}  // namespace qm
