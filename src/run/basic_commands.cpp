/*
 * Runs the "Set Variable" script command and splits its first parameter into a name and a persist
 * flag. That split is also used by the static check. SetVariableCommand creates the variable if it
 * is missing and assigns the value. It can record the name for persistence. It then lets
 * ApplySpecialName react to a few names that also steer the engine.
 */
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
    // A value that does not parse as a 32-bit integer falls back to 10, e.g. "abc" gives 10.
    engine.run.choices.downloadTimeout = ParseInt32(value).value_or(kDefaultDownloadTimeout);
  } else if (SameText(name, "PROGRESS", engine.Codes()) ||
             SameText(name, "PROGRESSTEXT", engine.Codes())) {
    ReportScriptProgress(engine);
    // The dialog shows it at once.
    const VariableStore& v = engine.variables;
    // Reads both values back from the store, so it needs the assignment done first. A PROGRESS
    // that is not an integer shows as 0.
    RefreshDialogProgress(engine, v.GetVariable("PROGRESSTEXT"), false, 0, 100,
                          ParseInteger(v.GetVariable("PROGRESS")).value_or(0));
  }
}

}  // namespace

// Only the first marker counts: "NAME$ZELK$ZELK$TRUE" gives {"NAME", true}, and "NAME" alone gives
// {"NAME", false}.
SetVariableTarget SplitPersistMarker(std::string_view parameter) {
  const size_t marker = parameter.find(kPersistMarker);
  if (marker == std::string_view::npos) return {std::string(parameter), false};
  return {std::string(parameter.substr(0, marker)),
          IsExactlyTrue(parameter.substr(marker + kPersistMarker.size()))};
}

void SetVariableCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string value = line.Translated(2);
  const SetVariableTarget target = SplitPersistMarker(line.Raw(1));
  const std::string name = VariableNameOf(target.name);
  if (!engine.variables.Exists(name)) {
    // A new variable is defined under the upper-cased name before its value is assigned.
    engine.variables.DefineVariable(UpperCase(name, engine.Codes()), "", kSetVariableTag);
  }
  // Only a changed NATIVE_LOGGING value goes through AcceptNativeLogLocation, which may replace
  // the value before it is stored.
  if (SameText(name, "NATIVE_LOGGING", engine.Codes()) &&
      value != engine.variables.GetVariable(name)) {
    value = AcceptNativeLogLocation(engine, value);
  }
  engine.variables.AssignVariable(name, value, kSetVariableTag);
  // Names are recorded once, compared without regard to case through the engine's code page.
  if (target.persist && IndexOfText(engine.run.choices.persistedVariables, name, engine.Codes()) < 0) {
    engine.run.choices.persistedVariables.push_back(name);
  }
  // Must come after the assignment, because the progress refresh reads the stored variables.
  ApplySpecialName(engine, name, value);
}

}  // namespace qm
