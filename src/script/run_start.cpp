/*
 * Resets the run state and rebuilds the variable table in a fixed order before the first line:
 * reserved ZELK_ variables, pre-initialization variables, the instance bootstrap, the label index,
 * initialization defaults, then command-line pairs. Each definition carries a tag naming the stage
 * that made it. Because command-line pairs are applied last, a pair replaces any default of the
 * same name defined before it.
 */
#include "script/run_start.h"

#include "engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr std::string_view kPreInitialization = "Pre-Initialization";
constexpr std::string_view kInitialization = "Initialization";
constexpr std::string_view kBootstrap = "Bootstrap";

void SetReservedVariables(Engine& engine) {
  TVariableManager& table = engine.variables.Table();
  // One tick value is used for both tick variables, so they start equal.
  const std::string tick = std::to_string(engine.Machine().Time().TickCount());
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

void DefineInitializationVariables(Engine& engine) {
  VariableStore& v = engine.variables;
  const StartupState& s = engine.startup;
  auto define = [&v](std::string_view name, std::string_view value) {
    v.DefineVariable(name, value, kInitialization);
  };
  // Leaves a value that an earlier step already gave the name in place instead of resetting it to
  // the default.
  auto defineWhenMissing = [&](std::string_view name, std::string_view value) {
    if (!v.Exists(name)) define(name, value);
  };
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
  // SETUPPATH holds a variable reference, not a path: the first of GPOPATH, SFXPATH and EXEDIR
  // that is non-empty, so it depends on those three being defined just above. With no GPO path and
  // an SFX path set, it becomes "$SFXPATH$".
  const std::string setupPath = !v.GetVariable("GPOPATH").empty()   ? "$GPOPATH$"
                                : !v.GetVariable("SFXPATH").empty() ? "$SFXPATH$"
                                                                    : "$EXEDIR$";
  define("SETUPPATH", setupPath);
  define("COMPLETE", "TRUE");
  define("NEWLINE", "\r\n");
  define("MINIMUM", "FALSE");
  define("PERSONALIZED", "FALSE");
  define("MODIFY", "TRUE");
  define("REPAIR", "FALSE");
  define("REMOVE", "FALSE");
  define("ROOTDIR", s.ExeFolder);
  define("TITLE", engine.payload.productTitle);
  define("COMPANY", engine.payload.publisher);
  define("ADVERTISE", "FALSE");
  define("TEMPDIR", s.TempFolder);
  define("ABORTONERROR", "TRUE");
  define("ABORTEDONERROR", "FALSE");
  define("SAVEDATA", "FALSE");
  define("SUPPORTDIR", s.SupportFolder);
  // Plain concatenation: no separator is added between the support folder and the base name.
  define("MSIFILE", s.SupportFolder + s.ExeBaseName + ".msi");
  define("LANGUAGE", "");
}

void InjectCommandLine(Engine& engine) {
  const StringList& pairs = engine.startup.CommandLineOverrides;
  // The list alternates name and value, and a trailing name without a value is ignored. Existing
  // names are assigned and new ones defined, both under the override tag.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (engine.variables.Exists(pairs[i])) {
      engine.variables.AssignVariable(pairs[i], pairs[i + 1], kInjectOverrideTag);
    } else {
      engine.variables.DefineVariable(pairs[i], pairs[i + 1], kInjectOverrideTag);
    }
  }
}

}  // namespace

void InstanceBootstrap(Engine& engine) {
  VariableStore& v = engine.variables;
  v.DefineVariable("PRODUCTCODE", engine.payload.productCode, kBootstrap);
  v.DefineVariable("REVISIONCODE", engine.payload.revisionCode, kBootstrap);
  v.DefineVariable("DATADIR", engine.startup.PackageDataFolder, kBootstrap);
}

RunStartResult RunStart(Engine& engine) {
  // The watchdogs pointer is carried across the reset below so that replacing the run state does
  // not drop it.
  CancelWatchdogs* watchdogs = engine.run.watchdogs;
  engine.run = RunState();
  engine.run.watchdogs = watchdogs;
  engine.Trace("    <Variables>");
  engine.Trace("    </Variables>");
  engine.Trace("    <CompileScript>");
  engine.Trace("    </CompileScript>");
  // Every variable of an earlier run goes here, so everything below is defined from scratch.
  engine.variables.Table().Clear();
  SetReservedVariables(engine);
  engine.variables.DefineVariable("TARGETDIR", "", kPreInitialization);
  engine.variables.DefineVariable("STARTMENU", engine.payload.productTitle, kPreInitialization);
  engine.variables.DefineVariable(
      "ALLUSERS", BoolText(engine.Machine().System().IsAdministrator()), kPreInitialization);
  engine.Trace("    <BootStrap>");
  InstanceBootstrap(engine);
  engine.Trace("    </BootStrap>");
  // A label's name is its line's parameter 1, so the parameter blocks must already be registered.
  engine.program.BuildLabelIndex();
  engine.Trace("    <zelk>");
  // No line consumed yet, so the first script line runs next.
  engine.run.position = 0;
  DefineInitializationVariables(engine);
  InjectCommandLine(engine);
  // Starts the pump interval at the run start rather than at an earlier run.
  engine.run.lastPumpTick = engine.Machine().Time().TickCount();
  return RunStartResult::kReady;
}

}  // namespace qm
