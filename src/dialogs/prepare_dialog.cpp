/*
 * Gets a loaded dialog form ready to show, and undoes that binding again. PrepareDialog fills a
 * Pass with the existing target folder, the charset override, the Windows version and the display
 * traits. It runs every non-designer component, and then the form itself, through PrepareObject.
 * PrepareObject applies each class row the object's class matches: charset, double buffering,
 * handler names, bound values, variable expansion and content loading. Info labels and dialog
 * rules follow. After the preparing flag drops, the collected trees and check lists get their
 * change events. UnbindDialog clears the same handlers and the watched memos under the same flag.
 */
#include "dialogs/prepare_dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "dialogs/content_files.h"
#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/dialog_services.h"
#include "dialogs/dialog_text.h"
#include "dialogs/info_labels.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::DirectoryExists;
using platform::FileExists;

// Both separator colours pack one byte per channel, with the lowest byte first.
constexpr int32_t kGlassSeparatorColor = 169 | 191 << 8 | 214 << 16;
constexpr int32_t kPlainSeparatorColor = 223 | 223 << 8 | 223 << 16;
constexpr const char* kSeparatorName = "ZelkSmartShape";

// Everything the rows of the preparation table share for one pass.
struct Pass {
  Engine& engine;
  DialogForm& form;
  // Set only when a charset override exists. Otherwise Charset leaves the font untouched.
  std::optional<int> charset;
  // True only for a glass-frame form drawn with composition on Windows 6.0 or later, as set in
  // PrepareDialog.
  bool doubleBuffer = false;
  platform::WindowsVersion version;
  platform::DisplayTraits display;
  std::string targetFolder;  // the existing target folder
  // Trees and check lists collected during the pass. They receive their change events only after
  // the whole form is prepared.
  std::vector<Component*> trees;
  std::vector<Component*> checkLists;

  bool Themed() const { return version.AtLeast(6, 0) && display.visualStyles; }

  void Charset(Component& c, std::string_view property = "Font.Charset") const {
    if (charset) c.SetInt(property, *charset);
  }
  void DoubleBuffer(Component& c) const { c.SetFlag("DoubleBuffered", doubleBuffer); }
  bool Exists(const std::string& folder) const {
    return !folder.empty() && DirectoryExists(engine.FileSystem(), folder);
  }
};

bool IsTag(const Component& c, int tag) { return c.Tag() == tag; }

// ---- Folders ----------------------------------------------------------------

void FileListRow(Pass& p, Component& c) {
  // The folder part of the bound value is used when that folder exists. Tag 1 then replaces it
  // with the existing target folder.
  p.Charset(c);
  p.DoubleBuffer(c);
  c.SetHandler("OnChange", "FileListBox1Change");
  if (auto value = BoundValue(p.engine, c); value && p.Exists(ExtractFilePath(*value))) {
    c.state.folder = ExtractFilePath(*value);
  }
  if (IsTag(c, 1) && p.Exists(p.targetFolder)) c.state.folder = p.targetFolder;
}

void ShellListRow(Pass& p, Component& c) {
  p.Charset(c);
  p.DoubleBuffer(c);
  c.SetFlag("HideSelection", false);
  c.SetHandler("OnChange", "PTShellList1Change");
  c.SetHandler("OnFolderChanged", "PTShellList1FolderChanged");
  if (auto value = BoundValue(p.engine, c); value && p.Exists(ExtractFilePath(*value))) {
    c.state.folder = ExtractFilePath(*value);
  }
  // Unlike the file list, Tag 1 sets the target folder here without checking that it exists.
  if (IsTag(c, 1)) c.state.folder = p.targetFolder;
}

// The directory list and the shell tree select the existing target folder,
// else its parent.
void SelectTargetOrParent(Pass& p, Component& c) {
  // For example, if the target folder is missing but its parent exists, the parent is selected. If
  // neither exists, the current folder is kept.
  if (p.Exists(p.targetFolder)) {
    c.state.folder = p.targetFolder;
  } else if (p.Exists(ParentFolder(p.targetFolder))) {
    c.state.folder = ParentFolder(p.targetFolder);
  }
}

void DirectoryListRow(Pass& p, Component& c, const char* handler, bool keepSelection) {
  p.Charset(c);
  p.DoubleBuffer(c);
  if (keepSelection) c.SetFlag("HideSelection", false);
  c.SetHandler("OnChange", handler);
  // Here the bound value itself must be an existing folder, not just its folder part.
  if (auto value = BoundValue(p.engine, c); value && p.Exists(*value)) c.state.folder = *value;
  if (IsTag(c, 1)) SelectTargetOrParent(p, c);
}

void DriveComboRow(Pass& p, Component& c) {
  p.Charset(c);
  p.DoubleBuffer(c);
  c.SetHandler("OnChange", "DriveComboBox1Change");
  // Keeps only the first character as the drive. For example, "D:\Apps\Tool" becomes "D:\".
  auto drive = [](const std::string& path) { return path.substr(0, 1) + ":\\"; };
  if (auto value = BoundValue(p.engine, c); value && !value->empty() && p.Exists(drive(*value))) {
    c.state.folder = drive(*value);
  }
  if (IsTag(c, 1) && p.Exists(p.targetFolder)) c.state.folder = drive(p.targetFolder);
}

void ShellComboRow(Pass& p, Component& c) {
  p.Charset(c);
  p.DoubleBuffer(c);
  c.SetHandler("OnChange", "PTShellCombo1Change");
  if (auto value = BoundValue(p.engine, c); value && p.Exists(*value)) c.state.folder = *value;
  // Only the drive letter is handed over.
  if (IsTag(c, 1)) c.state.folder = p.targetFolder.substr(0, 1);
}

// ---- Texts ------------------------------------------------------------------

void ProgressPosition(Pass& p, Component& c, std::string_view property) {
  // An empty PROGRESS leaves the position as designed. A value that is not a number gives 100.
  // Numbers are clamped, so "150" gives 100 and "-5" gives 0.
  const std::string progress = p.engine.variables.GetVariable("PROGRESS");
  if (progress.empty()) return;
  auto number = ParseInteger(progress);
  c.SetInt(property, number ? std::clamp<int64_t>(*number, 0, 100) : 100);
}

void ProgressTextRow(Pass& p, Component& c) {
  if (IsTag(c, 1)) c.SetStr("Caption", p.engine.variables.GetVariable("PROGRESSTEXT"));
}

// Items through the caption pipeline, then the empty ones dropped.
void ItemsThroughPipeline(Pass& p, Component& c) {
  // The empty items are dropped after the pipeline, so items that expand to nothing disappear as
  // well.
  RunCaptionPipeline(p.engine, p.form, c, TextSlot::kItems);
  StringList items = c.Lines("Items.Strings");
  std::erase(items, std::string());
  c.SetLines("Items.Strings", items);
}

int IndexOfItem(const Component& c, std::string_view value, const CodePage& cp) {
  return IndexOfText(c.Lines("Items.Strings"), value, cp);
}

void EditRow(Pass& p, Component& c, bool collapse) {
  p.Charset(c);
  p.DoubleBuffer(c);
  // TEdit collapses backslashes in its bound value; TMaskEdit shows the bound value unchanged.
  if (collapse) {
    c.SetHandler("OnChange", "Edit1Change");
  } else {
    c.SetHandler("OnChange", "MaskEdit1Change");
    c.SetHandler("OnKeyUp", "MaskEdit1KeyUp");
  }
  // The order decides what wins: first the template, then the translation, then the bound value.
  // Only a text that is still empty falls back to the default for its tag.
  RestoreCaptionTemplate(p.engine, p.form, c, TextSlot::kText);
  if (DialogLanguageActive(p.engine)) {
    c.SetStr("Text", TranslationLookup(p.engine, p.form, c).value_or(""));
  }
  if (auto value = BoundValue(p.engine, c)) c.SetStr("Text", collapse ? CollapseBackslashes(*value) : *value);
  static constexpr const char* kDefaults[] = {"$STARTMENU$", "$TARGETDIR$", "$USERNAME$",
                                              "$USERCOMPANY$"};
  const int tag = c.Tag();
  // Tags 1 to 4 select from kDefaults. For example, an empty edit with Tag 2 gets the expanded
  // TARGETDIR, with backslashes collapsed.
  if (c.Str("Text").empty() && tag >= 1 && tag <= 4) {
    c.SetStr("Text", CollapseBackslashes(p.engine.variables.ExpandVariables(kDefaults[tag - 1])));
  }
}

// ---- Memo and rich edit -----------------------------------------------------

bool HasVerticalBar(const Component& c) {
  const std::string bars = c.Str("ScrollBars");
  return bars == "ssVertical" || bars == "ssBoth";
}

// Scroll bars for the content of a memo, measured with its font: a
// horizontal bar when a line is as wide as the client area (without word
// wrap), a vertical one when the lines are as tall. Bars present stay.
void FitMemoScrollBars(Pass& p, Component& memo) {
  const std::vector<std::string> style = memo.SetMembers("Font.Style");
  const platform::FontMetrics font = p.engine.Machine().DialogWindows().MeasureFont(
      memo.Str("Font.Name"), static_cast<int>(memo.Int("Font.Height")),
      std::ranges::find(style, "fsBold") != style.end());
  // Without usable font metrics the bars stay as they are.
  if (font.averageCharWidth <= 0 || font.lineHeight <= 0) return;
  // The client area inside a single border.
  const int64_t border = memo.Str("BorderStyle") == "bsSingle" ? 4 : 0;
  const int64_t clientWidth = std::max<int64_t>(memo.Int("Width") - border, 1);
  const int64_t clientHeight = std::max<int64_t>(memo.Int("Height") - border, 1);
  const bool wrap = memo.Flag("WordWrap");
  // Worked case: with a single border, a width of 304 gives a client width of 300. With a char
  // width of 7, a 50-character line is 350 wide, so a horizontal bar is added without wrap. With
  // wrap the line counts as two rows.
  int64_t longest = 0, rows = 0;
  for (const std::string& line : memo.Lines("Lines.Strings")) {
    const int64_t width = static_cast<int64_t>(line.size()) * font.averageCharWidth;
    longest = std::max(longest, width);
    rows += wrap ? std::max<int64_t>(1, (width + clientWidth - 1) / clientWidth) : 1;
  }
  bool horizontal = !wrap && longest >= clientWidth;
  // For example, a client height of 96 and a line height of 16 need six rows for a vertical bar.
  bool vertical = rows * font.lineHeight >= clientHeight;
  const std::string bars = memo.Str("ScrollBars");
  horizontal = horizontal || bars == "ssHorizontal" || bars == "ssBoth";
  vertical = vertical || bars == "ssVertical" || bars == "ssBoth";
  memo.SetStr("ScrollBars", horizontal && vertical ? "ssBoth"
                            : horizontal           ? "ssHorizontal"
                            : vertical             ? "ssVertical"
                                                   : "ssNone");
}

void MemoRow(Pass& p, Component& c, bool richEdit) {
  p.Charset(c);
  // Rich edits are never double buffered. Every rich edit also gets both scroll bars below.
  if (!richEdit) p.DoubleBuffer(c);
  RestoreCaptionTemplate(p.engine, p.form, c, TextSlot::kLines);
  const bool hinted = !c.Hint().empty();
  if (hinted) c.SetHandler("OnChange", richEdit ? "RichEdit1Change" : "Memo1Change");
  if (richEdit) c.SetStr("ScrollBars", "ssBoth");
  const int tag = c.Tag();
  // The readme and licence memos get at least kContentMaxLength, so the content loaded below fits.
  if ((tag == kContentReadme || tag == kContentLicense) && c.Int("MaxLength") < kContentMaxLength) {
    c.SetInt("MaxLength", kContentMaxLength);
  }
  // A memo with a Hint takes its lines from the bound value, if there is one. Any other memo
  // expands the variables in its designed lines.
  if (hinted) {
    if (auto value = BoundValue(p.engine, c)) {
      SetSlotText(c, TextSlot::kLines,
                  NewlinesFromMarkers(CollapseBackslashes(*value), p.engine.Codes()));
    }
  } else {
    SetSlotText(
        c, TextSlot::kLines,
        NewlinesFromMarkers(p.engine.variables.ExpandVariables(GetSlotText(c, TextSlot::kLines)),
                            p.engine.Codes()));
  }
  if (richEdit) {
    LoadRichEditContent(p.engine, c);
  } else {
    LoadMemoContent(p.engine, c);
    // Fitted before the watch looks at the bars: a licence longer than the
    // memo must be scrolled through even when its designer gave it no bar.
    FitMemoScrollBars(p, c);
  }
  // Only the first read-only memo and the first read-only rich edit of the form are watched. A
  // memo without a vertical bar gets the read-to-end marker straight away.
  if (c.Flag("ReadOnly")) {
    DialogState& d = p.form.dialog;
    std::string& watchedName = richEdit ? d.hookedRichEditName : d.hookedMemoName;
    Component*& watched = richEdit ? d.hookedRichEdit : d.hookedMemo;
    if (!watched) {
      watched = &c;
      watchedName = c.Name();
    }
    if (!HasVerticalBar(c)) c.SetInt("MaxLength", kReadToEndMarker);
  }
}

// ---- Form -------------------------------------------------------------------

void FormRow(Pass& p, DialogForm& form) {
  p.Charset(form);
  // The brand suffix depends on whether ZELKLOGO holds a true value.
  RunCaptionPipeline(p.engine, form, form, TextSlot::kCaption);
  form.SetStr("Caption", ApplyBrandSuffix(form.Str("Caption"),
                                          IsTrue(p.engine.variables.GetVariable("ZELKLOGO"))));
  AdjustGlassAndTheme(p.engine, form);
}

void TreeViewRow(Pass& p, Component& c) {
  p.Charset(c);
  p.DoubleBuffer(c);
  c.SetFlag("HideSelection", false);
  c.SetHandler("OnChange", "TreeView1Change");
  c.SetFlag("ReadOnly", true);
  // Recurses through every level of the tree, so nested node texts are expanded too.
  auto expand = [&](auto& self, std::vector<TreeNode>& nodes) -> void {
    for (TreeNode& node : nodes) {
      node.text = p.engine.variables.ExpandVariables(node.text);
      self(self, node.children);
    }
  };
  expand(expand, c.Nodes());
  // Tag 1 throws away the designed nodes, builds the feature tree and selects the first top-level
  // node if there is one.
  if (IsTag(c, 1)) {
    c.state.featureTree = true;
    c.Nodes().clear();
    BuildFeatureTree(p.engine, c);
    c.state.selectedNode.clear();
    if (!c.Nodes().empty()) c.state.selectedNode = {0};
    c.SetHandler("OnMouseUp", "TreeView1MouseUp");
    c.SetHandler("OnKeyUp", "TreeView1KeyUp");
  }
  p.trees.push_back(&c);
}

void CheckListRow(Pass& p, Component& c) {
  p.Charset(c);
  p.DoubleBuffer(c);
  ItemsThroughPipeline(p, c);
  c.SetHandler("OnClick", "CheckListBox1Click");
  const StringList items = c.Lines("Items.Strings");
  // One check flag per item. Each line of the bound value checks the item with the same text, and
  // lines with no match are ignored.
  c.state.checked.assign(items.size(), false);
  if (auto value = BoundValue(p.engine, c)) {
    for (const std::string& line : TextLines(NewlinesFromMarkers(*value, p.engine.Codes()))) {
      const int at = IndexOfText(items, line, p.engine.Codes());
      if (at >= 0) c.state.checked[static_cast<size_t>(at)] = true;
    }
  }
  if (IsTag(c, 1)) {
    BuildComponentList(p.engine, c);
    // Resized rather than reset, so checks already set on the first items stay and new items start
    // unchecked.
    c.state.checked.resize(c.Lines("Items.Strings").size(), false);
    c.SetHandler("OnClickCheck", "CheckListBox1ClickCheck");
  } else if (!c.Hint().empty()) {
    c.SetHandler("OnClickCheck", "CheckListBox1ClickCheck");
  }
  p.checkLists.push_back(&c);
}

void ComboRow(Pass& p, Component& c) {
  p.Charset(c);
  p.DoubleBuffer(c);
  ItemsThroughPipeline(p, c);
  c.SetHandler("OnChange", "ComboBox1Change");
  // Without a Hint the combo only gets OnChange, with no click handler and no bound value.
  if (c.Hint().empty()) return;
  c.SetHandler("OnClick", "ComboBox1Click");
  auto value = BoundValue(p.engine, c);
  if (!value) return;
  // A drop-down list can only select an existing item, so an unmatched value leaves ItemIndex as
  // it is. Other styles take the value as free text.
  if (c.Str("Style") == "csDropDownList") {
    const int at = IndexOfItem(c, *value, p.engine.Codes());
    if (at >= 0) c.SetInt("ItemIndex", at);
  } else {
    c.SetStr("Text", *value);
  }
}

void ImageRow(Pass& p, Component& c) {
  c.SetHandler("OnClick", "Image1Click");
  // The image path comes from the variable named after the component.
  const std::string path = p.engine.variables.ExpandVariables("$" + c.Name() + "$");
  if (path.empty() || !FileExists(p.engine.FileSystem(), path)) return;
  const std::string ext = UpperCase(ExtractFileExt(path), p.engine.Codes());
  // For example, "logo.jpeg" gives ".JPEG" and so TJPEGImage. Any extension not listed is loaded
  // as TBitmap.
  const std::string graphic = ext == ".PNG"                      ? "TPngImage"
                              : ext == ".ICO"                    ? "TIcon"
                              : ext == ".JPG" || ext == ".JPEG" ? "TJPEGImage"
                              : ext == ".GIF"                    ? "TGIFImage"
                              : ext == ".WMF" || ext == ".EMF"  ? "TMetafile"
                                                                 : "TBitmap";
  // A read failure stores an empty picture of the chosen class.
  c.SetPicture("Picture.Data", {graphic, platform::ReadWholeFile(p.engine.FileSystem(), path).value_or("")});
}

// One object through every row of the table, in order: a descendant class
// takes the rows of its ancestors too.
void PrepareObject(Pass& p, Component& c) {
  Engine& e = p.engine;
  // The form is the last object in the pass, so its caption and glass adjustment come after every
  // control.
  if (&c == &p.form) FormRow(p, p.form);
  if (c.Is("TPTShellList") && p.version.AtLeast(5, 2)) {  // the list view among the classes
    c.state.listViewDoubleBuffer = true;
    c.SetFlag("DoubleBuffered", true);
  }
  if (c.Is("TFileListBox")) FileListRow(p, c);
  if (c.Is("TPTShellList")) ShellListRow(p, c);
  if (c.Is("TDirectoryListBox")) DirectoryListRow(p, c, "DirectoryListBox1Change", false);
  if (c.Is("TPTShellTree")) DirectoryListRow(p, c, "PTShellTree1Change", true);
  if (c.Is("TFilterComboBox")) p.Charset(c);
  if (c.Is("TDriveComboBox")) DriveComboRow(p, c);
  if (c.Is("TPTShellCombo")) ShellComboRow(p, c);
  if (c.Is("TLabel")) {
    p.Charset(c);
    c.SetHandler("OnClick", "Label1Click");
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TGlowLabel")) {
    p.Charset(c);
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
    ProgressTextRow(p, c);
    // Without visual styles a glowing label gets bold at the front of its font style, unless it is
    // bold already.
    if (!p.Themed() && c.Flag("Glow")) {
      std::vector<std::string> style = c.SetMembers("Font.Style");
      if (std::ranges::find(style, "fsBold") == style.end()) style.insert(style.begin(), "fsBold");
      c.SetSetMembers("Font.Style", std::move(style));
    }
  }
  if (c.Is("TPanel") || c.Is("TGroupBox")) {
    p.Charset(c);
    p.DoubleBuffer(c);
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TStaticText")) {
    p.Charset(c);
    p.DoubleBuffer(c);
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
    ProgressTextRow(p, c);
  }
  if (c.Is("TProgressBar") && IsTag(c, 1)) ProgressPosition(p, c, "Position");
  if (c.Is("TPageControl")) p.Charset(c);
  if (c.Is("TGauge")) {
    p.Charset(c);
    if (IsTag(c, 1) && e.variables.Exists("PROGRESS")) ProgressPosition(p, c, "Progress");
  }
  if (c.Is("TTrackBar")) {
    c.SetHandler("OnChange", "TrackBar1Change");
    // A value that is not a number leaves the position as it is.
    if (auto value = BoundValue(e, c)) {
      // ParseInt32 rejects values outside the 32-bit range, which keeps the position unchanged.
      if (auto position = ParseInt32(*value)) c.SetInt("Position", *position);
    }
  }
  if (c.Is("TButton")) {
    // For an object that matches both rows, the TAeroButton row below sets the charset and
    // replaces Button1Click with AeroButton1Click.
    if (!c.Is("TAeroButton")) {
      p.Charset(c);
      p.DoubleBuffer(c);
    }
    c.SetHandler("OnClick", "Button1Click");
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TAeroButton")) {
    p.Charset(c);
    c.SetHandler("OnClick", "AeroButton1Click");
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TAeroBackButton")) c.SetHandler("OnClick", "AeroBackButton1Click");
  if (c.Is("TAeroPngButton")) c.SetHandler("OnClick", "AeroPngButton1Click");
  if (c.Is("TRzBmpButton")) {
    p.Charset(c);
    p.DoubleBuffer(c);
    c.SetHandler("OnClick", "Button1Click");
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TTabSheet")) {
    p.DoubleBuffer(c);
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TSpeedButton")) {
    p.Charset(c);
    c.SetHandler("OnClick", "SpeedButton1Click");
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TBitBtn")) {
    p.Charset(c);
    p.DoubleBuffer(c);
    c.SetHandler("OnClick", "BitBtn1Click");
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TImage")) ImageRow(p, c);
  if (c.Is("TShape")) c.SetHandler("OnMouseUp", "Shape1MouseUp");
  if (c.Is("TMemo")) MemoRow(p, c, false);
  if (c.Is("TRichEdit")) MemoRow(p, c, true);
  if (c.Is("TRzCheckBox") || c.Is("TRzRadioButton")) {
    p.Charset(c);
    c.SetFlag("WordWrap", false);
    c.SetHandler("OnClick", c.Is("TRzCheckBox") ? "CheckBox1Click" : "RadioButton1Click");
    if (auto value = BoundValue(e, c)) c.SetFlag("Checked", IsTrue(*value));
    RunCaptionPipeline(e, p.form, c, TextSlot::kCaption);
  }
  if (c.Is("TListBox")) {
    p.Charset(c);
    p.DoubleBuffer(c);
    ItemsThroughPipeline(p, c);
    c.SetHandler("OnClick", "ListBox1Click");
    // The selection flags are sized after the pipeline has dropped empty items, so they match the
    // shown list.
    c.state.selected.assign(c.Lines("Items.Strings").size(), false);
    if (auto value = BoundValue(e, c)) {
      const int at = IndexOfItem(c, *value, e.Codes());
      if (at >= 0) {
        c.SetInt("ItemIndex", at);
        c.state.selected[static_cast<size_t>(at)] = true;
      }
    }
  }
  if (c.Is("THTMLViewer")) {
    // The HTML viewer takes its charset in "Charset" rather than "Font.Charset".
    p.Charset(c, "Charset");
    p.DoubleBuffer(c);
    c.SetHandler("OnMetaRefresh", "htmlLite1MetaRefresh");
    c.SetHandler("OnHotSpotClick", "htmlLite1HotSpotClick");
    LoadHtmlContent(e, p.form, c);
  }
  if (c.Is("TFlashFrame")) {
    p.Charset(c);
    p.DoubleBuffer(c);
    c.state.activeXLibrary = e.dialogs.SupportFolder() + "flash.ocx";
    LoadFlashContent(e, c);
  }
  if (c.Is("TAnimate")) {
    p.DoubleBuffer(c);
    c.SetFlag("Active", true);
    // Playing is recorded in the state as well as the Active flag.
    c.state.playing = true;
  }
  if (c.Is("TTreeView")) TreeViewRow(p, c);
  if (c.Is("TCheckListBox")) CheckListRow(p, c);
  if (c.Is("TComboBox")) ComboRow(p, c);
  if (c.Is("TEdit")) EditRow(p, c, true);
  if (c.Is("TMaskEdit")) EditRow(p, c, false);
}

// The events preparation attaches, which unbinding detaches again.
constexpr const char* kBoundEvents[] = {"OnChange",  "OnClick",      "OnFolderChanged",
                                        "OnMouseUp", "OnKeyUp",      "OnClickCheck",
                                        "OnHotSpotClick", "OnMetaRefresh"};

}  // namespace

// Climbs from TARGETDIR to the nearest existing folder. It stops when there is no parent or the
// parent is the folder itself, which is the root. For example, with only "C:\Apps" present,
// "C:\Apps\New\Sub" gives "C:\Apps".
std::string ExistingTargetFolder(Engine& engine) {
  std::string folder = CollapseBackslashes(engine.variables.GetVariable("TARGETDIR"));
  while (!folder.empty() && !DirectoryExists(engine.FileSystem(), folder)) {
    std::string parent = ParentFolder(folder);
    if (parent.empty() || parent == IncludeTrailingBackslash(folder)) break;
    folder = parent;
  }
  // Folders are named without a trailing backslash, roots with one.
  return folder == ExtractRoot(folder) ? folder : ExcludeTrailingBackslash(folder);
}

void AdjustGlassAndTheme(Engine& engine, DialogForm& form) {
  if (!form.Flag("GlassFrame.Enabled")) return;
  const platform::WindowsVersion version = engine.Machine().SystemInfo().Version();
  const platform::DisplayTraits display = engine.Machine().DialogWindows().Display();
  // Adds one separator per form at most, and none while the glass top margin is 0. It takes the
  // form's Width, or ClientWidth when Width is 0.
  auto addSeparator = [&](int32_t color) {
    if (form.dialog.separatorShape || form.Int("GlassFrame.Top") == 0) return;
    Component& shape = form.AddComponent(*FindControlClass("TShape"), kSeparatorName, form);
    shape.SetInt("Top", form.Int("GlassFrame.Top"));
    shape.SetInt("Left", 0);
    shape.SetInt("Width", form.Int("Width") != 0 ? form.Int("Width") : form.Int("ClientWidth"));
    shape.SetInt("Height", 1);
    shape.SetInt("Pen.Color", color);
    shape.SetInt("Brush.Color", color);
    form.dialog.separatorShape = &shape;
  };
  const bool canRenderGlass = version.AtLeast(6, 0) && display.visualStyles;
  if (canRenderGlass && !display.composition) {
    // The resize handler is cleared while the border and size change and is set again afterwards.
    // Each dimension grows by 10.
    if (form.Str("BorderStyle") == "bsSingle" && form.Int("GlassFrame.Top") > 0) {
      // A sizeable frame draws the glass area the way a single one cannot;
      // the form refuses every resize all the same.
      form.SetHandler("OnCanResize", "");
      form.SetStr("BorderStyle", "bsSizeable");
      const char* width = form.Int("Width") != 0 ? "Width" : "ClientWidth";
      const char* height = form.Int("Height") != 0 ? "Height" : "ClientHeight";
      form.SetInt(width, form.Int(width) + 10);
      form.SetInt(height, form.Int(height) + 10);
      form.SetHandler("OnCanResize", "FormCanResize");
    }
    // Scaled once per form. For example, a margin of 40 at 144 dpi becomes lround(40*144/96) = 60.
    if (!form.dialog.glassScaled) {
      for (const char* margin : {"GlassFrame.Left", "GlassFrame.Top", "GlassFrame.Right",
                                 "GlassFrame.Bottom"}) {
        form.SetInt(margin, std::lround(static_cast<double>(form.Int(margin)) * display.dpi / 96));
      }
      form.dialog.glassScaled = true;
    }
    addSeparator(kGlassSeparatorColor);
  }
  // This is the exact opposite of canRenderGlass, so the two separator branches never both run. A
  // form with composition gets no separator.
  if (!version.AtLeast(6, 0) || !display.visualStyles) {
    if (form.Int("Color") == *ColorFromName("clWhite")) form.SetStr("Color", "clBtnFace");
    addSeparator(kPlainSeparatorColor);
  }
}

void PrepareDialog(Engine& engine, std::string_view key) {
  // Silent runs show no dialogs, so nothing is prepared.
  if (engine.startup.SilentMode) return;
  DialogForm* form = FindDialog(engine, key);
  if (!form) return;
  Pass pass{engine, *form};
  pass.targetFolder = ExistingTargetFolder(engine);
  pass.charset = CharsetOverride(engine);
  pass.version = engine.Machine().SystemInfo().Version();
  pass.display = engine.Machine().DialogWindows().Display();
  // Double buffering is switched on only for glass forms that composition draws.
  pass.doubleBuffer = form->Flag("GlassFrame.Enabled") && pass.display.composition &&
                      pass.version.AtLeast(6, 0);
  // The flag stays raised through the whole pass, the labels and the rules, and drops before any
  // change events are sent.
  engine.dialogs.preparing = true;
  std::vector<Component*> objects;
  for (Component* component : form->Components()) {
    if (!IsFormDesignerComponent(*component)) objects.push_back(component);
  }
  objects.push_back(form);
  for (Component* object : objects) PrepareObject(pass, *object);
  RefreshInfoLabels(engine, *form);
  ApplyDialogRules(*form);
  engine.dialogs.preparing = false;
  if (DialogEventSink* events = engine.dialogs.events) {
    for (Component* tree : pass.trees) events->TreeViewChange(*form, *tree);
    for (Component* list : pass.checkLists) {
      events->CheckListBoxClick(*form, *list);
      // Only the check lists that CheckListRow gave OnClickCheck, that is those with Tag 1 or a
      // Hint, get the click-check event.
      if (list->Tag() == 1 || !list->Hint().empty()) events->CheckListBoxClickCheck(*form, *list);
    }
  }
}

void UnbindDialog(Engine& engine, std::string_view key) {
  if (engine.startup.SilentMode) return;
  DialogForm* form = FindDialog(engine, key);
  if (!form) return;
  // Recorded before the handlers are cleared, on every unbinding that finds its form.
  engine.dialogs.lastUnbound = form;
  engine.dialogs.preparing = true;
  for (Component* c : form->Components()) {
    if (IsFormDesignerComponent(*c)) continue;
    for (const char* event : kBoundEvents) {
      // Only the events in kBoundEvents that the control has are cleared.
      if (c->Has(event)) c->SetHandler(event, "");
    }
    if (c->Is("TTreeView") || c->Is("TPTShellTree")) c->SetFlag("ReadOnly", true);
    if (c->Is("TFlashFrame")) c->state.playing = false;
  }
  DialogState& d = form->dialog;
  // The watch is released, so the next preparation picks its memo and rich edit afresh.
  d.hookedMemo = nullptr;
  d.hookedRichEdit = nullptr;
  d.hookedMemoName.clear();
  d.hookedRichEditName.clear();
  RefreshInfoLabels(engine, *form);
  ApplyDialogRules(*form);
  engine.dialogs.preparing = false;
}

void MarkReadToEnd(DialogForm& form, Component& control) {
  // The rules are applied again right away, so anything that depends on the marker reacts to the
  // change.
  control.SetInt("MaxLength", kReadToEndMarker);
  ApplyDialogRules(form);
}

}  // namespace qm
