#include "run/basic_commands.h"

#include "dialogs/dialog_progress.h"
#include "script/engine.h"
#include "engines/native_log.h"
#include "script/progress.h"
#include "text/text.h"

namespace qm {

void DoNothing(ScriptLine&) {}

namespace {

constexpr std::string_view kPersistMarker = "$ZELK$ZELK$";
constexpr std::string_view kSetVariableTag = "Set Variable Action";
constexpr int kDefaultDownloadTimeout = 10;

// Names that steer the engine besides holding their value.
void ApplySpecialName(Engine& engine, const std::string& name, const std::string& value) {
  if (SameText(name, "ABORT", engine.Codes())) {
    engine.variables.AssignVariable("ZELK_IsCancelled", value, "Set Variable Tricke");
  } else if (SameText(name, "ZELK_TIMEOUT", engine.Codes())) {
    engine.run.downloadTimeout = ParseInt32(value).value_or(kDefaultDownloadTimeout);
  } else if (SameText(name, "PROGRESS", engine.Codes()) ||
             SameText(name, "PROGRESSTEXT", engine.Codes())) {
    ReportScriptProgress(engine);
    // The dialog shows it at once.
    const VariableStore& v = engine.variables;
    RefreshDialogProgress(engine, v.GetVariable("PROGRESSTEXT"), false, 0, 100,
                          ParseInteger(v.GetVariable("PROGRESS")).value_or(0));
  }
}

}  // namespace

void SetVariableCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string value = line.Translated(2);
  std::string name = line.Raw(1);
  bool persist = false;
  if (size_t marker = name.find(kPersistMarker); marker != std::string::npos) {
    persist = name.substr(marker + kPersistMarker.size()) == "TRUE";
    name.erase(marker);
  }
  name = VariableNameOf(name);
  if (!engine.variables.Exists(name)) {
    engine.variables.DefineVariable(UpperCase(name, engine.Codes()), "", kSetVariableTag);
  }
  if (SameText(name, "NATIVE_LOGGING", engine.Codes()) &&
      value != engine.variables.GetVariable(name)) {
    value = AcceptNativeLogLocation(engine, value);
  }
  engine.variables.AssignVariable(name, value, kSetVariableTag);
  if (persist && IndexOfText(engine.run.persistedVariables, name, engine.Codes()) < 0) {
    engine.run.persistedVariables.push_back(name);
  }
  ApplySpecialName(engine, name, value);
}

}  // namespace qm
