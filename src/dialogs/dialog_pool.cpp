/*
 * Keeps the preloaded wizard forms by key, together with the caption templates, and sets up and
 * ends the run's shared dialog state. InitDialogPool comes first, PreloadDialog fills or refills a
 * slot, FindDialog looks one up, and FreeDialogPool ends it all. Before a form is dropped, Forget
 * hides its window and clears every run pointer that could still name it.
 */
#include "dialogs/dialog_pool.h"

#include <stdexcept>

#include "dialogs/cancel_watchdogs.h"
#include "dialogs/control_handlers.h"
#include "dialogs/dialog_run_state.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/dialog_text.h"
#include "dialogs/form_text.h"
#include "dialogs/host_state.h"
#include "dialogs/pin_option.h"
#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

// The form is read and built before any pool slot is touched, so a missing or invalid definition
// throws and leaves the pool as it was.
std::unique_ptr<DialogForm> LoadDialogForm(Engine& engine, const std::string& definitionPath) {
  auto bytes = platform::ReadWholeFile(engine.FileSystem(), definitionPath);
  if (!bytes) throw std::runtime_error("Cannot open file \"" + definitionPath + "\"");
  std::unique_ptr<DialogForm> form =
      BuildDialogForm(LoadFormDefinition(*bytes, engine.Codes()), engine.Codes());
  // The form's run state starts afresh, and the Hint then holds the definition's file name, which
  // the caption template keys of its controls begin with.
  form->dialog = DialogState{};
  form->SetStr("Hint", ExtractFileName(definitionPath));
  // A missing rules file leaves the dialog without rules.
  if (auto rules = platform::ReadWholeFile(engine.FileSystem(), definitionPath + ".tulf")) {
    form->dialog.rulesText = TextLines(*rules);
  }
  return form;
}

// Nothing of the run may point at a form that goes.
void Forget(Engine& engine, DialogForm& form) {
  DialogPool& pool = engine.dialogs;
  if (form.dialog.window) form.dialog.window->Hide();
  if (pool.lastUnbound == &form) pool.lastUnbound = nullptr;
  if (pool.displayed == &form) pool.displayed = nullptr;
  if (engine.host.showWhenRestored == &form) engine.host.showWhenRestored = nullptr;
}

}  // namespace

const std::string* DialogPool::CaptionTemplate(std::string_view key) const {
  // Keys are folded to upper case with the engine's code page, so "Dlg.Label1" and "DLG.LABEL1"
  // find the same template.
  auto found = captionTemplates_.find(UpperCase(key, *cp_));
  return found == captionTemplates_.end() ? nullptr : &found->second;
}

const std::string& DialogPool::StoreCaptionTemplate(std::string_view key, std::string text) {
  // try_emplace leaves an existing template in place, so the first text stored for a key stays in
  // force and later texts are dropped.
  return captionTemplates_.try_emplace(UpperCase(key, *cp_), std::move(text)).first->second;
}

void InitDialogPool(Engine& engine, const std::string& supportFolder) {
  DialogPool& pool = engine.dialogs;
  pool.supportFolder_ = IncludeTrailingBackslash(supportFolder);
  pool.supportFolderBare_ = ExcludeTrailingBackslash(supportFolder);
  pool.recentre = true;
  pool.entries_.clear();
  pool.currentKey.clear();
  pool.ownEvents_ = MakePreparationEvents(engine);
  pool.events = pool.ownEvents_.get();
  // The host's watchdogs serve every wait for a worker of the run.
  if (!engine.host.watchdogs) engine.host.watchdogs = MakeCancelWatchdogs(engine);
  // The watchdogs are made once and kept by the host; the run only borrows them, and
  // FreeDialogPool drops that borrowed pointer before resetting them.
  engine.dialogRun.watchdogs = engine.host.watchdogs.get();
  // A run starts uncancelled; progress refreshes read this variable to report the user's cancel.
  engine.variables.AssignVariable("ZELK_IsCancelled", "FALSE", "ShowDesign");
}

DialogForm& PreloadDialog(Engine& engine, const std::string& key,
                          const std::string& definitionPath) {
  std::unique_ptr<DialogForm> form = LoadDialogForm(engine, definitionPath);
  DialogPool& pool = engine.dialogs;
  const std::string stored = UpperCase(key, engine.Codes());
  DialogForm* loaded = nullptr;
  // A matching slot has its old form forgotten and then replaced; the assignment destroys the old
  // form only after Forget has cleared the pointers to it.
  for (DialogPool::Entry& entry : pool.Entries()) {
    if (SameText(entry.key, stored, engine.Codes())) {
      Forget(engine, *entry.form);
      entry.form = std::move(form);
      loaded = entry.form.get();
    }
  }
  if (!loaded) {
    pool.Entries().push_back({stored, std::move(form)});
    loaded = pool.Entries().back().form.get();
  }
  StartPollTimer(engine, *loaded);
  return *loaded;
}

DialogForm* FindDialog(Engine& engine, std::string_view key) {
  for (DialogPool::Entry& entry : engine.dialogs.Entries()) {
    if (SameText(entry.key, key, engine.Codes())) return entry.form.get();
  }
  return nullptr;
}

void FreeDialogPool(Engine& engine) {
  DialogPool& pool = engine.dialogs;
  // Forget runs on each form before the entries are cleared, so no run pointer outlives its form.
  for (DialogPool::Entry& entry : pool.entries_) Forget(engine, *entry.form);
  pool.entries_.clear();
  pool.captionTemplates_.clear();
  pool.currentKey.clear();
  pool.lastUnbound = nullptr;
  pool.displayed = nullptr;
  pool.workerModeThread.reset();
  // The host form goes with the pool: its timers and its watchdogs.
  HostState& host = engine.host;
  if (host.taskbarRefreshTimer) engine.Machine().MessageLoop().StopTimer(*host.taskbarRefreshTimer);
  host.taskbarRefreshTimer.reset();
  StopPinOptions(engine);
  if (engine.dialogRun.watchdogs == host.watchdogs.get()) engine.dialogRun.watchdogs = nullptr;
  host.watchdogs.reset();
}

}  // namespace qm
