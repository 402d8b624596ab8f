/*
 * Keeps the wizard's taskbar button in step with the engine's prompts. Turning attention on saves
 * PROGRESSMODE once in the host state and overwrites it with ERROR or PAUSE; turning it off writes
 * the saved value back. The button's state is always taken from PROGRESSMODE itself. The attention
 * and overlay flags are kept in the host state, so a call with reapply can replay them onto a new
 * taskbar window. ShowMessageBox turns attention on before its box and off after it.
 */
#include "dialogs/taskbar.h"

#include "dialogs/host_state.h"
#include "script/engine.h"

namespace qm {
namespace {

constexpr std::string_view kTag = "Taskbar Attention";

// Any other mode, the empty text included, shows as normal progress.
platform::TaskbarState StateOfProgressMode(const std::string& mode) {
  if (mode == "MARQUEE") return platform::TaskbarState::kIndeterminate;
  if (mode == "ERROR") return platform::TaskbarState::kError;
  if (mode == "PAUSE") return platform::TaskbarState::kPaused;
  return platform::TaskbarState::kNormal;
}

}  // namespace

void SetTaskbarAttention(Engine& engine, bool on, bool isError, bool reapply) {
  platform::Notifications& ui = engine.Machine().Notifications();
  if (!ui.TaskbarAvailable()) return;
  HostState& host = engine.host;
  if (reapply) {
    on = host.attentionOn;
    isError = host.attentionError;
  } else {
    host.attentionOn = on;
    host.attentionError = isError;
  }
  VariableStore& v = engine.variables;
  if (on) {
    // The value is saved only while nothing is saved yet, so a second call with on keeps the value
    // from before the first call, not the ERROR or PAUSE that call wrote.
    if (!host.progressModeBefore) host.progressModeBefore = v.GetVariable("PROGRESSMODE");
    v.AssignVariable("PROGRESSMODE", isError ? "ERROR" : "PAUSE", kTag);
  } else if (host.progressModeBefore) {
    v.AssignVariable("PROGRESSMODE", *host.progressModeBefore, kTag);
    host.progressModeBefore.reset();
  }
  // The state comes from the variable, not from the flags: after an off call with nothing saved,
  // whatever PROGRESSMODE already holds is shown.
  ui.SetTaskbarState(host.taskbarWindow, StateOfProgressMode(v.GetVariable("PROGRESSMODE")));
}

void SetTaskbarOverlay(Engine& engine, bool on, bool reapply) {
  platform::Notifications& ui = engine.Machine().Notifications();
  if (!ui.TaskbarAvailable()) return;
  HostState& host = engine.host;
  if (reapply) {
    on = host.overlayOn;
  } else {
    host.overlayOn = on;
  }
  ui.SetTaskbarOverlay(host.taskbarWindow, on, engine.variables.GetVariable("TITLE"));
}

int ShowMessageBox(Engine& engine, platform::WindowHandle owner, const std::string& text,
                   const std::string& caption, uint32_t style) {
  platform::Questions& ui = engine.Machine().Questions();
  // The error state is used only when style equals the error-icon flag exactly; the error icon
  // with any other flag bit set gives PAUSE.
  SetTaskbarAttention(engine, true, style == platform::kMbIconError);
  int result = ui.MessageBox(owner, text, caption, style);
  // A box owned by a window that is gone cannot show; without an owner it can.
  if (result == 0 && owner != 0) result = ui.MessageBox(0, text, caption, style);
  // Attention is turned off after either attempt, also when both failed and 0 is returned.
  SetTaskbarAttention(engine, false, false);
  return result;
}

}  // namespace qm
