/*
 * Turns each user action on a dialog window into model changes and script handlers.
 * DialogController first writes the new control state into the form's Component values. It then
 * runs the handler attached to the matching event through RunControlHandler, and refreshes the
 * window so the handler's changes show. It holds references to one engine and one form, which must
 * outlive it, and MakeDialogEvents hands it out as the platform's event sink.
 */
#include "dialogs/dialog_events.h"

#include "dialogs/control_handlers.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/dialog_text.h"
#include "dialogs/prepare_dialog.h"
#include "script/engine.h"
#include "text/win_path.h"

namespace qm {
namespace {

class DialogController : public platform::DialogEvents {
 public:
  DialogController(Engine& engine, DialogForm& form) : engine_(engine), form_(form) {}

  // A click on a TShape runs its OnMouseUp handler instead of OnClick.
  void Click(Component& c) override { Run(c, c.Is("TShape") ? "OnMouseUp" : "OnClick"); }

  void TextChange(Component& c, const std::string& text) override {
    // Memo and rich edit text is kept as lines and drops its rich formatting. Other controls store
    // Text only when their class has it, since an unknown property would throw.
    if (c.Is("TMemo") || c.Is("TRichEdit")) {
      c.state.richText.clear();
      c.SetLines("Lines.Strings", TextLines(text));
    } else if (c.Has("Text")) {
      c.SetStr("Text", text);
    }
    Run(c, "OnChange");
  }

  void CheckClick(Component& c, bool checked) override {
    c.SetFlag("Checked", checked);
    // Radio buttons of one parent are a group: one checked, the others not.
    if (checked && c.Is("TRzRadioButton") && c.Parent()) {
      for (Component* sibling : c.Parent()->Children()) {
        if (sibling != &c && sibling->Is("TRzRadioButton")) sibling->SetFlag("Checked", false);
      }
    }
    Run(c, "OnClick");
  }

  void ItemPick(Component& c, const std::vector<size_t>& items) override {
    const StringList texts = c.Lines("Items.Strings");
    // The first picked index becomes ItemIndex, or -1 when nothing is picked. For a list box of 4
    // items with picks {2, 5}, the marks become false, false, true, false, and ItemIndex becomes
    // 2.
    const int64_t first = items.empty() ? -1 : static_cast<int64_t>(items.front());
    if (c.Is("TListBox")) {
      c.state.selected.assign(texts.size(), false);
      for (size_t i : items) {
        if (i < texts.size()) c.state.selected[i] = true;
      }
    }
    c.SetInt("ItemIndex", first);
    // A combo box shows the picked item's text and then fires OnClick and OnChange in that order;
    // an out-of-range pick leaves Text as it was.
    if (c.Is("TComboBox")) {
      if (first >= 0 && static_cast<size_t>(first) < texts.size()) {
        c.SetStr("Text", texts[static_cast<size_t>(first)]);
      }
      Run(c, "OnClick");
      Run(c, "OnChange");
      return;
    }
    Run(c, "OnClick");
  }

  void ItemCheck(Component& c, size_t item, bool checked) override {
    std::vector<bool>& marks = c.state.checked;
    // Check marks grow on demand, so a check at item 7 on an empty list yields 8 marks.
    if (marks.size() <= item) marks.resize(item + 1, false);
    marks[item] = checked;
    Run(c, "OnClickCheck");
  }

  void PositionChange(Component& c, int position) override {
    c.SetInt("Position", position);
    Run(c, "OnChange");
  }

  void NodePick(Component& tree, const std::vector<size_t>& node) override {
    tree.state.selectedNode = node;
    Run(tree, "OnChange");
  }

  void NodeMenu(Component& tree, const std::vector<size_t>& node, int x, int y) override {
    ControlEvent e{engine_, form_, tree};
    e.node = node;
    e.x = x;
    e.y = y;
    // The context-menu key tells the OnMouseUp handler that this came from a menu request on the
    // node, at the given position.
    e.key = kContextMenuKey;
    RunControlHandler(e, "OnMouseUp");
    Shown();
  }

  void FolderPick(Component& c, const std::string& path) override {
    if (c.Is("TFileListBox") || c.Is("TPTShellList")) {
      c.state.selectedItem = path;
      // A file list box also takes the folder of the picked path, without its trailing backslash.
      if (c.Is("TFileListBox")) c.state.folder = ExcludeTrailingBackslash(ExtractFilePath(path));
    } else {
      c.state.folder = path;
    }
    Run(c, "OnChange");
  }

  void FolderChange(Component& c, const std::string& folder) override {
    c.state.folder = folder;
    // Entering another folder clears the item picked in the old one.
    c.state.selectedItem.clear();
    Run(c, "OnFolderChanged");
  }

  void KeyUp(Component& c, int virtualKey, bool textSelected) override {
    ControlEvent e{engine_, form_, c};
    e.key = virtualKey;
    e.textSelected = textSelected;
    e.node = c.state.selectedNode;
    RunControlHandler(e, "OnKeyUp");
    Shown();
  }

  // Only the memo or rich edit whose scrolling the dialog watches counts.
  void ScrollToEnd(Component& c) override {
    if (&c == form_.dialog.hookedMemo || &c == form_.dialog.hookedRichEdit) {
      MarkReadToEnd(form_, c);
      Shown();
    }
  }

  bool HotSpot(Component& viewer, const std::string& url) override {
    ControlEvent e{engine_, form_, viewer};
    e.url = url;
    RunControlHandler(e, "OnHotSpotClick");
    Shown();
    return e.handled;
  }

  void MetaRefresh(Component& viewer, int seconds, const std::string& url) override {
    ControlEvent e{engine_, form_, viewer};
    e.url = url;
    e.seconds = seconds;
    // Unlike the other events, no refresh follows this handler.
    RunControlHandler(e, "OnMetaRefresh");
  }

  bool CloseQuery() override { return FormCloseQuery(engine_, form_); }

  void Minimise() override { FormMinimised(engine_, form_); }

  void Activate(bool active) override {
    // Only activation clears the minimised mark; deactivation leaves it set.
    if (active) form_.dialog.minimised = false;
  }

 private:
  void Run(Component& c, std::string_view event) {
    ControlEvent e{engine_, form_, c};
    RunControlHandler(e, event);
    Shown();
  }
  // What the handler changed reaches the screen.
  void Shown() {
    if (form_.dialog.window) form_.dialog.window->Refresh();
  }

  Engine& engine_;
  DialogForm& form_;
};

}  // namespace

std::unique_ptr<platform::DialogEvents> MakeDialogEvents(Engine& engine, DialogForm& form) {
  return std::make_unique<DialogController>(engine, form);
}

}  // namespace qm
