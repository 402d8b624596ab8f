// Showing and hiding the pooled dialogs: the window each dialog gets, the
// modal wait for the user's choice, the dialog that follows a worker thread
// (worker mode), the questions a dialog asks, and what its window does when
// it is shown, closed or minimised.
#ifndef QUILLMARK_DIALOGS_DIALOG_RUNTIME_H
#define QUILLMARK_DIALOGS_DIALOG_RUNTIME_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"
#include "platform/dialog_windows.h"

namespace qm {

class Engine;
class WorkerThread;

// The window of a pooled dialog, made when it is first needed; it reports
// the user's actions to the dialog's control handlers.
platform::DialogWindow& DialogWindowOf(Engine& engine, DialogForm& form);

// What a display of a dialog gave.
struct DialogShown {
  int result = 0;                     // the result code of a modal display
  std::string customResult;           // the control's name for a custom result
  platform::WindowHandle window = 0;  // the window of a display without waiting
};

// Shows the pooled dialog of `key`. Modal: waits until the user's choice
// sets a result; the dialog stays on the screen. Not modal: returns at once
// with the window. A run that is silent from the command line shows
// nothing: a modal display answers "next" (6), one without waiting has no
// window.
DialogShown ShowDialog(Engine& engine, std::string_view key, bool modal);

// Hides the dialog of the current key, or else the dialog on the screen.
void HideCurrentDialog(Engine& engine);

// Worker mode of the current dialog: its timer starts `worker` at the next
// tick and follows it (progress, cancel, end) until the worker ends, which
// ends a modal wait with result 1. Off: the next tick does nothing and the
// dialog no longer follows a worker. A silent run shows no dialog: the
// worker runs at once and is waited for.
void SetWorkerMode(Engine& engine, bool on, std::shared_ptr<WorkerThread> worker = nullptr);

// The pollTimer of a pooled dialog: runs from the preload on.
void StartPollTimer(Engine& engine, DialogForm& form);

// A message box owned by the dialog's window, with the taskbar progress
// paused meanwhile; the button pressed (0 in a silent run).
int AskUser(Engine& engine, DialogForm& form, const std::string& text, uint32_t style);
// The folder picker over the dialog (file-system folders, no title), with
// the taskbar progress paused; nothing when the user cancels.
std::optional<std::string> AskForFolder(Engine& engine, DialogForm& form);

// The window's own behaviour when the engine shows it: the target folder is
// captured for folder browsing, the glass frame scaled on the first show,
// the caption hidden over a glass frame, folder completion switched on, and
// the taskbar button refreshed a moment later.
void FormShow(Engine& engine, DialogForm& form);
// Closing is allowed only while the engine hides the dialog; otherwise the
// wizard is brought back to the front instead.
bool FormCloseQuery(Engine& engine, DialogForm& form);
// A minimised dialog goes to the tray when the tray icon is shown.
void FormMinimised(Engine& engine, DialogForm& form);

}  // namespace qm

#endif
