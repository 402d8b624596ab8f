/*
 * Runs the script's Display Dialog and Hide Dialog commands on the engine's shared dialog run
 * state. A display first releases the dialog kept from the last modal display or hide. It then
 * prepares the new dialog while any modeless dialog holds its screen updates, shows it, and stores
 * the result word in the run state and in the line's result variable. Wizard stepping shows the
 * dialog modally and sets the stepping direction, while other displays publish the shown window in
 * WINDOWHANDLE.
 */
#include "dialogs/dialog_commands.h"

#include "dialogs/control_handlers.h"
#include "dialogs/dialog_run_state.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/prepare_dialog.h"
#include "script/engine.h"
#include "text/text.h"

namespace qm {
namespace {

// The dialog is skipped when its skip variable is as true as the skip value.
bool Skipped(ScriptLine& line) {
  // With no skip variable named, the dialog is never skipped.
  if (line.Raw(4).empty()) return false;
  return IsTrue(line.VariableValue(4)) == line.Flag(6);
}

// The dialog shown without waiting, by its window.
DialogForm* ModelessDialog(Engine& engine) {
  if (engine.dialogRun.modelessWindow == 0) return nullptr;
  for (DialogPool::Entry& entry : engine.dialogs.Entries()) {
    const auto& window = entry.form->dialog.window;
    if (window && window->Handle() == engine.dialogRun.modelessWindow) return entry.form.get();
  }
  return nullptr;
}

// A shown dialog is prepared without being drawn half-way.
void PrepareLocked(Engine& engine, const std::string& key) {
  DialogForm* shown = ModelessDialog(engine);
  if (shown) shown->dialog.window->LockUpdates(true);
  PrepareDialog(engine, key);
  if (shown) shown->dialog.window->LockUpdates(false);
}

void PublishWindow(ScriptLine& line, platform::WindowHandle window, std::string_view tag) {
  line.engine.dialogRun.modelessWindow = window;
  line.engine.variables.AssignVariable("WINDOWHANDLE", std::to_string(window), tag);
}

}  // namespace

std::string DialogResultWord(int code, const std::string& customResult, const std::string& previous,
                             const CodePage& cp) {
  switch (code) {
    case kDialogNotModal:
      return "NOTMODAL";
    case kDialogCancel:
      return "CANCEL";
    case kDialogNext:
      return "NEXT";
    case kDialogBack:
      return "BACK";
    case kDialogCustom:
      return UpperCase(customResult, cp);
    default:
      return previous;
  }
}

void DisplayDialogCommand(ScriptLine& line) {
  if (Skipped(line)) return;
  Engine& engine = line.engine;
  DialogRunState& dialogs = engine.dialogRun;
  SteppingState& stepping = engine.run.stepping;
  // Each Display Dialog line has its own key, which Hide Dialog later reuses through lastKey.
  const std::string key = std::to_string(line.index);
  dialogs.lastKey = key;
  // A dialog kept bound after the previous display is released only now, before the next one is
  // prepared.
  if (!dialogs.unbindKey.empty()) {
    UnbindDialog(engine, dialogs.unbindKey);
    dialogs.unbindKey.clear();
  }
  PrepareLocked(engine, key);
  const bool modal = line.Flag(3);
  DialogShown shown;
  if (stepping.wizardMode) {
    shown = ShowDialog(engine, key, true);
    dialogs.unbindKey = key;
  } else {
    shown = ShowDialog(engine, key, modal);
    if (modal) {
      dialogs.unbindKey = key;
    } else {
      // A modeless display does not wait, so its result is NOTMODAL and its key is not queued for
      // release.
      shown.result = kDialogNotModal;
    }
    PublishWindow(line, shown.window, line.ActionTag());
  }
  const int code = shown.result;
  dialogs.lastResult =
      DialogResultWord(code, shown.customResult, dialogs.lastResult, engine.Codes());
  line.SetResult(2, dialogs.lastResult);
  if (stepping.wizardMode) {
    // Cancel sets the direction to 0, and Next and Back step forward or back; other codes leave it
    // as it was.
    if (code == kDialogCancel) stepping.wizardDirection = 0;
    if (code == kDialogNext) stepping.wizardDirection = +1;
    if (code == kDialogBack) stepping.wizardDirection = -1;
  }
}

void HideDialogCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  HideCurrentDialog(engine);
  // The hidden dialog is released at the next display, and clearing the modeless handle publishes
  // WINDOWHANDLE as 0.
  engine.dialogRun.unbindKey = engine.dialogRun.lastKey;
  PublishWindow(line, 0, "Hide Dialog");
}

}  // namespace qm
