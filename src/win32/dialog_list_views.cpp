// Tree views and check list boxes: the system's tree and list view controls
// with check box images, their items kept in step with the model.
#include <algorithm>
#include <cstring>

#include "win32/dialog_controls.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// Check boxes drawn by the system, unchecked then checked, after an empty
// image: the layout state images have (state 1 unchecked, 2 checked).
HIMAGELIST CheckImages(int size) {
  // Three images: index 0 blank, then the unchecked and checked boxes, so state index n shows
  // image n.
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 3, 0);
  if (!list) return nullptr;
  HDC screen = GetDC(nullptr);
  // The bitmaps are made compatible with the screen so their colour format matches the display.
  HDC dc = CreateCompatibleDC(screen);
  for (int image = 0; image < 3; ++image) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    if (image > 0) {
      // The box is inset one pixel on each side within the image.
      RECT box = {1, 1, size - 1, size - 1};
      DrawFrameControl(dc, &box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | DFCS_FLAT | (image == 2 ? DFCS_CHECKED : 0));
    }
    // The bitmap is taken out of the memory DC before the list copies it.
    SelectObject(dc, previous);
    // The empty image is all mask; the boxes have none. (Masking them with
    // CLR_NONE took the black tick for the mask colour under Wine, and the
    // ticked box drew empty.)
    if (image == 0) {
      ImageList_AddMasked(list, bitmap, GetSysColor(COLOR_WINDOW));
    } else {
      ImageList_Add(list, bitmap, nullptr);
    }
    // The image list keeps its own copy, so each bitmap is deleted after it is added.
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return list;
}

bool SameNodes(const std::vector<TreeNode>& a, const std::vector<TreeNode>& b) {
  // Deep comparison of text, the three image indexes and all children; any difference means the
  // items must change.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const TreeNode& x = a[i];
    const TreeNode& y = b[i];
    if (x.text != y.text || x.imageIndex != y.imageIndex || x.selectedIndex != y.selectedIndex ||
        x.stateIndex != y.stateIndex || !SameNodes(x.children, y.children)) {
      return false;
    }
  }
  return true;
}

// Compares only the child counts at every level; equal shapes let Apply change items in place
// instead of rebuilding them.
bool SameShape(const std::vector<TreeNode>& a, const std::vector<TreeNode>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameShape(a[i].children, b[i].children)) return false;
  }
  return true;
}

bool AnyState(const std::vector<TreeNode>& nodes) {
  // True when any node at any depth carries a state image, which is what makes a tree show check
  // boxes.
  return std::ranges::any_of(
      nodes, [](const TreeNode& node) { return node.stateIndex > 0 || AnyState(node.children); });
}

class TreeViewView : public ControlView {
 public:
  using ControlView::ControlView;
  ~TreeViewView() override {
    // The window is destroyed first because the image list is still set as its state list.
    DestroyWindow();
    if (images_) ImageList_Destroy(images_);
  }
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP;
    if (model_.Flag("ShowLines")) style |= TVS_HASLINES;
    if (model_.Flag("ShowButtons")) style |= TVS_HASBUTTONS;
    if (model_.Flag("ShowRoot")) style |= TVS_LINESATROOT;
    if (!model_.Flag("HideSelection")) style |= TVS_SHOWSELALWAYS;
    if (model_.Flag("RowSelect")) style |= TVS_FULLROWSELECT;
    if (model_.Flag("HotTrack")) style |= TVS_TRACKSELECT;
    // Tooltips are turned off unless the ToolTips flag is set.
    if (!model_.Flag("ToolTips")) style |= TVS_NOTOOLTIPS;
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, WC_TREEVIEWW);
    // Subclassing routes the tree's keyboard messages through Subclassed.
    Subclass(window_, this);
    shown_.clear();
    items_.clear();
    // `built_` false makes the next Apply build every item from scratch.
    built_ = false;
  }
  void Apply() override {
    const std::vector<TreeNode>& nodes = model_.Nodes();
    // Check boxes are state images: a feature tree's show each feature's
    // selection, other trees' the states their nodes carry.
    const bool featureTree = model_.state.featureTree;
    const bool stateImages = featureTree || AnyState(nodes);
    if (stateImages && !images_) images_ = CheckImages(dialog_.Scale(16));
    // Trees here never show normal icons; only state images are used.
    SendMessageW(window_, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    SendMessageW(window_, TVM_SETIMAGELIST, TVSIL_STATE,
                 reinterpret_cast<LPARAM>(stateImages ? images_ : nullptr));
    if (!built_ || !SameNodes(nodes, shown_)) {
      // Same shape but other texts or states: items are updated in place. Any other change deletes
      // all items and inserts them again, which rebuilds `items_` in depth-first order.
      if (built_ && SameShape(nodes, shown_)) {
        size_t next = 0;
        Update(nodes, next);
      } else {
        SendMessageW(window_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        items_.clear();
        Insert(TVI_ROOT, nodes, {});
        // A rebuilt feature tree opens every node so all features are visible.
        if (featureTree) {
          for (const Item& item : items_)
            SendMessageW(window_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item.handle));
        }
      }
      shown_ = nodes;
      built_ = true;
    }
    HTREEITEM selected = nullptr;
    // The item whose index path equals the model's selected node is selected; no match yields
    // null, which clears the selection.
    for (const Item& item : items_) {
      if (item.path == model_.state.selectedNode) selected = item.handle;
    }
    // The selection is sent only when it differs, so an unchanged tree sends no change notices.
    if (reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CARET, 0)) !=
        selected) {
      SendMessageW(window_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
    }
    SendMessageW(window_, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(dialog_.ColorOf(model_)));
    SendMessageW(window_, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(dialog_.FontColorOf(model_)));
  }
  bool Notify(NMHDR& header, LRESULT& result) override {
    if (dialog_.Applying()) return false;
    // Both the wide and the narrow selection code are handled, in case the control sends either.
    if (header.code == TVN_SELCHANGEDW || header.code == TVN_SELCHANGEDA) {
      auto& change = reinterpret_cast<NMTREEVIEWW&>(header);
      const Item* item = Find(change.itemNew.hItem);
      // A handle that is not one of `items_` gives an empty path.
      model_.state.selectedNode = item ? item->path : std::vector<size_t>{};
      dialog_.Report([this](DialogEvents& e) { e.NodePick(model_, model_.state.selectedNode); });
      result = 0;
      return true;
    }
    if (header.code == static_cast<UINT>(NM_CLICK) || header.code == static_cast<UINT>(NM_RCLICK)) {
      // The tree's own click handling has run by now, so the hit test sees the item under the
      // mouse.
      Clicked(header.code == static_cast<UINT>(NM_CLICK));
      result = 0;
      return true;
    }
    return false;
  }

  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Default processing runs first, so the caret has already moved for this key before the toggle
    // reads it.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_KEYUP) KeyReleased(static_cast<int>(wParam));
    // A check box toggles with the space bar as with the mouse.
    if (message == WM_KEYDOWN && wParam == VK_SPACE) {
      auto caret =
          reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_GETNEXTITEM, TVGN_CARET, 0));
      if (caret) Toggle(caret);
    }
    return result;
  }

 private:
  struct Item {
    // `path` is the chain of child indexes from the top level: {1, 0} is the first child of the
    // second top node.
    HTREEITEM handle;
    std::vector<size_t> path;
  };

  // The check box a node shows: 2 ticked, 1 empty, 0 none. A feature's
  // node image index is 1 when the feature is selected (the feature menu
  // keeps it so), and its box shows that.
  int StateImage(const TreeNode& node) const {
    // Feature nodes always show a box, ticked only when image index 1 marks the feature as
    // selected.
    if (model_.state.featureTree) return node.imageIndex == 1 ? 2 : 1;
    // Other nodes use their own state index, held to 0 (no box) through 2.
    return std::clamp(node.stateIndex, 0, 2);
  }

  TVITEMW Attributes(const TreeNode& node, std::wstring& text) const {
    // `pszText` borrows `text`, so the caller's string must outlive the message that sends the
    // item.
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_STATE;
    item.pszText = text.data();
    item.stateMask = TVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(StateImage(node));
    return item;
  }

  void Insert(HTREEITEM parent, const std::vector<TreeNode>& nodes,
              const std::vector<size_t>& path) {
    // Items are inserted depth-first and `items_` records them in that order, which Update relies
    // on to match nodes to handles.
    for (size_t i = 0; i < nodes.size(); ++i) {
      std::wstring text = Widen(nodes[i].text);
      TVINSERTSTRUCTW insert{};
      insert.hParent = parent;
      insert.hInsertAfter = TVI_LAST;
      insert.item = Attributes(nodes[i], text);
      auto handle = reinterpret_cast<HTREEITEM>(
          SendMessageW(window_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
      // A failed insert skips the node together with all its children.
      if (!handle) continue;
      std::vector<size_t> childPath = path;
      childPath.push_back(i);
      items_.push_back({handle, childPath});
      Insert(handle, nodes[i].children, childPath);
    }
  }

  // The same tree with other texts or images: the items change in place,
  // so nothing scrolls or collapses.
  void Update(const std::vector<TreeNode>& nodes, size_t& next) {
    // Walks the nodes in the same depth-first order as Insert, with `next` counting through
    // `items_` across the recursion.
    for (const TreeNode& node : nodes) {
      if (next >= items_.size()) return;
      std::wstring text = Widen(node.text);
      TVITEMW item = Attributes(node, text);
      item.mask |= TVIF_HANDLE;
      item.hItem = items_[next++].handle;
      SendMessageW(window_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      Update(node.children, next);
    }
  }

  const Item* Find(HTREEITEM handle) const {
    for (const Item& item : items_) {
      if (item.handle == handle) return &item;
    }
    return nullptr;
  }

  TreeNode* NodeOf(const std::vector<size_t>& path) {
    // Follows the index path into the live model; an out-of-range index or an empty path gives
    // null.
    std::vector<TreeNode>* level = &model_.Nodes();
    TreeNode* node = nullptr;
    for (size_t index : path) {
      if (index >= level->size()) return nullptr;
      node = &(*level)[index];
      level = &node->children;
    }
    return node;
  }

  void Toggle(HTREEITEM handle) {
    const Item* item = Find(handle);
    TreeNode* node = item ? NodeOf(item->path) : nullptr;
    // Only nodes that already carry a box (state above 0) toggle.
    if (!node || node->stateIndex <= 0) return;
    // 2 becomes 1 and any other positive state becomes 2, so a state of 3 toggles to 2.
    node->stateIndex = node->stateIndex == 2 ? 1 : 2;
    // The model changed in place, so `shown_` is refreshed to match, and the next Apply neither
    // rebuilds nor resends this item.
    shown_ = model_.Nodes();
    TVITEMW change{};
    change.mask = TVIF_HANDLE | TVIF_STATE;
    change.hItem = handle;
    change.stateMask = TVIS_STATEIMAGEMASK;
    change.state = INDEXTOSTATEIMAGEMASK(node->stateIndex);
    SendMessageW(window_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
  }

  // A click after the button went up: a check box toggles; a click on a
  // feature's box (or its icon) asks for its menu, at the mouse, as the
  // feature's selection changes only through the menu.
  void Clicked(bool left) {
    // GetMessagePos gives the position of the last message; the casts to short keep the negative
    // coordinates of monitors left of or above the main one.
    const DWORD position = GetMessagePos();
    TVHITTESTINFO hit{};
    const POINT screen = {static_cast<short>(LOWORD(position)),
                          static_cast<short>(HIWORD(position))};
    hit.pt = screen;
    ScreenToClient(window_, &hit.pt);
    SendMessageW(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    const bool featureTree = model_.state.featureTree;
    // In ordinary trees a left click on a box toggles it; feature trees never toggle here.
    if ((hit.flags & TVHT_ONITEMSTATEICON) && left && !featureTree) Toggle(hit.hItem);
    const Item* item = Find(hit.hItem);
    // In feature trees either button on the box or the icon asks for the feature's menu at the
    // mouse.
    if (!item || !featureTree || !(hit.flags & (TVHT_ONITEMSTATEICON | TVHT_ONITEMICON))) return;
    const std::vector<size_t> node = item->path;
    dialog_.Report([&](DialogEvents& e) { e.NodeMenu(model_, node, screen.x, screen.y); });
  }

  // The context-menu key asks for the selected feature's menu, at the
  // bottom-right corner of its text; other keys are reported as they are.
  void KeyReleased(int key) {
    // The menu key needs a selected item in a feature tree; otherwise it is reported like any
    // other key.
    auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CARET, 0));
    const Item* item = caret ? Find(caret) : nullptr;
    if (key == VK_APPS && item && model_.state.featureTree) {
      RECT text{};
      // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT, and TRUE asks for
      // the text's rectangle only.
      std::memcpy(&text, &caret, sizeof caret);
      SendMessageW(window_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
      POINT corner = {text.right, text.bottom};
      ClientToScreen(window_, &corner);
      const std::vector<size_t> node = item->path;
      dialog_.Report([&](DialogEvents& e) { e.NodeMenu(model_, node, corner.x, corner.y); });
      return;
    }
    dialog_.Report([&](DialogEvents& e) { e.KeyUp(model_, key, false); });
  }

  HIMAGELIST images_ = nullptr;
  std::vector<TreeNode> shown_;
  std::vector<Item> items_;
  bool built_ = false;
};

// A check list box: a list view in report style without header, one column
// as wide as the control, with check boxes.
class CheckListView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    // LVS_SINGLESEL keeps at most one selected row, which ItemIndex mirrors.
    DWORD style = WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, WC_LISTVIEWW);
    // With check boxes on, state image 1 is an empty box and 2 a ticked one, the values Apply and
    // Notify test.
    SendMessageW(window_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // The width is replaced on every Apply by the client width.
    column.cx = 100;
    SendMessageW(window_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    shown_.clear();
  }
  void Apply() override {
    StringList items = model_.Lines("Items.Strings");
    std::vector<bool>& checked = model_.state.checked;
    // The checked list is grown or cut to the item count; new items start unchecked.
    checked.resize(items.size(), false);
    // Items are replaced only when their texts change, since deleting them also drops the boxes
    // and the selection.
    if (items != shown_) {
      SendMessageW(window_, LVM_DELETEALLITEMS, 0, 0);
      for (size_t i = 0; i < items.size(); ++i) {
        std::wstring text = Widen(items[i]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = text.data();
        SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      }
      shown_ = items;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      // Each box is set only when it differs from the model, so unchanged rows send no change
      // notices.
      const UINT state = INDEXTOSTATEIMAGEMASK(checked[i] ? 2 : 1);
      if ((SendMessageW(window_, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) !=
          state) {
        LVITEMW item{};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = state;
        SendMessageW(window_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
      }
    }
    // Only the row at ItemIndex is selected and focused; -1 or an out-of-range index leaves none
    // selected.
    const int64_t index = model_.Int("ItemIndex");
    for (size_t i = 0; i < items.size(); ++i) {
      const bool on = static_cast<int64_t>(i) == index;
      if (((SendMessageW(window_, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) != 0) !=
          on) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = on ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        SendMessageW(window_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
      }
    }
    RECT client;
    GetClientRect(window_, &client);
    // The one column fills the client width, and is never narrower than 20 pixels.
    SendMessageW(window_, LVM_SETCOLUMNWIDTH, 0, std::max<LONG>(client.right, 20));
    const COLORREF color = dialog_.ColorOf(model_);
    SendMessageW(window_, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color));
    SendMessageW(window_, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color));
    SendMessageW(window_, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(dialog_.FontColorOf(model_)));
  }
  bool Notify(NMHDR& header, LRESULT& result) override {
    if (header.code != LVN_ITEMCHANGED || dialog_.Applying()) return false;
    auto& change = reinterpret_cast<NMLISTVIEW&>(header);
    result = 0;
    // Changes that are not state changes, or not for one row, are marked handled and ignored.
    if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return true;
    const auto index = static_cast<size_t>(change.iItem);
    // A change in the state-image bits is a box being ticked or cleared; the model's list is grown
    // if the row lies past its end.
    if ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) {
      std::vector<bool>& checked = model_.state.checked;
      if (index >= checked.size()) checked.resize(index + 1, false);
      const bool on = (change.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
      checked[index] = on;
      dialog_.Report([&](DialogEvents& e) { e.ItemCheck(model_, index, on); });
    }
    // Only a row becoming selected sets ItemIndex and reports the pick.
    if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED)) {
      model_.SetInt("ItemIndex", change.iItem);
      dialog_.Report([&](DialogEvents& e) { e.ItemPick(model_, {index}); });
    }
    return true;
  }

 private:
  StringList shown_;
};

}  // namespace

std::unique_ptr<ControlView> MakeTreeView(Win32DialogWindow& dialog, Component& c) {
  return std::make_unique<TreeViewView>(dialog, c);
}

std::unique_ptr<ControlView> MakeCheckListView(Win32DialogWindow& dialog, Component& c) {
  return std::make_unique<CheckListView>(dialog, c);
}

}  // namespace qm::platform::win32
