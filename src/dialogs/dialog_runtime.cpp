#include "dialogs/dialog_runtime.h"

#include <cmath>

#include "dialogs/control_handlers.h"
#include "dialogs/dialog_events.h"
#include "dialogs/dialog_progress.h"
#include "dialogs/folder_browsing.h"
#include "dialogs/host_state.h"
#include "dialogs/taskbar.h"
#include "dialogs/tray.h"
#include "script/close_request.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "dialogs/worker_wait.h"

namespace qm {
namespace {

constexpr uint32_t kTaskbarRefreshMs = 314;

bool Silent(const Engine& engine) { return engine.startup.SilentMode; }

void SetReserved(Engine& engine, std::string_view name, bool value) {
  // Reserved variables go straight into the table: the command line has no
  // say over them.
  engine.variables.Table().SetValue(name, BoolText(value));
}

bool Composition(Engine& engine) {
  return engine.Machine().SystemInfo().Version().AtLeast(6, 0) &&
         engine.Machine().DialogWindows().Display().composition;
}

// The taskbar button of a newly shown window takes the overlay and the
// attention state a moment after it exists.
void RefreshTaskbarSoon(Engine& engine) {
  platform::MessageLoop& ui = engine.Machine().MessageLoop();
  HostState& host = engine.host;
  if (host.taskbarRefreshTimer) ui.StopTimer(*host.taskbarRefreshTimer);
  host.taskbarRefreshTimer = ui.StartTimer(kTaskbarRefreshMs, [&engine] {
    HostState& h = engine.host;
    if (h.taskbarRefreshTimer) engine.Machine().MessageLoop().StopTimer(*h.taskbarRefreshTimer);
    h.taskbarRefreshTimer.reset();
    if (h.overlayOn) SetTaskbarOverlay(engine, true, true);
    if (h.attentionOn) SetTaskbarAttention(engine, true, false, true);
  });
}

void HideForm(DialogForm& form) {
  form.dialog.hiddenByEngine = true;
  form.dialog.shown = false;
  if (form.dialog.window) form.dialog.window->Hide();
}

// Shows the form unless the wizard lives in the tray, where it waits to be
// shown when the wizard comes back.
void ShowOnScreen(Engine& engine, DialogForm& form, bool modal) {
  if (engine.host.hiddenInTray) {
    engine.host.showWhenRestored = &form;
    return;
  }
  platform::DialogWindow& window = DialogWindowOf(engine, form);
  window.Show(modal);
  form.dialog.shown = true;
  engine.host.taskbarWindow = window.Handle();
  engine.Machine().MessageLoop().ProcessMessages(false);
}

// The dialog takes the screen: the one shown before goes, together with
// the dialog last unbound.
void ShowForm(Engine& engine, DialogForm& form, bool modal) {
  DialogPool& pool = engine.dialogs;
  form.dialog.hiddenByEngine = false;
  form.dialog.minimised = false;
  const bool wasShown = form.dialog.shown;
  if (!wasShown) FormShow(engine, form);
  ShowOnScreen(engine, form, modal);
  if (wasShown && Composition(engine)) form.SetFlag("DoubleBuffered", true);
  if (pool.displayed && pool.displayed != &form) {
    HideForm(*pool.displayed);
    if (pool.lastUnbound && pool.lastUnbound != &form && pool.lastUnbound->dialog.window) {
      pool.lastUnbound->dialog.window->Hide();
      pool.lastUnbound->dialog.shown = false;
    }
    engine.Machine().MessageLoop().ProcessMessages(false);
  }
  pool.displayed = &form;
  ShowOnScreen(engine, form, modal);
}

// The dialog is placed where the last one was when it has the same size;
// the first dialog of a run, and one of another size, is centred.
void Place(Engine& engine, platform::DialogWindow& window) {
  DialogPool& pool = engine.dialogs;
  platform::WindowBounds bounds = window.Bounds();
  if (!pool.recentre && (bounds.width != pool.lastWidth || bounds.height != pool.lastHeight)) {
    pool.recentre = true;
  }
  if (pool.recentre) {
    window.CentreOnScreen();
    bounds = window.Bounds();
    pool.lastWidth = bounds.width;
    pool.lastHeight = bounds.height;
  } else {
    window.MoveTo(pool.lastLeft, pool.lastTop);
  }
  pool.recentre = false;
}

// The pollTimer's tick: worker mode starts and follows the worker; else,
// while the interpreter waits for a worker, the current dialog shows its
// progress.
void PollTick(Engine& engine, DialogForm& form) {
  DialogState& d = form.dialog;
  d.pollTimer.Stop();
  if (d.skipNextTick) {
    d.skipNextTick = false;
  } else if (d.workerMode) {
    std::shared_ptr<WorkerThread>& worker = engine.dialogs.workerModeThread;
    if (d.workerStarted) {
      if (!d.minimised) RefreshDialogProgress(engine, kWorkerProgress, true, 0, 0, 0);
      // The main thread learns of the worker's end here.
      if (worker && worker->HasEnded()) {
        worker->SetFinished();
        SetReserved(engine, "ZELK_thFinished", true);
      }
      if (IsTrue(engine.variables.GetVariable("ZELK_thFinished"))) d.resultCode = 1;
    } else {
      d.workerStarted = true;
      SetReserved(engine, "ZELK_thCancelled", false);
      SetReserved(engine, "ZELK_thFinished", false);
      if (worker) worker->Start(engine.Machine().MessageLoop());
    }
  } else if (engine.host.timerDrivenProgress) {
    RefreshDialogProgress(engine, kWorkerProgress, true, 0, 0, 0);
  }
  StartPollTimer(engine, form);
}

}  // namespace

platform::DialogWindow& DialogWindowOf(Engine& engine, DialogForm& form) {
  DialogState& d = form.dialog;
  if (!d.window) {
    d.events = MakeDialogEvents(engine, form);
    d.window = engine.Machine().DialogWindows().CreateDialogWindow(form, *d.events);
  }
  return *d.window;
}

void StartPollTimer(Engine& engine, DialogForm& form) {
  form.dialog.pollTimer.Start(engine.Machine().MessageLoop(), [&engine, &form] { PollTick(engine, form); });
}

// The user closes the setup while the dialog waits: the cancel question
// answered Yes. A dialog that runs a worker stays open and forwards the
// cancel to it.
namespace {
// How often a silent run's wait for the install engine looks for a close.
constexpr uint32_t kSilentPollMs = 50;

void CloseByUser(Engine& engine, DialogState& d) {
  if (!IsTrue(engine.variables.GetVariable("ZELK_IsCancelled"))) {
    engine.variables.AssignVariable("ZELK_IsCancelled", "TRUE", "ShowDesign");
  }
  if (!d.workerStarted) d.resultCode = kDialogCancel;
}
}  // namespace

DialogShown ShowDialog(Engine& engine, std::string_view key, bool modal) {
  DialogPool& pool = engine.dialogs;
  engine.variables.AssignVariable("ZELK_IsCancelled", "FALSE", "ShowDesign");
  pool.currentKey = std::string(key);
  DialogShown shown;
  if (Silent(engine)) {
    if (modal) shown.result = kDialogNext;
    return shown;
  }
  DialogForm* form = FindDialog(engine, key);
  if (!form) throw ScriptError("The dialog of line " + std::string(key) + " was not loaded");
  DialogState& d = form->dialog;
  platform::DialogWindow& window = DialogWindowOf(engine, *form);
  Place(engine, window);
  engine.variables.AssignVariable("ZELK_IsCancelled", "FALSE", "ShowDesign");
  d.notModal = !modal;
  if (modal) {
    d.resultCode = kDialogOpen;
    ShowForm(engine, *form, true);
    if (!Composition(engine)) form->SetFlag("DoubleBuffered", false);
    while (d.resultCode == kDialogOpen) {
      engine.Machine().MessageLoop().ProcessMessages(true);
      if (d.resultCode == kDialogOpen && CloseRequested(engine)) CloseByUser(engine, d);
    }
    shown.result = d.resultCode;
    if (shown.result == kDialogCustom) shown.customResult = d.customResult;
    pool.currentKey.clear();
  } else {
    shown.window = window.Handle();
    ShowForm(engine, *form, false);
    if (!Composition(engine)) form->SetFlag("DoubleBuffered", false);
  }
  const platform::WindowBounds bounds = window.Bounds();
  pool.lastLeft = bounds.left;
  pool.lastTop = bounds.top;
  return shown;
}

void HideCurrentDialog(Engine& engine) {
  DialogPool& pool = engine.dialogs;
  DialogForm* form = pool.currentKey.empty() ? nullptr : FindDialog(engine, pool.currentKey);
  // A modal dialog stays on the screen after its wait; it is the one to go.
  if (!form) form = pool.displayed;
  if (form) {
    HideForm(*form);
    engine.host.taskbarWindow = 0;
    if (pool.lastUnbound && pool.lastUnbound->dialog.window) {
      pool.lastUnbound->dialog.window->Hide();
      pool.lastUnbound->dialog.shown = false;
    }
    engine.Machine().MessageLoop().ProcessMessages(false);
    if (pool.displayed == form) pool.displayed = nullptr;
    if (form->dialog.window) {
      const platform::WindowBounds bounds = form->dialog.window->Bounds();
      pool.lastLeft = bounds.left;
      pool.lastTop = bounds.top;
    }
  }
  pool.currentKey.clear();
}

void SetWorkerMode(Engine& engine, bool on, std::shared_ptr<WorkerThread> worker) {
  DialogPool& pool = engine.dialogs;
  if (on && Silent(engine)) {
    SetReserved(engine, "ZELK_thCancelled", false);
    SetReserved(engine, "ZELK_thFinished", false);
    if (worker) {
      worker->Start(engine.Machine().MessageLoop());
      // In pieces, so that the user closing the setup is seen meanwhile: the
      // worker is then asked to stop, as a confirmed cancel asks it.
      while (!worker->HasEnded()) {
        worker->WaitForEnd(kSilentPollMs);
        worker->RunMainThreadCall();
        if (!worker->TerminateRequested() && CloseRequested(engine)) {
          engine.variables.AssignVariable("ZELK_IsCancelled", "TRUE", "Close");
          worker->RequestTerminate();
        }
      }
      worker->SetFinished();
    }
    SetReserved(engine, "ZELK_thFinished", true);
    return;
  }
  DialogForm* form = FindDialog(engine, pool.currentKey);
  if (!form) return;
  DialogState& d = form->dialog;
  if (on) {
    pool.workerModeThread = std::move(worker);
    d.workerStarted = false;
    d.skipNextTick = false;
    d.workerMode = true;
    StartPollTimer(engine, *form);
  } else {
    d.skipNextTick = true;
    // A dialog done with its worker must not end a later modal display
    // with the worker's result.
    d.workerMode = false;
  }
}

int AskUser(Engine& engine, DialogForm& form, const std::string& text, uint32_t style) {
  const platform::WindowHandle owner = form.dialog.window ? form.dialog.window->Handle() : 0;
  return engine.ShowMessage(text, style, owner);
}

std::optional<std::string> AskForFolder(Engine& engine, DialogForm& form) {
  const platform::WindowHandle owner = form.dialog.window ? form.dialog.window->Handle() : 0;
  SetTaskbarAttention(engine, true, false);
  std::optional<std::string> folder = engine.Machine().Questions().BrowseForFolder(owner, "", "");
  SetTaskbarAttention(engine, false, false);
  return folder;
}

void FormShow(Engine& engine, DialogForm& form) {
  DialogState& d = form.dialog;
  const platform::DisplayTraits display = engine.Machine().DialogWindows().Display();
  if (engine.Machine().SystemInfo().Version().AtLeast(6, 1)) RefreshTaskbarSoon(engine);
  CaptureTargetFolder(engine, form);
  const bool glass = form.Flag("GlassFrame.Enabled");
  if (glass && !d.glassScaled) {
    for (const char* margin :
         {"GlassFrame.Left", "GlassFrame.Top", "GlassFrame.Right", "GlassFrame.Bottom"}) {
      form.SetInt(margin, std::lround(static_cast<double>(form.Int(margin)) * display.dpi / 96));
    }
    d.glassScaled = true;
  }
  d.captionHidden = glass && display.visualStyles &&
                    (form.Int("GlassFrame.Top") > 0 || form.Flag("GlassFrame.SheetOfGlass"));
  for (Component* c : form.Components()) {
    if (!c->Is("TEdit")) continue;
    const int tag = c->Tag();
    c->state.folderAutoComplete =
        tag == kTargetEditTag ||
        (tag == kFolderRefreshTag && !c->Hint().empty() && form.FindComponent(c->Hint()));
  }
  if (Composition(engine)) form.SetFlag("DoubleBuffered", true);
}

bool FormCloseQuery(Engine& engine, DialogForm& form) {
  if (form.dialog.hiddenByEngine) return true;
  if (engine.host.trayIconVisible) {
    RestoreWizard(engine);
  } else if (form.dialog.window) {
    engine.Machine().DialogWindows().RestoreWindow(form.dialog.window->Handle());
  }
  return false;
}

void FormMinimised(Engine& engine, DialogForm& form) {
  form.dialog.minimised = true;
  if (engine.host.trayIconVisible) HideWizardInTray(engine);
}

}  // namespace qm
