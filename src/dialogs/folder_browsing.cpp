/*
 * Keeps a dialog's folder controls in step with install variables. CaptureTargetFolder records the
 * expanded TARGETDIR, and the part of it below the existing folder, when the dialog is shown.
 * BrowseTargetFolder later joins a picked folder with that part through ComposeFolderText and
 * writes the result into every Tag 2 edit, running each edit's OnChange handler.
 * BrowseIntoVariable and SetCustomDirectory store a folder in the variable named after a control.
 * RefreshFolderControls then reloads every Tag 100 control from its variable while the pool's
 * preparing flag is set. Each change ends by refreshing the info labels and applying the dialog
 * rules again.
 */
#include "dialogs/folder_browsing.h"

#include "dialogs/control_handlers.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/dialog_text.h"
#include "dialogs/info_labels.h"
#include "dialogs/prepare_dialog.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

// A folder picked over the dialog, with the taskbar progress paused; nothing
// when the user cancels (or picks nothing).
std::optional<std::string> PickFolder(Engine& engine, DialogForm& form) {
  std::optional<std::string> folder = AskForFolder(engine, form);
  // An empty answer is treated like a cancel, so callers only ever receive a non-empty folder.
  if (folder && folder->empty()) folder.reset();
  return folder;
}

// Reloads one control from the variable its hint names, and does nothing when the hint names no
// variable or the variable does not exist. Edits take the expanded text as it is. Directory and
// shell controls take it only when it is an existing folder. A file list also accepts an existing
// file by showing that file's folder and selecting the file.
void Reload(Engine& engine, Component& c) {
  const std::string name = VariableNameOf(c.Hint());
  if (name.empty() || !engine.variables.Exists(name)) return;
  const std::string value =
      CollapseBackslashes(engine.variables.ExpandVariables(engine.variables.GetVariable(name)));
  platform::FileSystem& fs = engine.FileSystem();
  const bool folder = !value.empty() && platform::DirectoryExists(fs, value);
  if (c.Is("TEdit") || c.Is("TMaskEdit")) {
    c.SetStr("Text", value);
  } else if (c.Is("TFileListBox")) {
    if (folder) {
      c.state.folder = value;
    } else if (!value.empty() && platform::FileExists(fs, value)) {
      c.state.folder = ExcludeTrailingBackslash(ExtractFilePath(value));
      c.state.selectedItem = value;
    }
  } else if (c.Is("TDirectoryListBox") || c.Is("TPTShellTree") || c.Is("TPTShellList") ||
             c.Is("TPTShellCombo")) {
    if (folder) c.state.folder = value;
  } else if (c.Is("TDriveComboBox")) {
    // The first character is taken as the drive letter, so "C:\Data" gives "C:\", which is used
    // only when that root exists. An empty value would give ":\", and the emptiness check rejects
    // it.
    const std::string drive = value.substr(0, 1) + ":\\";
    if (!value.empty() && platform::DirectoryExists(fs, drive)) c.state.folder = drive;
  }
}

}  // namespace

void CaptureTargetFolder(Engine& engine, DialogForm& form) {
  DialogState& d = form.dialog;
  d.shownTarget = CollapseBackslashes(
      engine.variables.ExpandVariables(engine.variables.GetVariable("TARGETDIR")));
  // Cleared first, so a TARGETDIR that is empty or not under the existing folder leaves no tail
  // from an earlier capture.
  d.shownTargetTail.clear();
  if (d.shownTarget.empty()) return;
  const std::string existing = ExistingTargetFolder(engine);
  const std::string target = ExcludeTrailingBackslash(d.shownTarget);
  // Only a TARGETDIR strictly longer than the existing folder it starts with has a tail. For
  // C:\Program Files\Acme\Product with C:\Program Files existing, the tail is Acme\Product once
  // the separating backslash is stripped below.
  if (StartsWithText(target, existing, engine.Codes()) && target.size() > existing.size()) {
    d.shownTargetTail = target.substr(existing.size());
    while (!d.shownTargetTail.empty() && d.shownTargetTail.front() == '\\') {
      d.shownTargetTail.erase(0, 1);
    }
  }
}

std::string ComposeFolderText(const DialogForm& form, std::string_view folder, const CodePage& cp) {
  const DialogState& d = form.dialog;
  if (d.shownTarget.empty()) return std::string(folder);
  // When the captured TARGETDIR already starts with the picked folder, the whole of it is kept.
  // Picking C:\Program Files for C:\Program Files\Acme\Product therefore changes nothing.
  if (StartsWithText(d.shownTarget, folder, cp)) return d.shownTarget;
  return IncludeTrailingBackslash(folder) + d.shownTargetTail;
}

void SetTargetEdits(Engine& engine, DialogForm& form, const std::string& text) {
  for (Component* c : form.Components()) {
    if (!c->Is("TEdit") || c->Tag() != kTargetEditTag) continue;
    c->SetStr("Text", text);
    // Each edit runs its own OnChange right after its text is set, so a handler sees its edit's
    // new text before the next edit is updated.
    ControlEvent change{engine, form, *c};
    RunControlHandler(change, "OnChange");
  }
}

void BrowseTargetFolder(Engine& engine, DialogForm& form) {
  std::optional<std::string> folder = PickFolder(engine, form);
  if (!folder) return;
  // The edits and their handlers update first, so that the labels and rules that follow read the
  // new text.
  SetTargetEdits(engine, form, ComposeFolderText(form, *folder, engine.Codes()));
  RefreshInfoLabels(engine, form);
  ApplyDialogRules(form);
}

void BrowseIntoVariable(Engine& engine, DialogForm& form, Component& control) {
  if (std::optional<std::string> folder = PickFolder(engine, form)) {
    SetCustomDirectory(engine, form, *folder, control.Name());
  }
}

void SetCustomDirectory(Engine& engine, DialogForm& form, const std::string& folder,
                        const std::string& controlName) {
  // The variable name is the control's name upper-cased with the engine's code page. The folder is
  // stored with a trailing backslash.
  engine.variables.AssignVariable(UpperCase(controlName, engine.Codes()),
                                  IncludeTrailingBackslash(folder), "SetCustomDirectoryEditText");
  RefreshInfoLabels(engine, form);
  RefreshFolderControls(engine, form);
  ApplyDialogRules(form);
}

void RefreshFolderControls(Engine& engine, DialogForm& form) {
  DialogPool& pool = engine.dialogs;
  // The earlier flag is saved and restored rather than reset to false. A refresh that runs while
  // the pool is already preparing therefore leaves it preparing.
  const bool preparing = pool.preparing;
  pool.preparing = true;
  for (Component* c : form.Components()) {
    // Form designer components are skipped, as is every control whose Tag is not 100.
    if (IsFormDesignerComponent(*c) || c->Tag() != kFolderRefreshTag) continue;
    // One control that cannot take its value does not stop the others.
    try {
      Reload(engine, *c);
    } catch (const std::exception&) {
    }
  }
  pool.preparing = preparing;
}

}  // namespace qm
