/*
 * Turns script parameters into a message box, a tray balloon or tray-mode switches, and shows none
 * of them in a silent run. The script's index numbers map to platform styles and icons, and
 * out-of-range numbers fall back to no icon, OK buttons or a balloon without an icon. The button
 * the user pressed is mapped back to a word.
 */
#include "commands/interaction.h"

#include <algorithm>

#include "dialogs/dialog_run_state.h"
#include "dialogs/taskbar.h"
#include "dialogs/tray.h"
#include "script/engine.h"

namespace qm {
namespace {

using namespace platform;

// An icon number without an icon shows none; a buttons number without
// buttons shows OK.
uint32_t StyleOf(int32_t icon, int32_t buttons) {
  static constexpr uint32_t kIcons[] = {kMbIconInformation, kMbIconQuestion, kMbIconWarning,
                                        kMbIconError};
  static constexpr uint32_t kButtons[] = {kMbAbortRetryIgnore, kMbOk,    kMbOkCancel,
                                          kMbRetryCancel,      kMbYesNo, kMbYesNoCancel};
  // Icon 2 with buttons 4 gives the warning icon with Yes/No; icon 7 with buttons -1 gives no icon
  // and OK.
  uint32_t style = icon >= 0 && icon < 4 ? kIcons[icon] : 0;
  return style | (buttons >= 0 && buttons < 6 ? kButtons[buttons] : kMbOk);
}

const char* ResultWord(int result) {
  switch (result) {
    case kIdOk:
      return "OK";
    case kIdCancel:
      return "CANCEL";
    case kIdAbort:
      return "ABORT";
    case kIdRetry:
      return "RETRY";
    case kIdIgnore:
      return "IGNORE";
    case kIdYes:
      return "YES";
    case kIdNo:
      return "NO";
    default:
      // An unknown result leaves the result variable as it was.
      return nullptr;
  }
}

BalloonIcon BalloonIconOf(int32_t icon) {
  switch (icon) {
    case 0:
      return BalloonIcon::kInfo;
    case 1:
      return BalloonIcon::kWarning;
    case 2:
      return BalloonIcon::kError;
    default:
      return BalloonIcon::kNone;
  }
}

bool Silent(const Engine& engine) { return engine.startup.SilentMode; }

}  // namespace

void MessageBoxCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string title = line.Translated(1);
  const std::string text = line.Translated(2);
  if (Silent(engine)) return;
  const uint32_t style = StyleOf(line.Integer(3), line.Integer(4));
  const int result = ShowMessageBox(engine, engine.dialogRun.modelessWindow, text, title, style);
  if (const char* word = ResultWord(result)) line.SetResult(5, word);
}

void MessageBalloonCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string title = line.Translated(1);
  const std::string text = line.Translated(2);
  const BalloonIcon icon = BalloonIconOf(line.Integer(3));
  // Out-of-range times are held to the limits: 5 shows for 10 seconds, 45 for 30.
  const int32_t seconds = std::clamp(line.Integer(4), 10, 30);
  if (Silent(engine)) return;
  ShowBalloon(engine, title, text, icon, static_cast<uint32_t>(seconds));
}

void SystemTrayCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  auto wanted = [&line](int n) { return IsExactlyTrue(line.Raw(n)); };
  if (wanted(1)) {
    if (!Silent(engine)) {
      ShowTrayIcon(engine);
      SetTaskbarOverlay(engine, true);
    }
    // The wizard moves into the tray even in a silent run; only the icon and the overlay are
    // skipped.
    HideWizardInTray(engine);
  }
  if (wanted(2) && !Silent(engine)) {
    ShowTrayIcon(engine);
    SetTaskbarOverlay(engine, true);
  }
  if (wanted(3)) RestoreWizard(engine);
  if (wanted(4)) {
    HideTrayIcon(engine);
    SetTaskbarOverlay(engine, false);
    RestoreWizard(engine);
  }
}

}  // namespace qm
