// The file-system controls: file, directory, drive and filter lists, and
// the shell tree, list and combo box, each the least the system controls
// need to browse folders the way the dialogs use them.
#include <algorithm>
#include <cctype>
#include <map>

#include "text/text.h"
#include "text/win_path.h"
#include "win32/dialog_controls.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// Appends a backslash only when the text is non-empty and does not already end in one, so
// "C:\Temp" becomes "C:\Temp\" while "" stays "" and a name joined to it stays bare.
std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// A folder as the dialogs name it: a root keeps its backslash.
std::string FolderName(std::string folder) {
  // A lone drive letter such as "d" becomes "d:\"; the cast keeps isalpha defined for bytes above
  // 127.
  if (folder.size() == 1 && std::isalpha(static_cast<unsigned char>(folder[0])))
    return folder + ":\\";
  const PathRoot root = ParseRoot(folder);
  // A drive root that spans the whole text, such as "C:", gets its backslash. Anything else loses
  // trailing backslashes, but the loop stops at three characters, so "C:\" is never trimmed while
  // "C:\Temp\" becomes "C:\Temp".
  if (root.kind == PathRoot::Kind::kDrive && root.end == folder.size()) return folder + "\\";
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string CurrentFolder() {
  // The buffer starts zeroed, so a failed call yields an empty string rather than stale
  // characters.
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  return Narrow(folder);
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
  // Every separator makes a cut and empty pieces are kept, so the result always has one more part
  // than there are separators: "" gives {""} and "a||b" gives {"a", "", "b"}.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be ruled
  // out first or a missing path would count as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One listed name, relative to its folder rather than a full path; `folder` is true for
// directories.
struct Entry {
  std::string name;
  bool folder;
};

// The entries of a folder, folders first, each group sorted by name;
// `masks` (";"-separated) filters the files; names fold case with `cp`.
std::vector<Entry> ListFolder(const std::string& folder, bool files, bool folders,
                              const CodePage& cp, const std::string& masks = "*.*") {
  std::vector<Entry> entries;
  // One FindFirstFileW pass for one mask, keeping only entries whose directory bit matches
  // `wantFolders`; the search handle is closed once the pass ends.
  auto add = [&](const std::string& mask, bool wantFolders) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(WithBackslash(folder) + mask).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      const std::string name = Narrow(found.cFileName);
      const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // "." and ".." are skipped in every pass so they never appear as subfolders.
      if (name == "." || name == ".." || isFolder != wantFolders) continue;
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      // Masks may overlap, as in "*.txt;*.*", so a name already listed, compared case-blind under
      // `cp`, is not added again; each check scans all entries found so far.
      if (std::ranges::none_of(entries,
                               [&](const Entry& e) { return SameText(e.name, name, cp); })) {
        entries.push_back({name, isFolder});
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  };
  // Folders are searched with "*" whatever the masks, so a file filter never hides subfolders.
  if (folders) add("*", true);
  if (files) {
    // An empty mask list falls back to "*.*"; each piece is trimmed and blank pieces, as in
    // "*.txt;;", are skipped.
    for (const std::string& mask : SplitText(masks.empty() ? "*.*" : masks, ';')) {
      if (!Trim(mask).empty()) add(Trim(mask), false);
    }
  }
  // Folders sort before files and each group sorts by upper-cased name; the stable sort keeps find
  // order among names that fold to the same text.
  std::stable_sort(entries.begin(), entries.end(), [&cp](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return UpperCase(a.name, cp) < UpperCase(b.name, cp);
  });
  return entries;
}

std::vector<std::string> Drives() {
  std::vector<std::string> drives;
  wchar_t buffer[256] = {};
  // The call fills the buffer with entries such as "C:\", each ending in a null, and returns the
  // characters written without the final null; passing 255 leaves the last slot as a terminator.
  const DWORD length = GetLogicalDriveStringsW(255, buffer);
  // Each step jumps past one entry and its null, and stops at the empty entry that ends the
  // sequence or at `length`.
  for (const wchar_t* drive = buffer; drive < buffer + length && *drive;
       drive += lstrlenW(drive) + 1) {
    drives.push_back(Narrow(drive));
  }
  return drives;
}

std::string VolumeLabel(const std::string& root) {
  // Returns "" both when the volume cannot be read and when it has no label, so callers show just
  // the letter in either case.
  wchar_t label[MAX_PATH + 1] = {};
  // Removable drives without a medium would ask the user; they are asked nothing.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  const bool known = GetVolumeInformationW(Widen(root).c_str(), label, MAX_PATH, nullptr, nullptr,
                                           nullptr, nullptr, 0);
  // SetErrorMode is process-wide, so the previous mode is restored as soon as the one query is
  // done.
  SetErrorMode(previous);
  return known ? Narrow(label) : "";
}

// Tells a linked control (DirList, FileList) to show another folder or mask.
void FollowLink(Win32DialogWindow& dialog, const Component& model, std::string_view link,
                const std::string& folder, const std::string* mask = nullptr) {
  // `link` names a property whose text is another component's name; a missing property or an
  // unknown component leaves everything as it was.
  if (!model.Has(link)) return;
  Component* target = dialog.Form().FindComponent(model.Str(link));
  if (!target) return;
  // An empty folder leaves the target's folder alone, which lets the filter combo change only the
  // mask.
  if (!folder.empty()) target->state.folder = folder;
  // The mask is set only on targets that already have a Mask property, so a linked directory list
  // ignores it.
  if (mask && target->Has("Mask")) target->SetStr("Mask", *mask);
  // The target is not applied here; the dialog is asked to refresh later so the change shows on
  // its next pass.
  dialog.RefreshLater();
}

// Shared by the file and directory lists; `shown_` is what the list box last got from ShowStrings
// and is cleared with each new window, since a new list box starts empty.
class ListBase : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    // LBS_NOTIFY makes the box send the selection-change and double-click codes that Command
    // handles; a "bsSingle" border style adds WS_BORDER.
    return WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
           (model_.Str("BorderStyle") == "bsSingle" ? WS_BORDER : 0);
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, L"LISTBOX");
    shown_.clear();
  }
  HBRUSH ControlColor(HDC dc) override {
    // The text and background come from the dialog's colours, and the returned brush paints the
    // rest of the box.
    const COLORREF color = dialog_.ColorOf(model_);
    SetTextColor(dc, dialog_.FontColorOf(model_));
    SetBkColor(dc, color);
    return dialog_.Brush(color);
  }

 protected:
  void Fill(const std::vector<std::string>& lines) {
    ShowStrings(window_, LB_RESETCONTENT, LB_ADDSTRING, lines, shown_);
  }
  std::vector<std::string> shown_;
};

class FileListView : public ListBase {
 public:
  using ListBase::ListBase;
  void Apply() override {
    const std::string folder = Folder();
    std::vector<std::string> names;
    // Files only, filtered by the component's Mask property.
    for (const Entry& entry : ListFolder(folder, true, false, model_.Codes(), model_.Str("Mask")))
      names.push_back(entry.name);
    // The model's item strings are rewritten only when the names differ from what is shown; an
    // ItemIndex past the new end, say 5 with 3 names, becomes -1.
    if (names != shown_) {
      model_.SetLines("Items.Strings", StringList(names.begin(), names.end()));
      if (model_.Int("ItemIndex") >= static_cast<int64_t>(names.size()))
        model_.SetInt("ItemIndex", -1);
    }
    Fill(names);
    const int64_t index = model_.Int("ItemIndex");
    // The selection is sent only when it differs; an ItemIndex of -1 passed to LB_SETCURSEL clears
    // it.
    if (SendMessageW(window_, LB_GETCURSEL, 0, 0) != index)
      SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  void Command(int code) override {
    // Selection changes made while the dialog applies the model are not reported back to it.
    if (code != LBN_SELCHANGE || dialog_.Applying()) return;
    const LRESULT index = SendMessageW(window_, LB_GETCURSEL, 0, 0);
    // ItemIndex is stored even when nothing is selected (-1), before the range check.
    model_.SetInt("ItemIndex", index);
    if (index < 0 || static_cast<size_t>(index) >= shown_.size()) return;
    // The pick reports a full path, the folder joined to the chosen name.
    const std::string file = WithBackslash(Folder()) + shown_[static_cast<size_t>(index)];
    dialog_.Report([&](DialogEvents& e) { e.FolderPick(model_, file); });
  }

 private:
  std::string Folder() const {
    // An empty folder in the state means the process's current directory.
    return model_.state.folder.empty() ? CurrentFolder() : FolderName(model_.state.folder);
  }
};

// The folder, its ancestors from the root, and its subfolders, indented
// like a tree; a double click opens a folder.
class DirectoryListView : public ListBase {
 public:
  using ListBase::ListBase;
  void Apply() override {
    // An empty state folder is filled in with the current directory, so Open and linked controls
    // see a real folder afterwards.
    std::string folder =
        model_.state.folder.empty() ? CurrentFolder() : FolderName(model_.state.folder);
    if (model_.state.folder.empty()) model_.state.folder = folder;
    paths_.clear();
    std::vector<std::string> lines;
    // The chain from the root down to the folder.
    std::vector<std::string> chain;
    // Walks up from the folder, putting each ancestor at the front; searching from size-2 skips
    // the step's own trailing backslash, so "C:\A\B" leads to "C:\A" and then to its root, where
    // the three-character limit stops the walk.
    for (std::string at = folder; !at.empty();) {
      chain.insert(chain.begin(), at);
      const size_t slash = at.find_last_of('\\', at.size() > 3 ? at.size() - 2 : 0);
      if (at.size() <= 3 || slash == std::string::npos) break;
      at = FolderName(at.substr(0, slash + 1));
    }
    size_t depth = 0;
    for (const std::string& step : chain) {
      // Each step's line is its last component, two spaces deeper per level; the root, at depth 0,
      // shows its whole text.
      const size_t slash = step.find_last_of('\\', step.size() > 3 ? step.size() - 1 : 0);
      const std::string name = depth == 0 ? step : step.substr(slash + 1);
      lines.push_back(std::string(depth * 2, ' ') + name);
      paths_.push_back(step);
      ++depth;
    }
    // The folder itself is the last line of the chain, and it is the one selected.
    selected_ = static_cast<int>(paths_.size()) - 1;
    // Subfolders sit one level deeper than the folder; `paths_` grows in step with `lines`, so a
    // list index maps straight to the folder it opens.
    for (const Entry& entry : ListFolder(folder, false, true, model_.Codes())) {
      lines.push_back(std::string(depth * 2, ' ') + entry.name);
      paths_.push_back(WithBackslash(folder) + entry.name);
    }
    Fill(lines);
    if (SendMessageW(window_, LB_GETCURSEL, 0, 0) != selected_)
      SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(selected_), 0);
  }
  void Command(int code) override {
    // Only a double click opens a folder; a single click just moves the selection.
    if (code != LBN_DBLCLK || dialog_.Applying()) return;
    const LRESULT index = SendMessageW(window_, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= paths_.size()) return;
    Open(paths_[static_cast<size_t>(index)]);
  }
  void Open(const std::string& folder) {
    // The list is refilled first, so it shows the new folder before the linked file list and the
    // event handlers hear of it.
    model_.state.folder = FolderName(folder);
    Apply();
    FollowLink(dialog_, model_, "FileList", model_.state.folder);
    dialog_.Report([this](DialogEvents& e) { e.FolderPick(model_, model_.state.folder); });
  }

 private:
  std::vector<std::string> paths_;
  int selected_ = -1;
};

class ComboBase : public ControlView {
 public:
  using ControlView::ControlView;
  // A drop-down list has no edit field, so the text can only be one of the items.
  DWORD CreationStyle() const override { return WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST; }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, L"COMBOBOX", CreationStyle());
    shown_.clear();
  }
  RECT WindowRect() const override {
    RECT rect = bounds;
    // Adds eight rows of 16 scaled units to the height, which is room for the list when it drops
    // down.
    rect.bottom += dialog_.Scale(16) * 8;
    return rect;
  }

 protected:
  void Fill(const std::vector<std::string>& lines, int selected) {
    ShowStrings(window_, CB_RESETCONTENT, CB_ADDSTRING, lines, shown_);
    // The selection is sent only when it differs; -1 clears it.
    if (SendMessageW(window_, CB_GETCURSEL, 0, 0) != selected)
      SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }
  // Returns -1 when nothing is selected.
  int Selected() const { return static_cast<int>(SendMessageW(window_, CB_GETCURSEL, 0, 0)); }
  std::vector<std::string> shown_;
};

class DriveComboView : public ComboBase {
 public:
  using ComboBase::ComboBase;
  void Apply() override {
    drives_ = Drives();
    std::vector<std::string> lines;
    // Letters are upper-cased only for "tcUpperCase"; any other TextCase gives lower case.
    const bool upper = model_.Str("TextCase") == "tcUpperCase";
    // The raw state folder is used here, not FolderName, since only its first character is
    // compared.
    std::string current = model_.state.folder.empty() ? CurrentFolder() : model_.state.folder;
    int selected = -1;
    for (size_t i = 0; i < drives_.size(); ++i) {
      // "C:\" gives the letter "C:", shown as "c:" or as "c: [Data]" when the volume has a label.
      std::string letter = drives_[i].substr(0, 2);
      letter = upper ? UpperCase(letter, model_.Codes()) : LowerCase(letter, model_.Codes());
      const std::string label = VolumeLabel(drives_[i]);
      lines.push_back(label.empty() ? letter : letter + " [" + label + "]");
      // The drive whose letter matches the folder's first character, compared case-blind, becomes
      // the selection.
      if (!current.empty() &&
          SameText(drives_[i].substr(0, 1), current.substr(0, 1), model_.Codes()))
        selected = static_cast<int>(i);
    }
    Fill(lines, selected);
  }
  void Command(int code) override {
    if (code != CBN_SELCHANGE || dialog_.Applying()) return;
    const int index = Selected();
    if (index < 0 || static_cast<size_t>(index) >= drives_.size()) return;
    // The drive's root, such as "D:\", becomes the folder, and the linked directory list follows
    // it.
    model_.state.folder = drives_[static_cast<size_t>(index)].substr(0, 1) + ":\\";
    FollowLink(dialog_, model_, "DirList", model_.state.folder);
    dialog_.Report([this](DialogEvents& e) { e.FolderPick(model_, model_.state.folder); });
  }

 private:
  std::vector<std::string> drives_;
};

class FilterComboView : public ComboBase {
 public:
  using ComboBase::ComboBase;
  void Apply() override {
    // "Text files (*.txt)|*.txt|All files|*.*": descriptions and masks.
    const std::vector<std::string> parts = SplitText(model_.Str("Filter"), '|');
    std::vector<std::string> lines;
    masks_.clear();
    // Parts are taken in pairs, so a trailing description without a mask is dropped; "A|*.a|B"
    // gives one line.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      lines.push_back(parts[i]);
      masks_.push_back(parts[i + 1]);
    }
    // The current selection is read before the refill and kept if still in range; otherwise the
    // first filter is chosen, or none when the list is empty.
    const int selected = Selected() >= 0 && static_cast<size_t>(Selected()) < lines.size()
                             ? Selected()
                             : (lines.empty() ? -1 : 0);
    Fill(lines, selected);
  }
  void Command(int code) override {
    if (code != CBN_SELCHANGE || dialog_.Applying()) return;
    const int index = Selected();
    if (index < 0 || static_cast<size_t>(index) >= masks_.size()) return;
    // The empty folder leaves the linked file list's folder alone and changes only its mask.
    FollowLink(dialog_, model_, "FileList", "", &masks_[static_cast<size_t>(index)]);
  }

 private:
  std::vector<std::string> masks_;
};

// The shell tree: the drives, and below them the folders, read when a
// node is opened.
class ShellTreeView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    // TVS_LINESATROOT together with TVS_HASBUTTONS gives the drive nodes their own expand buttons.
    DWORD style = WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT;
    if (!model_.Flag("HideSelection")) style |= TVS_SHOWSELALWAYS;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, WC_TREEVIEWW, CreationStyle(), WS_EX_CLIENTEDGE);
    paths_.clear();
    shownFolder_.clear();
    // `applyingTree_` counts the tree's own changes so Notify does not report selections it makes
    // itself; a counter rather than a flag allows nesting.
    ++applyingTree_;
    // Each drive node shows "C:" and maps to the path "C:\".
    for (const std::string& drive : Drives()) Add(TVI_ROOT, drive.substr(0, 2), drive);
    --applyingTree_;
  }
  void Apply() override {
    const std::string folder = model_.state.folder.empty() ? "" : FolderName(model_.state.folder);
    // The tree is walked again only when the folder differs from the one last shown; a user's pick
    // sets `shownFolder_` in Notify, so it does not bounce back into Reveal.
    if (folder == shownFolder_) return;
    shownFolder_ = folder;
    ++applyingTree_;
    // An empty folder reveals nothing, and the current selection stays as it is.
    HTREEITEM item = Reveal(folder);
    if (item) SendMessageW(window_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    --applyingTree_;
  }
  bool Notify(NMHDR& header, LRESULT& result) override {
    auto& tree = reinterpret_cast<NMTREEVIEWW&>(header);
    // Subfolders are read only when a node first opens; returning FALSE lets the expansion go
    // ahead.
    if (header.code == TVN_ITEMEXPANDINGW && tree.action == TVE_EXPAND) {
      Expand(tree.itemNew.hItem);
      result = FALSE;
      return true;
    }
    if (header.code == TVN_SELCHANGEDW && applyingTree_ == 0 && !dialog_.Applying()) {
      auto found = paths_.find(tree.itemNew.hItem);
      if (found == paths_.end()) return false;
      // The node's stored path, which ends in a backslash, is normalised before it becomes the
      // model's folder.
      model_.state.folder = FolderName(found->second);
      shownFolder_ = model_.state.folder;
      dialog_.Report([this](DialogEvents& e) { e.FolderPick(model_, model_.state.folder); });
      result = 0;
      return true;
    }
    return false;
  }

 private:
  HTREEITEM Add(HTREEITEM parent, const std::string& name, const std::string& path) {
    std::wstring text = Widen(name);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    insert.item.pszText = text.data();
    // Every new node claims one child so it gets an expand button before its folder is read;
    // Expand clears this when the folder has no subfolders.
    insert.item.cChildren = 1;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(window_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // Paths are stored with a trailing backslash, so a prefix test in Reveal matches whole
    // components: "C:\App\" is not a prefix of "C:\Apple\".
    if (item) paths_[item] = WithBackslash(path);
    return item;
  }
  void Expand(HTREEITEM item) {
    // A node that already has children was read before and is left as it is.
    if (SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))) return;
    auto found = paths_.find(item);
    if (found == paths_.end()) return;
    const std::string path = found->second;
    const std::vector<Entry> folders = ListFolder(path, false, true, model_.Codes());
    for (const Entry& entry : folders) Add(item, entry.name, path + entry.name);
    // An empty folder loses the expand button it was given in Add.
    if (folders.empty()) {
      TVITEMW none{};
      none.mask = TVIF_HANDLE | TVIF_CHILDREN;
      none.hItem = item;
      none.cChildren = 0;
      SendMessageW(window_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&none));
    }
  }
  // Opens the nodes down to `folder` and returns its node.
  HTREEITEM Reveal(const std::string& folder) {
    // Starting at the roots, it descends through the first child whose path prefixes the target,
    // reading and opening it, until a path equals the target; a folder missing from the tree, such
    // as a hidden one, returns the deepest node found on the way, or null.
    if (folder.empty()) return nullptr;
    HTREEITEM level = TVI_ROOT;
    HTREEITEM found = nullptr;
    std::string target = WithBackslash(folder);
    for (bool progress = true; progress;) {
      progress = false;
      auto child = reinterpret_cast<HTREEITEM>(
          SendMessageW(window_, TVM_GETNEXTITEM, level == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD,
                       level == TVI_ROOT ? 0 : reinterpret_cast<LPARAM>(level)));
      for (; child; child = reinterpret_cast<HTREEITEM>(SendMessageW(
                        window_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
        const std::string& path = paths_[child];
        if (!StartsWithText(target, path, model_.Codes())) continue;
        found = child;
        if (SameText(path, target, model_.Codes())) return found;
        // Expand reads the children before TVM_EXPAND, whose expanding notification then finds
        // them already there and reads nothing more.
        Expand(child);
        SendMessageW(window_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child));
        level = child;
        progress = true;
        break;
      }
    }
    return found;
  }

  // Maps each node handle to its folder path, always ending in a backslash.
  std::map<HTREEITEM, std::string> paths_;
  std::string shownFolder_;
  int applyingTree_ = 0;
};

// The shell list: the folders and files of a folder; a double click opens
// a folder.
class ShellListView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    const std::string view = model_.Str("ViewStyle");
    DWORD style = WS_TABSTOP | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE;
    // Any other ViewStyle, including none, falls back to the list style.
    style |= view == "vsReport"      ? LVS_REPORT
             : view == "vsList"      ? LVS_LIST
             : view == "vsSmallIcon" ? LVS_SMALLICON
                                     : LVS_LIST;
    if (!model_.Flag("MultiSelect")) style |= LVS_SINGLESEL;
    if (!model_.Flag("HideSelection")) style |= LVS_SHOWSELALWAYS;
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, WC_LISTVIEWW);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    // The single "Name" column is what the report style shows; the other styles do not use it.
    column.cx = 200;
    wchar_t name[] = L"Name";
    column.pszText = name;
    SendMessageW(window_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    shownFolder_.clear();
    // `filled_` forces the first Apply to fill even when the folder equals the cleared
    // `shownFolder_`.
    filled_ = false;
  }
  void Apply() override {
    const std::string folder =
        model_.state.folder.empty() ? CurrentFolder() : FolderName(model_.state.folder);
    // Refills only when the folder changed, so the user's selection and scroll position survive
    // other applies.
    if (filled_ && folder == shownFolder_) return;
    filled_ = true;
    shownFolder_ = folder;
    // `filling_` silences Notify while items are deleted and inserted.
    ++filling_;
    SendMessageW(window_, LVM_DELETEALLITEMS, 0, 0);
    entries_ = ListFolder(folder, true, true, model_.Codes());
    for (size_t i = 0; i < entries_.size(); ++i) {
      // Folders are shown in brackets, as "[Docs]", to tell them from files.
      std::wstring text =
          Widen(entries_[i].folder ? "[" + entries_[i].name + "]" : entries_[i].name);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = text.data();
      SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    --filling_;
  }
  bool Notify(NMHDR& header, LRESULT& result) override {
    if (filling_ || dialog_.Applying()) return false;
    auto& list = reinterpret_cast<NMLISTVIEW&>(header);
    const bool inRange = list.iItem >= 0 && static_cast<size_t>(list.iItem) < entries_.size();
    // Only a change from unselected to selected counts, so deselection and repeated notices report
    // nothing.
    if (header.code == LVN_ITEMCHANGED && inRange && (list.uNewState & LVIS_SELECTED) &&
        !(list.uOldState & LVIS_SELECTED)) {
      const std::string path =
          WithBackslash(shownFolder_) + entries_[static_cast<size_t>(list.iItem)].name;
      // Selecting a folder changes nothing until it is opened.
      if (!IsFolder(path)) dialog_.Report([&](DialogEvents& e) { e.FolderPick(model_, path); });
      result = 0;
      return true;
    }
    // A double click on a folder opens it: the folder joined to the name becomes the state folder,
    // Apply refills the list, and a FolderChange is reported; double clicks elsewhere are
    // swallowed.
    if (header.code == static_cast<UINT>(NM_DBLCLK)) {
      auto& activate = reinterpret_cast<NMITEMACTIVATE&>(header);
      if (activate.iItem >= 0 && static_cast<size_t>(activate.iItem) < entries_.size() &&
          entries_[static_cast<size_t>(activate.iItem)].folder) {
        model_.state.folder =
            WithBackslash(shownFolder_) + entries_[static_cast<size_t>(activate.iItem)].name;
        Apply();
        dialog_.Report([this](DialogEvents& e) { e.FolderChange(model_, model_.state.folder); });
      }
      result = 0;
      return true;
    }
    return false;
  }

 private:
  std::vector<Entry> entries_;
  std::string shownFolder_;
  bool filled_ = false;
  int filling_ = 0;
};

// The shell combo box: the drives and, when it is deeper, the folder shown.
class ShellComboView : public ComboBase {
 public:
  using ComboBase::ComboBase;
  void Apply() override {
    // `paths_` is rebuilt in step with the lines, so a combo index maps to the folder it opens.
    paths_.clear();
    std::vector<std::string> lines;
    const std::string folder = model_.state.folder.empty() ? "" : FolderName(model_.state.folder);
    int selected = -1;
    for (const std::string& drive : Drives()) {
      lines.push_back(drive.substr(0, 2));
      paths_.push_back(drive);
      // The drive whose root equals the folder, as "C:\" for "C:", is selected.
      if (!folder.empty() && SameText(WithBackslash(folder), drive, model_.Codes()))
        selected = static_cast<int>(paths_.size()) - 1;
      // A folder deeper than its root adds an indented line under its drive and takes the
      // selection: "C:\Temp" gives "C:", then "  C:\Temp" at index 1.
      if (selected < 0 && folder.size() > 3 &&
          SameText(folder.substr(0, 3), drive, model_.Codes())) {
        lines.push_back("  " + folder);
        paths_.push_back(folder);
        selected = static_cast<int>(paths_.size()) - 1;
      }
    }
    Fill(lines, selected);
  }
  void Command(int code) override {
    if (code != CBN_SELCHANGE || dialog_.Applying()) return;
    const int index = Selected();
    if (index < 0 || static_cast<size_t>(index) >= paths_.size()) return;
    model_.state.folder = FolderName(paths_[static_cast<size_t>(index)]);
    dialog_.Report([this](DialogEvents& e) { e.FolderPick(model_, model_.state.folder); });
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<ControlView> MakeFolderView(Win32DialogWindow& dialog, Component& c) {
  // Each known class gets its view; any other component falls through to the shell combo box.
  if (c.Is("TFileListBox")) return std::make_unique<FileListView>(dialog, c);
  if (c.Is("TDirectoryListBox")) return std::make_unique<DirectoryListView>(dialog, c);
  if (c.Is("TDriveComboBox")) return std::make_unique<DriveComboView>(dialog, c);
  if (c.Is("TFilterComboBox")) return std::make_unique<FilterComboView>(dialog, c);
  if (c.Is("TPTShellTree")) return std::make_unique<ShellTreeView>(dialog, c);
  if (c.Is("TPTShellList")) return std::make_unique<ShellListView>(dialog, c);
  return std::make_unique<ShellComboView>(dialog, c);
}

}  // namespace qm::platform::win32
