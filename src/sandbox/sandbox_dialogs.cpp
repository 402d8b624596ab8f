/*
 * Stands in for the wizard's dialog windows without drawing anything. Showing a dialog writes the
 * state of every journaled control to the journal, and later changes are journaled as differences
 * against what was last written. SandboxDialogs keeps the windows in stacking order: Raise moves a
 * window to the end and the destructor's Forget removes it. Its Act lets the topmost visible
 * window take one step. Each display takes the next "Dialog <name>" section of the answers;
 * SandboxDialogWindow::Act plays them one at a time through Perform and Apply, which turn them
 * into DialogEvents calls. On a modal dialog with no answers left, it clicks the default button
 * once.
 */
#include "sandbox/sandbox_dialogs.h"

#include <algorithm>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_text.h"
#include "sandbox/sandbox_user_interface.h"
#include "script/variable_store.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const char* Truth(bool value) { return value ? "TRUE" : "FALSE"; }

// Journal values: lists of items joined by "|".
std::string JoinItems(const std::vector<std::string>& items) {
  std::string text;
  // The separator goes only between items: {"a","b"} gives "a|b", and an empty list gives "".
  for (const std::string& item : items) text += (text.empty() ? "" : "|") + item;
  return text;
}

std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  // Each part passes through Trim and empty parts are dropped, so "a| |b|" gives {"a","b"}.
  for (const std::string& part : Split(text, "|")) {
    std::string item = Trim(part);
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// These are the classes whose answer is played as a click; labels, images and shapes are included.
// A component is tested against each name through Is.
bool IsClickable(const Component& c) {
  for (const char* cls : {"TButton", "TBitBtn", "TSpeedButton", "TRzBmpButton", "TAeroBackButton",
                          "TAeroPngButton", "TLabel", "TGlowLabel", "TImage", "TShape"}) {
    if (c.Is(cls)) return true;
  }
  return false;
}

// These are folder and drive pickers. ControlFields reports their state.folder, and Apply turns
// their answers into FolderPick or FolderChange.
bool IsFolderControl(const Component& c) {
  for (const char* cls : {"TDirectoryListBox", "TPTShellTree", "TPTShellCombo", "TPTShellList",
                          "TFileListBox", "TDriveComboBox"}) {
    if (c.Is(cls)) return true;
  }
  return false;
}

bool IsTextControl(const Component& c) {
  return c.Is("TEdit") || c.Is("TMaskEdit") || c.Is("TMemo") || c.Is("TRichEdit");
}

// What the user sees of a control's text: an edit's text, a memo's lines, a
// caption.
std::optional<std::string> VisibleText(const Component& c) {
  // Memos and rich edits are tested first, so their multi-line Lines.Strings is used ahead of any
  // Text property they also have.
  if (c.Is("TMemo") || c.Is("TRichEdit")) return LinesText(c.Lines("Lines.Strings"));
  if (c.Has("Text")) return c.Str("Text");
  if (c.Has("Caption")) return c.Str("Caption");
  return std::nullopt;
}

// Depth-first with each parent before its children, each as a full backslash path: a root "Main"
// with a child "Docs" gives "Main", then "Main\Docs".
void NodePaths(const std::vector<TreeNode>& nodes, const std::string& prefix,
               std::vector<std::string>& out) {
  for (const TreeNode& node : nodes) {
    out.push_back(prefix + node.text);
    NodePaths(node.children, prefix + node.text + "\\", out);
  }
}

// Follows one index per level. An index past the end of its level gives "", and so does an empty
// index list, which means no selection.
std::string NodePath(const std::vector<TreeNode>& nodes, const std::vector<size_t>& indices) {
  std::string path;
  const std::vector<TreeNode>* level = &nodes;
  for (size_t index : indices) {
    if (index >= level->size()) return "";
    path += (path.empty() ? "" : "\\") + (*level)[index].text;
    level = &(*level)[index].children;
  }
  return path;
}

// The node at a path of texts ("Main\Docs", letter case ignored).
std::optional<std::vector<size_t>> FindNode(const std::vector<TreeNode>& nodes,
                                            const std::string& path, const CodePage& cp) {
  std::vector<size_t> indices;
  const std::vector<TreeNode>* level = &nodes;
  for (const std::string& part : Split(path, "\\")) {
    auto found = std::find_if(level->begin(), level->end(),
                              [&](const TreeNode& node) { return SameText(node.text, part, cp); });
    if (found == level->end()) return std::nullopt;
    indices.push_back(static_cast<size_t>(found - level->begin()));
    level = &found->children;
  }
  // A path that yields no parts finds no node.
  if (indices.empty()) return std::nullopt;
  return indices;
}

// Items and marks are paired by position, stopping at the shorter list: items {"A","B","C"} with
// marks {false,true} give {"B"}.
std::vector<std::string> MarkedItems(const Component& c, const std::vector<bool>& marks) {
  const StringList items = c.Lines("Items.Strings");
  std::vector<std::string> marked;
  for (size_t i = 0; i < items.size() && i < marks.size(); ++i) {
    if (marks[i]) marked.push_back(items[i]);
  }
  return marked;
}

// Everything the journal shows of a control.
Fields ControlFields(const Component& c) {
  // Refresh looks each field up by name and value, so the order here shapes only the journal line:
  // class first, then text, then class-specific fields, then enabled and visible.
  Fields f{{"class", std::string(c.Class().name)}};
  if (auto text = VisibleText(c)) f.emplace_back("text", *text);
  if (c.Is("TRzCheckBox") || c.Is("TRzRadioButton")) {
    f.emplace_back("checked", Truth(c.Flag("Checked")));
  }
  // File and directory list boxes leave their items out; the folder field carries their state
  // instead.
  if (c.Has("Items.Strings") && !c.Is("TFileListBox") && !c.Is("TDirectoryListBox")) {
    f.emplace_back("items", JoinItems(c.Lines("Items.Strings")));
  }
  if (c.Is("TListBox")) f.emplace_back("selected", JoinItems(MarkedItems(c, c.state.selected)));
  if (c.Is("TCheckListBox")) f.emplace_back("checks", JoinItems(MarkedItems(c, c.state.checked)));
  if (c.Is("TTreeView") || c.Is("TPTShellTree")) {
    std::vector<std::string> paths;
    NodePaths(c.Nodes(), "", paths);
    // An empty tree writes no "nodes" field, but "selected" is always written, possibly as "".
    if (!paths.empty()) f.emplace_back("nodes", JoinItems(paths));
    f.emplace_back("selected", NodePath(c.Nodes(), c.state.selectedNode));
  }
  if (c.Is("TProgressBar") || c.Is("TTrackBar")) {
    f.emplace_back("min", std::to_string(c.Int("Min")));
    f.emplace_back("max", std::to_string(c.Int("Max")));
    f.emplace_back("position", std::to_string(c.Int("Position")));
  }
  if (c.Is("TProgressBar")) f.emplace_back("style", c.Str("Style"));
  if (c.Is("TGauge")) {
    f.emplace_back("min", std::to_string(c.Int("MinValue")));
    f.emplace_back("max", std::to_string(c.Int("MaxValue")));
    f.emplace_back("position", std::to_string(c.Int("Progress")));
  }
  if (IsFolderControl(c)) f.emplace_back("folder", c.state.folder);
  if (c.Is("THTMLViewer") || c.Is("TFlashFrame")) f.emplace_back("document", c.state.document);
  f.emplace_back("enabled", Truth(c.Flag("Enabled")));
  f.emplace_back("visible", Truth(c.Flag("Visible")));
  return f;
}

// Only visual classes that are not form designer components are journaled; Perform also refuses
// any other component as "no such control".
bool Journaled(const Component& c) { return c.Class().visual && !IsFormDesignerComponent(c); }

std::optional<bool> ParseCheck(const std::string& value) {
  // Words are matched with SameAscii, and "-1" also counts as checked. Any other value gives
  // nullopt, which Apply refuses as "not a check state".
  for (const char* yes : {"checked", "true", "yes", "1", "-1"}) {
    if (SameAscii(value, yes)) return true;
  }
  for (const char* no : {"unchecked", "false", "no", "0"}) {
    if (SameAscii(value, no)) return false;
  }
  return std::nullopt;
}

// "<click>" (like an empty value) is a plain click or toggle; "<end>" scrolls a memo to its end.
constexpr const char* kClick = "<click>";
constexpr const char* kEnd = "<end>";
constexpr const char* kWaitKey = "<wait>";
constexpr const char* kCloseKey = "<close>";
constexpr const char* kMinimiseKey = "<minimise>";
// A tree answer "node > menu item" picks the node and chooses from its menu.
constexpr std::string_view kMenuSeparator = " > ";

}  // namespace

// ---- SandboxDialogWindow ----------------------------------------------------

SandboxDialogWindow::SandboxDialogWindow(SandboxDialogs& dialogs, DialogForm& form,
                                         DialogEvents& events, WindowHandle handle)
    : dialogs_(dialogs), form_(form), events_(events), handle_(handle) {
  // MoveTo centres first to derive the width and height from the definition, then replaces the
  // position with the form's Left and Top.
  MoveTo(static_cast<int>(form.Int("Left")), static_cast<int>(form.Int("Top")));
}

// Removing the window from the stacking list keeps SandboxDialogs::Act from reaching a destroyed
// window.
SandboxDialogWindow::~SandboxDialogWindow() { dialogs_.Forget(this); }

std::string SandboxDialogWindow::Name() const {
  const std::string file = form_.Hint();
  // The comparison is on the upper-cased hint, so ".dfm" is stripped in any letter case:
  // "Setup.dfm" gives "Setup". Any other hint is returned whole.
  return EndsWith(UpperCase(file, form_.Codes()), ".DFM") ? file.substr(0, file.size() - 4) : file;
}

void SandboxDialogWindow::JournalAll() {
  // Rebuilds the baseline that Refresh compares against. Each journaled control gets one
  // Dialog.Control line: the dialog and control names, then its fields.
  shown_.clear();
  for (Component* c : form_.Components()) {
    if (!Journaled(*c)) continue;
    Fields fields = ControlFields(*c);
    Fields line{{"dialog", Name()}, {"control", c->Name()}};
    line.insert(line.end(), fields.begin(), fields.end());
    dialogs_.journal_.Record("Dialog.Control", line);
    shown_[c->Name()] = std::move(fields);
  }
  // The empty key holds the form's caption, which Refresh checks on its own.
  shown_[""] = {{"caption", form_.Str("Caption")}};
}

void SandboxDialogWindow::Show(bool modal) {
  // Showing an already visible window in the same mode only raises it. Its answers and flags are
  // kept, and no new answers section is taken.
  const bool again = visible_ && modal_ == modal;
  visible_ = true;
  modal_ = modal;
  dialogs_.Raise(this);
  if (again) return;
  defaultClicked_ = false;
  waiting_ = false;
  // Each display takes the next answers written for this dialog.
  answers_.clear();
  // Sections are looked up by "Dialog " plus Name(). Without one, the display has no answers, and
  // a modal dialog falls back to its default button.
  if (auto section = dialogs_.answers_.TakeSection("Dialog " + Name())) {
    for (auto& [control, value] : *section) answers_.push_back({control, value});
  }
  dialogs_.journal_.Record("Dialog.Show", {{"dialog", Name()},
                                           {"window", std::to_string(handle_)},
                                           {"modal", Truth(modal)},
                                           {"caption", form_.Str("Caption")},
                                           {"answers", std::to_string(answers_.size())}});
  JournalAll();
}

void SandboxDialogWindow::Hide() {
  if (!visible_) return;
  visible_ = false;
  // Answers not played before the dialog hides are journaled as Dialog.Unused and dropped; the
  // next display takes a fresh section.
  for (const DialogAnswer& left : answers_) {
    dialogs_.journal_.Record(
        "Dialog.Unused", {{"dialog", Name()}, {"control", left.control}, {"value", left.value}});
  }
  answers_.clear();
  dialogs_.journal_.Record("Dialog.Hide", {{"dialog", Name()}});
}

void SandboxDialogWindow::Refresh() {
  // While hidden or locked, nothing is compared. LockUpdates(false) calls Refresh, so changes made
  // during a lock are journaled together.
  if (!visible_ || locked_) return;
  if (form_.Str("Caption") != shown_[""].front().second) {
    shown_[""] = {{"caption", form_.Str("Caption")}};
    dialogs_.journal_.Record("Dialog.Update",
                             {{"dialog", Name()}, {"caption", form_.Str("Caption")}});
  }
  for (Component* c : form_.Components()) {
    if (!Journaled(*c)) continue;
    Fields now = ControlFields(*c);
    // operator[] gives an empty baseline to a control not present at Show, so all of that
    // control's fields count as changed.
    Fields& before = shown_[c->Name()];
    Fields changed{{"dialog", Name()}, {"control", c->Name()}};
    // Only name-value pairs not in the baseline are written; a field that drops out, such as an
    // emptied tree's nodes, writes nothing.
    for (const auto& field : now) {
      auto was = std::find(before.begin(), before.end(), field);
      if (was == before.end()) changed.push_back(field);
    }
    // changed starts with the dialog and control fields, so a size above 2 means at least one
    // field changed.
    if (changed.size() > 2) dialogs_.journal_.Record("Dialog.Update", changed);
    before = std::move(now);
  }
}

void SandboxDialogWindow::LockUpdates(bool locked) {
  locked_ = locked;
  if (!locked) Refresh();
}

void SandboxDialogWindow::Focus(Component& control) {
  if (!visible_) return;
  dialogs_.journal_.Record("Dialog.Focus", {{"dialog", Name()}, {"control", control.Name()}});
}

// The frame of a dialog border around the client area when the definition
// gives only the client size.
void SandboxDialogWindow::CentreOnScreen() {
  // Without Width or Height, 6 is added to ClientWidth and 25 to ClientHeight. For example, a 400
  // by 300 client gives 406 by 325. On a 1024 by 768 screen that gives left (1024-406)/2 = 309 and
  // top (768-325)/2 = 221.
  const int width =
      static_cast<int>(form_.Int("Width") != 0 ? form_.Int("Width") : form_.Int("ClientWidth") + 6);
  const int height = static_cast<int>(form_.Int("Height") != 0 ? form_.Int("Height")
                                                               : form_.Int("ClientHeight") + 25);
  bounds_ = {(dialogs_.screenWidth_ - width) / 2, (dialogs_.screenHeight_ - height) / 2, width,
             height};
}

void SandboxDialogWindow::MoveTo(int left, int top) {
  // Centring derives the size; the position is then replaced.
  CentreOnScreen();
  bounds_.left = left;
  bounds_.top = top;
}

Component* SandboxDialogWindow::DefaultButton() {
  for (Component* c : form_.Components()) {
    // Takes the first component in form order that has Default set and is enabled and visible. The
    // Has test leaves out components without a Default property.
    if (c->Has("Default") && c->Flag("Default") && c->Flag("Enabled") && c->Flag("Visible")) {
      return c;
    }
  }
  return nullptr;
}

bool SandboxDialogWindow::Act() {
  if (!visible_) return false;
  if (!answers_.empty()) {
    // The difference of the tick counts is read as a signed 32-bit number, so a wait still holds
    // across wraparound. For example, tick 0xFFFFFFF0 against notBefore_ 0x10 gives -32, so the
    // answer is not played yet.
    if (static_cast<int32_t>(dialogs_.clock_.TickCount() - notBefore_) < 0) return false;
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    Perform(answer, "answers");
    return true;
  }
  // Non-modal dialogs only play answers. The default button is clicked at most once per display,
  // because only Show clears defaultClicked_.
  if (!modal_ || defaultClicked_) return false;
  if (Component* button = DefaultButton()) {
    defaultClicked_ = true;
    Perform({button->Name(), ""}, "default");
    return true;
  }
  // Nothing to click yet: a rule or the progress of a worker may enable the
  // default button later.
  if (!waiting_) {
    waiting_ = true;
    dialogs_.journal_.Record("Dialog.Waiting", {{"dialog", Name()}});
  }
  return false;
}

void SandboxDialogWindow::Perform(const DialogAnswer& answer, const char* source) {
  dialogs_.journal_.Record(
      "Dialog.Answer",
      {{"dialog", Name()}, {"control", answer.control}, {"value", answer.value}, {"from", source}});
  std::string refused;
  if (SameAscii(answer.control, kWaitKey)) {
    // The "<wait>" value is in ticks. A non-number counts as 0, negatives clamp to 0, and the cap
    // of INT32_MAX keeps the signed comparison in Act valid.
    const int64_t wait = std::clamp<int64_t>(ParseInteger(answer.value).value_or(0), 0, INT32_MAX);
    notBefore_ = dialogs_.clock_.TickCount() + static_cast<uint32_t>(wait);
  } else if (SameAscii(answer.control, kCloseKey)) {
    // A close answer goes through CloseQuery; a refusal is journaled, and the window stays as it
    // is.
    if (!events_.CloseQuery()) refused = "closing refused";
  } else if (SameAscii(answer.control, kMinimiseKey)) {
    events_.Minimise();
  } else if (Component* control = form_.FindComponent(answer.control);
             !control || !Journaled(*control)) {
    refused = "no such control";
  } else if (!control->Flag("Enabled") || !control->Flag("Visible")) {
    refused = "disabled";
  } else {
    refused = Apply(*control, answer.value);
  }
  // Every answer already has its Dialog.Answer line. A refused answer adds a Dialog.Refused line
  // with the reason, and no event is sent.
  if (!refused.empty()) {
    dialogs_.journal_.Record(
        "Dialog.Refused", {{"dialog", Name()}, {"control", answer.control}, {"reason", refused}});
  }
}

std::string SandboxDialogWindow::Apply(Component& c, const std::string& value) {
  // What an action asks in turn (the cancel question, the folder picker,
  // the feature menu) takes the rest of its answer.
  auto withQuestion = [&](std::optional<std::string> question, auto action) {
    // questionAnswer_ holds the rest of the answer only while the action runs. A
    // TakeQuestionAnswer call inside the action gets it once, and the reset keeps an unasked
    // answer from reaching a later question.
    dialogs_.questionAnswer_ = std::move(question);
    action();
    dialogs_.questionAnswer_.reset();
  };
  if (c.Is("TRzCheckBox") || c.Is("TRzRadioButton")) {
    const bool now = c.Flag("Checked");
    // An empty value or "<click>" toggles a check box but always checks a radio button: an
    // unchecked box gives true, a checked box gives false, and a radio button gives true.
    std::optional<bool> wanted = value.empty() || SameAscii(value, kClick)
                                     ? std::optional(c.Is("TRzRadioButton") || !now)
                                     : ParseCheck(value);
    if (!wanted) return "not a check state";
    // An answer can only check a radio button; unchecking follows from checking another.
    if (c.Is("TRzRadioButton") && !*wanted) return "a radio button is unchecked by another";
    // CheckClick is sent only for a real change, so asking for the current state succeeds without
    // an event.
    if (*wanted != now) events_.CheckClick(c, *wanted);
    return "";
  }
  if (IsTextControl(c)) {
    // "<end>" asks for a scroll, not text, and is accepted only by memos and rich edits.
    if (SameAscii(value, kEnd)) {
      if (!c.Is("TMemo") && !c.Is("TRichEdit")) return "not a memo";
      events_.ScrollToEnd(c);
      return "";
    }
    if (c.Has("ReadOnly") && c.Flag("ReadOnly")) return "read-only";
    events_.TextChange(c, NewlinesFromMarkers(value, c.Codes()));
    return "";
  }
  if (c.Is("TComboBox")) {
    // An item text is matched first. Unmatched text is typed into an editable combo box, but a
    // csDropDownList refuses it.
    const int at = IndexOfText(c.Lines("Items.Strings"), value, c.Codes());
    if (at >= 0) {
      events_.ItemPick(c, {static_cast<size_t>(at)});
    } else if (c.Str("Style") == "csDropDownList") {
      return "no such item";
    } else {
      events_.TextChange(c, value);
    }
    return "";
  }
  if (c.Is("TListBox") || c.Is("TCheckListBox")) {
    const StringList items = c.Lines("Items.Strings");
    std::vector<size_t> picked;
    // "A|C" picks the indexes of A and C. One unknown item refuses the whole answer before any
    // event is sent.
    for (const std::string& item : SplitItems(value)) {
      const int at = IndexOfText(items, item, c.Codes());
      if (at < 0) return "no such item: " + item;
      picked.push_back(static_cast<size_t>(at));
    }
    if (c.Is("TListBox")) {
      // A list box without MultiSelect refuses more than one item; an empty value sends an empty
      // pick.
      if (picked.size() > 1 && !c.Flag("MultiSelect")) return "one item only";
      events_.ItemPick(c, picked);
      return "";
    }
    // A check list box: the items named carry a check mark, the others none.
    for (size_t i = 0; i < items.size(); ++i) {
      const bool wanted = std::find(picked.begin(), picked.end(), i) != picked.end();
      const bool now = i < c.state.checked.size() && c.state.checked[i];
      if (wanted == now) continue;
      events_.ItemPick(c, {i});
      events_.ItemCheck(c, i, wanted);
    }
    return "";
  }
  if (c.Is("TTrackBar")) {
    auto position = ParseInt32(value);
    if (!position) return "not a number";
    events_.PositionChange(c, *position);
    return "";
  }
  if (c.Is("TTreeView")) {
    // "Main\Docs > Open" picks the node, then opens its menu at the window's top-left with "Open"
    // as the question answer. Without the separator, substr(0, npos) takes the whole value as the
    // path.
    const size_t menu = value.find(kMenuSeparator);
    const std::string path = value.substr(0, menu);
    auto node = FindNode(c.Nodes(), path, c.Codes());
    if (!node) return "no such node";
    events_.NodePick(c, *node);
    if (menu != std::string::npos) {
      withQuestion(value.substr(menu + kMenuSeparator.size()),
                   [&] { events_.NodeMenu(c, *node, bounds_.left, bounds_.top); });
    }
    return "";
  }
  if (IsFolderControl(c)) {
    if (value.empty()) return "no folder";
    if (c.Is("TDriveComboBox")) {
      // Only the first character is used: "d" or "d:\Data" gives "d:\", with the letter's case
      // kept.
      events_.FolderPick(c, value.substr(0, 1) + ":\\");
    } else if (c.Is("TPTShellList") && EndsWith(value, "\\")) {
      events_.FolderChange(c, ExcludeTrailingBackslash(value));
    } else {
      events_.FolderPick(c, value);
    }
    return "";
  }
  if (c.Is("THTMLViewer")) {
    // When HotSpot does not take the link, the URL is journaled as Dialog.Link. Either way, the
    // answer succeeds.
    if (!events_.HotSpot(c, value)) {
      dialogs_.journal_.Record("Dialog.Link", {{"dialog", Name()}, {"url", value}});
    }
    return "";
  }
  if (IsClickable(c)) {
    std::optional<std::string> question;
    // Any other value becomes the answer to what the click asks: a button answered "Yes" is
    // clicked, and "Yes" waits for TakeQuestionAnswer.
    if (!value.empty() && !SameAscii(value, kClick)) question = value;
    withQuestion(question, [&] { events_.Click(c); });
    return "";
  }
  return "cannot be answered";
}

// ---- SandboxDialogs ---------------------------------------------------------

std::unique_ptr<DialogWindow> SandboxDialogs::Create(DialogForm& form, DialogEvents& events) {
  auto window = std::make_unique<SandboxDialogWindow>(*this, form, events, nextHandle_);
  // Handles step by 2 from nextHandle_'s start, so no two windows share one.
  nextHandle_ += 2;
  return window;
}

void SandboxDialogs::Raise(SandboxDialogWindow* window) {
  // Forgetting first keeps each window in the list once, at the end, which is the topmost place.
  Forget(window);
  windows_.push_back(window);
}

void SandboxDialogs::Forget(SandboxDialogWindow* window) { std::erase(windows_, window); }

bool SandboxDialogs::Act() {
  // acting_ makes a call that arrives while an action runs return false; that happens when the
  // action processes messages.
  if (acting_) return false;
  // Walks from the topmost window down and skips hidden ones. Only the first visible window acts,
  // even when it has nothing to do.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (!(*it)->Visible()) continue;
    acting_ = true;
    const bool acted = (*it)->Act();
    acting_ = false;
    return acted;
  }
  return false;
}

std::optional<std::string> SandboxDialogs::TakeQuestionAnswer() {
  // Moving and resetting the answer makes a second call return nullopt.
  std::optional<std::string> answer = std::move(questionAnswer_);
  questionAnswer_.reset();
  return answer;
}

}  // namespace qm::platform::sandbox
