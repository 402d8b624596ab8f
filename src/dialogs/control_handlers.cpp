/*
 * Dispatches a dialog control's events to handlers looked up by the name the control's event
 * holds, through the static table built in Handlers(). Almost every handler follows the same path:
 * it returns at once while the dialog is being prepared, writes the control's value into the
 * variable its Hint names, does its own extra steps (info labels, folder controls, focus, feature
 * menus) and then evaluates the dialog's rules. Buttons report their outcome through the form's
 * DialogState (resultCode, customResult), and the component list and tree record the focused item
 * in focusedComponent for the info labels. PreparationEvents feeds three preparation events into
 * the same RunControlHandler path.
 */
#include "dialogs/control_handlers.h"

#include <algorithm>
#include <unordered_map>

#include "dialogs/dialog_rules.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/dialog_services.h"
#include "dialogs/dialog_text.h"
#include "dialogs/feature_menu.h"
#include "dialogs/folder_browsing.h"
#include "dialogs/html_links.h"
#include "dialogs/info_labels.h"
#include "localization/engine_messages.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using Handler = void (*)(ControlEvent&);

// True while the dialog is being prepared; handlers that check it then ignore events set off by
// filling the controls, so those values are not written back into variables.
bool Preparing(const ControlEvent& e) { return e.engine.dialogs.preparing; }

void Write(ControlEvent& e, std::string_view value, std::string_view handler) {
  WriteBoundVariable(e.engine, e.control, value, handler);
}

void Rules(ControlEvent& e) { ApplyDialogRules(e.form); }

void InfoLabels(ControlEvent& e) { RefreshInfoLabels(e.engine, e.form); }

// Items of a list joined by the line marker, in list order.
std::string JoinMarked(const Component& c, const std::vector<bool>& marks) {
  // Walks only as far as the shorter of the items and the marks; for example items A, B, C with
  // marks false, true, true give "B$NEWLINE$C", and no marks give an empty string.
  const StringList items = c.Lines("Items.Strings");
  std::string text;
  bool first = true;
  for (size_t i = 0; i < items.size() && i < marks.size(); ++i) {
    if (!marks[i]) continue;
    text += (first ? "" : "$NEWLINE$") + items[i];
    first = false;
  }
  return text;
}

// The lines of a memo as one value: line breaks become markers.
std::string LinesValue(const Component& c) {
  std::string text;
  const StringList lines = c.Lines("Lines.Strings");
  // No marker after the last line: lines "x" and "y" give "x$NEWLINE$y", and an empty memo gives
  // an empty value.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "$NEWLINE$" : "") + lines[i];
  return text;
}

// ---- Buttons ----------------------------------------------------------------

// The user confirms a cancel: the run learns of it through
// ZELK_IsCancelled; a dialog that runs a worker stays open and forwards the
// cancel to it.
void CancelAction(ControlEvent& e) {
  Engine& engine = e.engine;
  const int answer =
      AskUser(engine, e.form, engine.messages.Get(kMsgCancelQuestion),
              platform::kMbYesNo | platform::kMbDefButton2 | platform::kMbIconQuestion);
  // Any answer but Yes leaves the variables, the control and the result unchanged.
  if (answer != platform::kIdYes) return;
  engine.variables.AssignVariable("ZELK_IsCancelled", "TRUE", "ShowDesign");
  // Disabling the control keeps a confirmed cancel from being asked again.
  e.control.SetFlag("Enabled", false);
  // With a worker running, resultCode stays at kDialogOpen (set by ButtonAction), so the dialog
  // stays open.
  if (!e.form.dialog.workerStarted) e.form.dialog.resultCode = kDialogCancel;
}

// Every clickable control acts by its Tag.
void ButtonAction(ControlEvent& e) {
  DialogState& d = e.form.dialog;
  // Reset before anything else, so a Tag with no role, or a click during preparation, leaves the
  // dialog open.
  d.resultCode = kDialogOpen;
  if (Preparing(e)) return;
  switch (e.control.Tag()) {
    case kButtonNext:
      d.resultCode = kDialogNext;
      break;
    case kButtonBack:
      d.resultCode = kDialogBack;
      break;
    case kButtonCancel:
      CancelAction(e);
      break;
    case kButtonBrowseTarget:
      BrowseTargetFolder(e.engine, e.form);
      break;
    case kButtonCustom:
      d.resultCode = kDialogCustom;
      d.customResult = e.control.Name();
      break;
    case kButtonBrowseVariable:
      BrowseIntoVariable(e.engine, e.form, e.control);
      break;
    default:
      break;
  }
  // Runs for every Tag, including the default case.
  Rules(e);
}

// ---- Edits ------------------------------------------------------------------

// The first direct child of `parent` whose tab order follows the control's.
Component* NextInTabOrder(Component& parent, const Component& control) {
  if (!control.Has("TabOrder")) return nullptr;
  // Only the exact next value matches: a control with TabOrder 3 hands focus to the child with 4,
  // and a gap in the numbering means no move.
  const int64_t next = control.Int("TabOrder") + 1;
  for (Component* child : parent.Children()) {
    if (child->Has("TabOrder") && child->Int("TabOrder") == next) return child;
  }
  return nullptr;
}

void MoveFocus(ControlEvent& e, Component* target) {
  // Needs both a target and a shown window.
  if (target && e.form.dialog.window) e.form.dialog.window->Focus(*target);
}

void Edit1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  const std::string text = e.control.Str("Text");
  // Written first so that the info labels, folder controls and rules below all see the new text.
  Write(e, text, "Edit1Change");
  InfoLabels(e);
  RefreshFolderControls(e.engine, e.form);
  Rules(e);
  // A full edit hands the focus on.
  const int64_t maxLength = e.control.Int("MaxLength");
  // Compares the byte length of the text: with MaxLength 5, typing "12345" moves the focus. Only
  // direct children of the form are searched.
  if (maxLength > 0 && static_cast<int64_t>(text.size()) == maxLength) {
    MoveFocus(e, NextInTabOrder(e.form, e.control));
  }
}

void MaskEdit1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, e.control.Str("Text"), "MaskEdit1Change");
  InfoLabels(e);
  RefreshFolderControls(e.engine, e.form);
  Rules(e);
}

// Nothing selected in a mask edit means its mask is filled.
void MaskEdit1KeyUp(ControlEvent& e) {
  if (Preparing(e)) return;
  // Needs a parent to search its children for the next tab stop. The value itself is written by
  // MaskEdit1Change, not here.
  if (!e.textSelected && e.control.Parent()) {
    MoveFocus(e, NextInTabOrder(*e.control.Parent(), e.control));
  }
  Rules(e);
}

void Memo1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, LinesValue(e.control), "Memo1Change");
  InfoLabels(e);
  Rules(e);
}

void RichEdit1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, LinesValue(e.control), "RichEdit1Change");
  InfoLabels(e);
  Rules(e);
}

// ---- Choices ----------------------------------------------------------------

void CheckBox1Click(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, BoolText(e.control.Flag("Checked")), "CheckBox1Click");
  Rules(e);
}

// A radio button speaks for its whole group: every radio button of the
// dialog with a Hint writes its own state.
void RadioButton1Click(ControlEvent& e) {
  if (Preparing(e)) return;
  for (Component* c : e.form.Components()) {
    // Each radio button writes its own Hint's variable, so the unchecked buttons of the group get
    // false and not just the clicked one.
    if (!c->Is("TRzRadioButton") || c->Hint().empty()) continue;
    WriteBoundVariable(e.engine, *c, BoolText(c->Flag("Checked")), "RadioButton1Click");
  }
  Rules(e);
}

void ListBox1Click(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, JoinMarked(e.control, e.control.state.selected), "ListBox1Click");
  Rules(e);
}

void ComboBox1Click(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, e.control.Str("Text"), "ComboBox1Click");
  Rules(e);
}

void ComboBox1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, e.control.Str("Text"), "ComboBox1Change");
  Rules(e);
}

void TrackBar1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  Write(e, std::to_string(e.control.Int("Position")), "TrackBar1Change");
  Rules(e);
}

void CheckListBox1Click(ControlEvent& e) {
  if (Preparing(e)) return;
  const int64_t current = e.control.Int("ItemIndex");
  const StringList items = e.control.Lines("Items.Strings");
  // ItemIndex -1 (nothing current) is skipped, and only Tag 1 marks the component list whose
  // current item feeds the info labels.
  if (current >= 0 && current < static_cast<int64_t>(items.size()) && e.control.Tag() == 1) {
    e.form.dialog.focusedComponent = items[static_cast<size_t>(current)];
    InfoLabels(e);
  }
  Rules(e);
}

// Runs during preparation too: it writes the initial check marks.
void CheckListBox1ClickCheck(ControlEvent& e) {
  if (e.control.Tag() == 1) {
    // The component list: the selection follows the user's check marks
    // (not the ones preparation wrote, which came from the selection).
    if (!Preparing(e)) TakeComponentChecks(e.engine, e.control);
    InfoLabels(e);
  } else {
    // Lists other than the component list write their checked items even during preparation, which
    // gives their variables initial values.
    Write(e, JoinMarked(e.control, e.control.state.checked), "CheckListBox1ClickCheck");
  }
  Rules(e);
}

// ---- Trees ------------------------------------------------------------------

// The node at child indices from the root, and the texts of it and its
// ancestors joined by "\".
const TreeNode* NodeAt(const Component& tree, const std::vector<size_t>& node, std::string& path) {
  const TreeNode* found = nullptr;
  const std::vector<TreeNode>* level = &tree.Nodes();
  for (size_t index : node) {
    // An index past the end of a level gives nullptr. An empty index vector also gives nullptr,
    // because found never leaves null.
    if (index >= level->size()) return nullptr;
    found = &(*level)[index];
    // For indices {1, 0}, the second root node "Docs" and its first child "Help" give the path
    // "Docs\Help".
    path += (path.empty() ? "" : "\\") + found->text;
    level = &found->children;
  }
  return found;
}

void TreeView1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  std::string path;
  // With no node selected, nothing is written, but the rules below still run.
  if (const TreeNode* node = NodeAt(e.control, e.control.state.selectedNode, path)) {
    Write(e, node->text, "TreeView1Change");
    if (e.control.Tag() == 1) {
      e.form.dialog.focusedComponent = path;
      InfoLabels(e);
    }
  }
  Rules(e);
}

void TreeView1MouseUp(ControlEvent& e) {
  if (Preparing(e)) return;
  OpenFeatureMenu(e.engine, e.form, e.control, e.node, e.x, e.y);
  InfoLabels(e);
  Rules(e);
}

void TreeView1KeyUp(ControlEvent& e) {
  if (Preparing(e)) return;
  // The menu opens only for the context-menu key; the info labels and rules are refreshed on every
  // key release.
  if (e.key == kContextMenuKey) OpenFeatureMenu(e.engine, e.form, e.control, e.node, e.x, e.y);
  InfoLabels(e);
  Rules(e);
}

// ---- Folders ----------------------------------------------------------------

// A folder control's choice: into its variable, the folder controls
// reloaded, and for Tag 1 the target folder edits follow.
void FolderChosen(ControlEvent& e, const std::string& value, const std::string& folder,
                  std::string_view handler) {
  // `value` goes into the variable, while `folder` feeds the target edits for Tag 1; file lists
  // pass a file as the value and its folder separately.
  Write(e, value, handler);
  RefreshFolderControls(e.engine, e.form);
  if (e.control.Tag() == 1) {
    SetTargetEdits(e.engine, e.form, ComposeFolderText(e.form, folder, e.engine.Codes()));
  }
  Rules(e);
}

void FileListBox1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  const std::string& file = e.control.state.selectedItem;
  // For "C:\A\b.txt" the value is the whole file name and the folder is "C:\A".
  FolderChosen(e, file, ExcludeTrailingBackslash(ExtractFilePath(file)), "FileListBox1Change");
}

void DirectoryListBox1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  FolderChosen(e, e.control.state.folder, e.control.state.folder, "DirectoryListBox1Change");
}

void DriveComboBox1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  FolderChosen(e, e.control.state.folder, e.control.state.folder, "DriveComboBox1Change");
}

void PTShellTree1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  FolderChosen(e, e.control.state.folder, e.control.state.folder, "PTShellTree1Change");
}

// Only an item that is not a folder counts; a folder is gone into instead.
void PTShellList1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  const std::string& item = e.control.state.selectedItem;
  // An empty selection or a directory returns before anything is written and before the rules run.
  if (item.empty() || platform::DirectoryExists(e.engine.FileSystem(), item)) return;
  FolderChosen(e, item, item, "PTShellList1Change");
}

void PTShellList1FolderChanged(ControlEvent& e) {
  if (Preparing(e)) return;
  const std::string& folder = e.control.state.folder;
  if (folder.empty()) return;
  FolderChosen(e, folder, folder, "PTShellList1FolderChanged");
}

void PTShellCombo1Change(ControlEvent& e) {
  if (Preparing(e)) return;
  FolderChosen(e, e.control.state.folder, e.control.state.folder, "PTShellCombo1Change");
}

// ---- Pages ------------------------------------------------------------------

void HotSpotClick(ControlEvent& e) {
  if (Preparing(e)) return;
  // The caller reads `handled` after this returns.
  e.handled = HandleHotSpot(e.engine, e.form, e.control, e.url);
}

void MetaRefresh(ControlEvent& e) {
  if (Preparing(e)) return;
  ScheduleMetaRefresh(e.engine, e.form, e.control, e.seconds, e.url);
}

const std::unordered_map<std::string_view, Handler>& Handlers() {
  // Built on first use from constant data; holds no run state.
  static const std::unordered_map<std::string_view, Handler> kHandlers = {
      {"Button1Click", ButtonAction},
      {"BitBtn1Click", ButtonAction},
      {"SpeedButton1Click", ButtonAction},
      {"RzBmpButton1Click", ButtonAction},
      {"AeroButton1Click", ButtonAction},
      {"AeroBackButton1Click", ButtonAction},
      {"AeroPngButton1Click", ButtonAction},
      {"Label1Click", ButtonAction},
      {"GlowLabel1Click", ButtonAction},
      {"Image1Click", ButtonAction},
      {"Shape1MouseUp", ButtonAction},
      {"Edit1Change", Edit1Change},
      {"MaskEdit1Change", MaskEdit1Change},
      {"MaskEdit1KeyUp", MaskEdit1KeyUp},
      {"Memo1Change", Memo1Change},
      {"RichEdit1Change", RichEdit1Change},
      {"CheckBox1Click", CheckBox1Click},
      {"RadioButton1Click", RadioButton1Click},
      {"ListBox1Click", ListBox1Click},
      {"ComboBox1Click", ComboBox1Click},
      {"ComboBox1Change", ComboBox1Change},
      {"TrackBar1Change", TrackBar1Change},
      {"CheckListBox1Click", CheckListBox1Click},
      {"CheckListBox1ClickCheck", CheckListBox1ClickCheck},
      {"TreeView1Change", TreeView1Change},
      {"TreeView1MouseUp", TreeView1MouseUp},
      {"TreeView1KeyUp", TreeView1KeyUp},
      {"FileListBox1Change", FileListBox1Change},
      {"DirectoryListBox1Change", DirectoryListBox1Change},
      {"DriveComboBox1Change", DriveComboBox1Change},
      {"PTShellTree1Change", PTShellTree1Change},
      {"PTShellList1Change", PTShellList1Change},
      {"PTShellList1FolderChanged", PTShellList1FolderChanged},
      {"PTShellCombo1Change", PTShellCombo1Change},
      {"htmlLite1HotSpotClick", HotSpotClick},
      {"htmlLite1MetaRefresh", MetaRefresh},
  };
  return kHandlers;
}

// Sends the sink's three preparation calls through RunControlHandler under the event names a
// control's handler is attached to.
class PreparationEvents : public DialogEventSink {
 public:
  explicit PreparationEvents(Engine& engine) : engine_(engine) {}
  void TreeViewChange(DialogForm& form, Component& tree) override { Run(form, tree, "OnChange"); }
  void CheckListBoxClick(DialogForm& form, Component& list) override { Run(form, list, "OnClick"); }
  void CheckListBoxClickCheck(DialogForm& form, Component& list) override {
    Run(form, list, "OnClickCheck");
  }

 private:
  void Run(DialogForm& form, Component& control, std::string_view event) {
    // The other event fields keep their defaults: no position, node, key or URL.
    ControlEvent e{engine_, form, control};
    RunControlHandler(e, event);
  }
  Engine& engine_;
};

}  // namespace

void RunControlHandler(ControlEvent& event, std::string_view eventName) {
  // A control without this event property does nothing.
  if (!event.control.Has(eventName)) return;
  const std::string name = event.control.Handler(eventName);
  auto found = Handlers().find(name);
  // A handler name missing from the table is ignored.
  if (found != Handlers().end()) found->second(event);
}

bool IsControlHandler(std::string_view name) { return Handlers().contains(name); }

void WriteBoundVariable(Engine& engine, const Component& control, std::string_view value,
                        std::string_view tag) {
  const std::string hint = control.Hint();
  if (hint.empty()) return;
  // The name comes from the Hint with its enclosing "$" pair removed, then upper-cased with the
  // engine's codes, so "$TargetDir$" writes TARGETDIR.
  engine.variables.AssignVariable(UpperCase(VariableNameOf(hint), engine.Codes()), value, tag);
}

std::unique_ptr<DialogEventSink> MakePreparationEvents(Engine& engine) {
  // The caller owns the sink, and the sink keeps a reference to the engine, so the engine must
  // outlive it.
  return std::make_unique<PreparationEvents>(engine);
}

}  // namespace qm
