/*
 * Turns each component of a designed form into a native Win32 child window and keeps the two in
 * step. MakeControlView picks a ControlView subclass by the component's class. Create records the
 * id and style and calls the subclass's CreateWindowFor. Apply pushes model properties into the
 * window. Command, Notify, Scroll and the subclass procedures write the user's changes back into
 * the model before reporting them through dialog_.Report. Most handlers return early while
 * dialog_.Applying() is true, so notifications raised by Apply itself are not taken for user
 * input. Several views remember what they last showed (shown_, tabs_, glyphBytes_, look_, source_)
 * and touch the window only when that changes.
 */
#include "win32/dialog_controls.h"

#include <algorithm>

#include "dialogs/dialog_text.h"
#include "dialogs/prepare_dialog.h"
#include "text/byte_order.h"
#include "text/text.h"
#include "win32/picture_bitmap.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {

// ---- Shared helpers ---------------------------------------------------------------

COLORREF ColorValue(int64_t color, COLORREF fallback) {
  // The int64 is cut to its low 32 bits, and its top byte decides the kind of colour. Example:
  // 0xFF00000F has a top byte of 0xFF, so GetSysColor(15) is returned. 0x000080FF passes both
  // tests and comes back unchanged as a COLORREF.
  const auto value = static_cast<uint32_t>(color);
  // System colours carry their index in the low byte.
  if ((value & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(value & 0xFF));
  // clNone, clDefault and anything else outside the RGB range.
  if (value > 0x00FFFFFFu) return fallback;
  return value;
}

// Fills a list or combo box from items: resetMessage empties it and addMessage adds one string per
// item. `shown` is the caller's record of what the window holds. When items equal it, the window
// is left as it is, which keeps its selection and scroll position across repeated Apply calls.
// After a refill the record is updated. A view that makes a new window must therefore clear its
// record, as the CreateWindowFor methods do; otherwise the new, empty window would never be
// filled.
void ShowStrings(HWND window, UINT resetMessage, UINT addMessage, const StringList& items,
                 StringList& shown) {
  if (items == shown) return;
  SendMessageW(window, resetMessage, 0, 0);
  for (const std::string& item : items) {
    // The temporary wide string lives until the end of the full expression, so it stays valid for
    // the whole synchronous SendMessageW call.
    SendMessageW(window, addMessage, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
  }
  shown = items;
}

// Joins the lines with CRLF, the line break a multi-line EDIT expects, and adds nothing after the
// last line. {"a","b"} gives "a\r\nb" and an empty list gives "".
std::string JoinLines(const StringList& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// Has is checked first, so an absent flag counts as false and Flag is never asked for a property
// the component lacks.
bool IsTrueFlag(const Component& component, std::string_view property) {
  return component.Has(property) && component.Flag(property);
}

// Returns the image file bytes of a picture property. It tries three shapes in turn: a picture the
// model already decoded, a length-prefixed bitmap, then whatever DecodePicture makes of the bytes.
// If none of these applies, the raw bytes are returned as they stand. An absent property gives an
// empty string, which callers treat as no picture.
std::string PictureBytes(const Component& component, std::string_view property) {
  if (!component.Has(property)) return "";
  if (auto picture = component.GetPicture(property)) return picture->bytes;
  std::string bytes = component.Bytes(property);
  // A bitmap as the designer keeps glyphs: its size first, then the file.
  if (bytes.size() > 4) {
    // Example: for 1004 bytes whose first four read as 1000 in little-endian order, the four are
    // dropped and the remaining 1000 returned. The size test before it keeps the four-byte read
    // inside the string.
    if (ReadLittleEndian(bytes, 0, 4) == bytes.size() - 4) return bytes.substr(4);
  }
  if (auto picture = DecodePicture(bytes); picture && !picture->bytes.empty()) {
    return picture->bytes;
  }
  return bytes;
}

// ---- The base of every view ------------------------------------------------------

ControlView::~ControlView() { DestroyWindow(); }

// The id is stored before any window exists, because MakeWindow passes id_ as the child's menu
// handle. createdStyle_ keeps the style as it was at creation. Later checks, such as a combo box's
// kind, rely on it even if CreationStyle would now answer differently after the model changed.
void ControlView::Create(HWND parent, int controlId) {
  id_ = controlId;
  createdStyle_ = CreationStyle();
  CreateWindowFor(parent);
}

// Also clears `placed`, so a window made again later starts with no remembered placement. It does
// nothing harmful when no window exists.
void ControlView::DestroyWindow() {
  if (window_) ::DestroyWindow(window_);
  window_ = nullptr;
  placed = {};
}

// The window is created at zero position and size with an empty title; its text comes later from
// Apply. WS_CHILD and WS_CLIPSIBLINGS are always added so that overlapping siblings do not paint
// over one another. The handle is both stored in window_ and returned.
HWND ControlView::MakeWindow(HWND parent, const wchar_t* windowClass, DWORD style, DWORD exStyle) {
  window_ = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0,
                            0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                            GetModuleHandleW(nullptr), nullptr);
  return window_;
}

// Moves WS_BORDER from the style into WS_EX_CLIENTEDGE, so a designed single border shows as the
// sunken edge of an edit or list rather than a flat line.
HWND ControlView::MakeSunkenWindow(HWND parent, const wchar_t* windowClass) {
  const DWORD style = CreationStyle();
  return MakeWindow(parent, windowClass, style & ~WS_BORDER,
                    style & WS_BORDER ? WS_EX_CLIENTEDGE : 0);
}

// The base supplies no brush; views that colour themselves override this.
HBRUSH ControlView::ControlColor(HDC) { return nullptr; }

// The control's whole area in its own coordinates. Bounds of left 10, top 5, right 110, bottom 25
// give 0,0,100,20. Containers override this with an inset area.
RECT ControlView::ChildArea() const {
  return {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
}

bool ControlView::VisibleInModel() const { return model_.Flag("Visible"); }

// The text is compared first, so an unchanged text does not reset the window text. Resetting it
// would repaint the control and, for an edit, raise an EN_CHANGE.
void ControlView::SetText(std::string_view text) {
  if (window_ && Text() != text) SetWindowTextW(window_, Widen(text).c_str());
}

// The buffer has room for the terminating null. The resize then trims it to the characters
// GetWindowTextW really copied, which can be fewer than the length estimate. With no window the
// result is "".
std::string ControlView::Text() const {
  if (!window_) return "";
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

// An absent Caption gives an empty string instead of reaching Str.
std::string ControlView::Caption() const {
  return model_.Has("Caption") ? model_.Str("Caption") : "";
}

namespace {

// Text colour and a background for controls that draw on their parent.
HBRUSH SeeThrough(Win32DialogWindow& dialog, HWND window, const Component& model, HDC dc) {
  SetTextColor(dc, dialog.FontColorOf(model));
  SetBkMode(dc, TRANSPARENT);
  // PaintUnder draws what lies beneath the control into its DC. The NULL_BRUSH returned keeps the
  // control from filling over that drawing, and TRANSPARENT mode keeps text from drawing a
  // background box.
  dialog.PaintUnder(window, dc);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

HBRUSH Solid(Win32DialogWindow& dialog, const Component& model, HDC dc) {
  const COLORREF color = dialog.ColorOf(model);
  SetTextColor(dc, dialog.FontColorOf(model));
  // The same colour goes to SetBkColor and to the returned brush, so the cells behind text match
  // the filled background.
  SetBkColor(dc, color);
  return dialog.Brush(color);
}

DWORD StaticAlignment(const Component& model) {
  const std::string alignment = model.Has("Alignment") ? model.Str("Alignment") : "";
  if (alignment == "taCenter") return SS_CENTER;
  if (alignment == "taRightJustify") return SS_RIGHT;
  // A missing or unknown Alignment falls back to left alignment.
  return SS_LEFT;
}

// Items sorted without regard to case, as a sorted list keeps them.
void SortItems(Component& model) {
  // Lists that are not Sorted keep their designed order.
  if (!model.Has("Sorted") || !model.Flag("Sorted")) return;
  StringList items = model.Lines("Items.Strings");
  StringList sorted = items;
  const CodePage& cp = model.Codes();
  // stable_sort keeps items that differ only in case in their existing order. {"b","A","a"}
  // becomes {"A","a","b"}.
  std::stable_sort(sorted.begin(), sorted.end(), [&cp](const std::string& a, const std::string& b) {
    return UpperCase(a, cp) < UpperCase(b, cp);
  });
  // The model is written only when the order really changed, so a repeated Apply leaves
  // Items.Strings untouched.
  if (sorted != items) model.SetLines("Items.Strings", sorted);
}

// ---- Labels and static texts ------------------------------------------------------

class LabelView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Focusable() const override { return false; }
  DWORD CreationStyle() const override {
    DWORD style = SS_NOTIFY | StaticAlignment(model_);
    if (!model_.Flag("WordWrap") && style == SS_LEFT) style = SS_NOTIFY | SS_LEFTNOWORDWRAP;
    // Without ShowAccelChar an ampersand shows as itself instead of underlining the next letter.
    if (!model_.Flag("ShowAccelChar")) style |= SS_NOPREFIX;
    return style;
  }
  void CreateWindowFor(HWND parent) override { MakeWindow(parent, L"STATIC", CreationStyle()); }
  void Apply() override {
    const std::string caption = Caption();
    SetText(caption);
    // An auto-sized label takes the size of its text, as expanded captions
    // are often longer than the designed ones.
    if (!model_.Flag("AutoSize") || model_.Flag("WordWrap")) return;
    // The label's own font is selected into its window's DC for the measure, and the previous
    // object is put back before the DC is released.
    HDC dc = GetDC(window_);
    HGDIOBJ previous = SelectObject(dc, dialog_.FontOf(model_));
    RECT text = {0, 0, 0, 0};
    // An empty caption is measured as one space, so the label keeps a line's height instead of
    // collapsing to nothing.
    const std::wstring wide = Widen(caption.empty() ? " " : caption);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
              DT_CALCRECT | (model_.Flag("ShowAccelChar") ? 0 : DT_NOPREFIX));
    SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    const std::string alignment = model_.Str("Alignment");
    const LONG width = text.right - text.left;
    // The new width keeps the designed anchor. With bounds 100..200 and a measured width of 40,
    // right alignment gives 160..200, centred gives 130..170 and left gives 100..140.
    if (alignment == "taRightJustify") {
      bounds.left = bounds.right - width;
    } else if (alignment == "taCenter") {
      bounds.left = (bounds.left + bounds.right - width) / 2;
      bounds.right = bounds.left + width;
    } else {
      bounds.right = bounds.left + width;
    }
    // The height also follows the text. Only bounds changes here; this method does not move the
    // window.
    bounds.bottom = bounds.top + (text.bottom - text.top);
  }
  void Command(int code) override {
    // STN_CLICKED arrives only because SS_NOTIFY is part of every label's creation style.
    if (code == STN_CLICKED) dialog_.Report([this](DialogEvents& e) { e.Click(model_); });
  }
  HBRUSH ControlColor(HDC dc) override {
    // A Transparent label shows its parent's background; any other label fills with its own
    // colour.
    if (model_.Flag("Transparent")) return SeeThrough(dialog_, window_, model_, dc);
    return Solid(dialog_, model_, dc);
  }
};

class StaticTextView : public LabelView {
 public:
  using LabelView::LabelView;
  // Unlike a label, a static text keeps its designed size and can have a frame: sbsSingle gives a
  // flat WS_BORDER and sbsSunken the static's sunken edge.
  DWORD CreationStyle() const override {
    DWORD style = SS_NOTIFY | StaticAlignment(model_);
    if (!model_.Flag("ShowAccelChar")) style |= SS_NOPREFIX;
    const std::string border = model_.Str("BorderStyle");
    if (border == "sbsSingle") style |= WS_BORDER;
    if (border == "sbsSunken") style |= SS_SUNKEN;
    return style;
  }
  // Text only: there is no auto-sizing, so the designed bounds stay as they are.
  void Apply() override { SetText(Caption()); }
};

// The placeholder of a Flash movie: a framed area naming the movie, or the
// hint that none was found.
class FlashView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Focusable() const override { return false; }
  DWORD CreationStyle() const override { return SS_CENTER | SS_CENTERIMAGE | WS_BORDER; }
  void CreateWindowFor(HWND parent) override { MakeWindow(parent, L"STATIC", CreationStyle()); }
  void Apply() override {
    // state.document holds the movie's path. When it is set, only the part after the last slash or
    // backslash is shown: "C:\x\intro.swf" shows "intro.swf". When it is empty, the designed
    // Caption is shown.
    const std::string& movie = model_.state.document;
    SetText(movie.empty() ? Caption() : ExtractFileNameOf(movie));
  }
  HBRUSH ControlColor(HDC dc) override {
    // A BackgroundColor outside the RGB and system ranges falls back to the button face colour.
    const COLORREF color = ColorValue(model_.Int("BackgroundColor"), GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, dialog_.FontColorOf(model_));
    SetBkColor(dc, color);
    return dialog_.Brush(color);
  }

 private:
  static std::string ExtractFileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    // A path without a separator is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
};

// ---- Edits and memos ---------------------------------------------------------------

DWORD EditAlignment(const Component& model) {
  const std::string alignment = model.Str("Alignment");
  if (alignment == "taCenter") return ES_CENTER;
  if (alignment == "taRightJustify") return ES_RIGHT;
  return ES_LEFT;
}

// The characters an edit mask lets the user type: the mask without its
// modifiers, escapes and the parts after ';'.
int MaskLength(std::string_view mask) {
  // Example: "!>LL\-00;1;_" is cut to "!>LL\-00". The '!' and '>' are skipped, the two L's count
  // 2, '\' moves on to '-' which counts 1, and the two 0's count 2, giving 5. Without a ';' the
  // whole mask is used. A trailing lone backslash still counts as one.
  const size_t end = mask.find(';');
  mask = mask.substr(0, end);
  int length = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '!' || c == '>' || c == '<') continue;
    if (c == '\\') ++i;
    ++length;
  }
  return length;
}

// What an edit and a memo share: their limit, read-only state and colour.
class EditControlView : public ControlView {
 public:
  using ControlView::ControlView;
  HBRUSH ControlColor(HDC dc) override { return Solid(dialog_, model_, dc); }

 protected:
  void ApplyLimitAndReadOnly(int64_t limit) {
    // A limit of zero or less sends 0, which the edit control takes as its largest limit. Larger
    // values are capped at 0x7FFFFFFE.
    SendMessageW(window_, EM_LIMITTEXT,
                 limit > 0 ? static_cast<WPARAM>(std::min<int64_t>(limit, 0x7FFFFFFE)) : 0, 0);
    const bool readOnly = model_.Flag("ReadOnly");
    // EM_SETREADONLY is sent only when the window's ES_READONLY bit differs from the model, so a
    // repeated Apply sends nothing.
    if (((GetWindowLongPtrW(window_, GWL_STYLE) & ES_READONLY) != 0) != readOnly) {
      SendMessageW(window_, EM_SETREADONLY, readOnly, 0);
    }
  }
};

class EditView : public EditControlView {
 public:
  using EditControlView::EditControlView;
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP | ES_AUTOHSCROLL | EditAlignment(model_);
    const std::string charCase = model_.Str("CharCase");
    if (charCase == "ecUpperCase") style |= ES_UPPERCASE;
    if (charCase == "ecLowerCase") style |= ES_LOWERCASE;
    if (model_.Flag("NumbersOnly")) style |= ES_NUMBER;
    // ES_NOHIDESEL keeps the selection visible after the edit loses focus, which is what
    // HideSelection false asks for.
    if (!model_.Flag("HideSelection")) style |= ES_NOHIDESEL;
    // This WS_BORDER is turned into a client edge by MakeSunkenWindow.
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, L"EDIT");
    // Subclassing routes the edit's messages through Subclassed, which is how key releases reach
    // the dialog's events.
    Subclass(window_, this);
  }
  void Apply() override {
    SetText(model_.Str("Text"));
    int64_t limit = model_.Int("MaxLength");
    // A mask edit without a MaxLength gets the number of characters its mask lets the user type as
    // its limit.
    if (limit <= 0 && model_.Has("EditMask")) limit = MaskLength(model_.Str("EditMask"));
    ApplyLimitAndReadOnly(limit);
    const std::string password = model_.Str("PasswordChar");
    // Only the first byte of PasswordChar is used. It is read as unsigned char, so a byte above
    // 127 does not turn into a negative value.
    const WPARAM mask = password.empty() ? 0 : static_cast<unsigned char>(password[0]);
    if (static_cast<WPARAM>(SendMessageW(window_, EM_GETPASSWORDCHAR, 0, 0)) != mask) {
      SendMessageW(window_, EM_SETPASSWORDCHAR, mask, 0);
      // The whole edit is repainted so the existing text redraws masked or plain to match the new
      // password character.
      InvalidateRect(window_, nullptr, TRUE);
    }
  }
  void Command(int code) override {
    // Skipped while the dialog applies model values, so the EN_CHANGE caused by SetText is not
    // reported as typing.
    if (code != EN_CHANGE || dialog_.Applying()) return;
    const std::string text = Text();
    // The model is updated before the report, so event handlers read the new Text.
    model_.SetStr("Text", text);
    dialog_.Report([&](DialogEvents& e) { e.TextChange(model_, text); });
  }

  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Default processing runs first, so at WM_KEYUP the edit already holds the key's effect. The
    // report then says whether a non-empty selection exists (end > start).
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_KEYUP) {
      DWORD start = 0, end = 0;
      SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
      dialog_.Report(
          [&](DialogEvents& e) { e.KeyUp(model_, static_cast<int>(wParam), end > start); });
    }
    return result;
  }
};

DWORD ScrollBarStyle(const Component& model) {
  const std::string bars = model.Str("ScrollBars");
  DWORD style = 0;
  if (bars == "ssVertical" || bars == "ssBoth") style |= WS_VSCROLL;
  if (bars == "ssHorizontal" || bars == "ssBoth") style |= WS_HSCROLL;
  // ssNone or any other value gives no scroll bars.
  return style;
}

class MemoView : public EditControlView {
 public:
  using EditControlView::EditControlView;
  DWORD CreationStyle() const override {
    DWORD style =
        WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | EditAlignment(model_) | ScrollBarStyle(model_);
    if (model_.Flag("WantReturns")) style |= ES_WANTRETURN;
    // Without WordWrap the lines scroll sideways instead of wrapping.
    if (!model_.Flag("WordWrap")) style |= ES_AUTOHSCROLL;
    if (!model_.Flag("HideSelection")) style |= ES_NOHIDESEL;
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, L"EDIT");
    Subclass(window_, this);
  }
  void Apply() override {
    SetText(JoinLines(model_.Lines("Lines.Strings")));
    ApplyLimitAndReadOnly(model_.Int("MaxLength"));
  }
  void Command(int code) override {
    if (code != EN_CHANGE || dialog_.Applying()) return;
    const std::string text = Text();
    // The typed text is split back into lines, so the model keeps Lines.Strings as a list.
    model_.SetLines("Lines.Strings", TextLines(text));
    dialog_.Report([&](DialogEvents& e) { e.TextChange(model_, text); });
  }

  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // Only the memo that the form names as hookedMemo is watched for reading to the end.
    if (dialog_.Form().dialog.hookedMemo == &model_)
      WatchReadToEnd(dialog_, model_, window, message);
    return result;
  }
};

// ---- Buttons ------------------------------------------------------------------------

class ButtonView : public ControlView {
 public:
  using ControlView::ControlView;
  // Speed buttons are neither push buttons for the dialog nor focus stops.
  bool PushButton() const override { return !model_.Is("TSpeedButton"); }
  bool Focusable() const override { return !model_.Is("TSpeedButton"); }
  DWORD CreationStyle() const override {
    // A glyph beside a caption is drawn here; a glyph alone the system
    // draws.
    DWORD style = BS_PUSHBUTTON | BS_NOTIFY;
    // A glyph without a caption uses BS_BITMAP and the system draws it. A glyph with a caption
    // makes the button owner-drawn, so DrawItem paints both. Without a glyph it stays a plain push
    // button.
    if (!GlyphBytes().empty())
      style = ShownCaption().empty() ? BS_BITMAP | BS_NOTIFY : BS_OWNERDRAW;
    if (Focusable()) style |= WS_TABSTOP;
    if (IsTrueFlag(model_, "WordWrap")) style |= BS_MULTILINE;
    if (IsTrueFlag(model_, "Flat")) style |= BS_FLAT;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    DWORD style = CreationStyle();
    // Only a plain push button can become the default button; bitmap and owner-drawn buttons keep
    // their type.
    if (IsTrueFlag(model_, "Default") && (style & BS_TYPEMASK) == BS_PUSHBUTTON) {
      style = (style & ~BS_TYPEMASK) | BS_DEFPUSHBUTTON;
    }
    MakeWindow(parent, L"BUTTON", style);
    // Clearing the glyph cache makes the next Apply decode the bytes again and send the image to
    // this new window.
    glyphBytes_.clear();
    glyph_ = PictureBitmap();
  }
  void Apply() override {
    SetText(ShownCaption());
    const std::string bytes = GlyphBytes();
    // The glyph is decoded and sent only when its bytes differ from the ones last shown.
    if (bytes != glyphBytes_) {
      glyphBytes_ = bytes;
      glyph_ = PictureBitmap(bytes);
      glyph_.ClearCornerColour();
      SendMessageW(window_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph_.Handle()));
      InvalidateRect(window_, nullptr, FALSE);
    }
    // Only speed buttons of a group show a pressed state, and it is taken from the model's Down.
    if (model_.Is("TSpeedButton") && model_.Int("GroupIndex") != 0) {
      SendMessageW(window_, BM_SETSTATE, model_.Flag("Down"), 0);
    }
  }
  void Command(int code) override {
    if (code != BN_CLICKED) return;
    // A speed button of a group stays down; one that may be up again
    // toggles.
    if (model_.Is("TSpeedButton") && model_.Int("GroupIndex") != 0) {
      // Down is false only when the button was down and AllowAllUp is set. A group button without
      // AllowAllUp that is clicked while down stays down.
      const bool down = !(model_.Flag("Down") && model_.Flag("AllowAllUp"));
      model_.SetFlag("Down", down);
      SendMessageW(window_, BM_SETSTATE, down, 0);
    }
    dialog_.Report([this](DialogEvents& e) { e.Click(model_); });
  }
  void DrawItem(const DRAWITEMSTRUCT& item) override {
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    RECT r = item.rcItem;
    DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // The glyph strip holds up to four images: up, disabled, down, held.
    const int count = static_cast<int>(
        std::clamp<int64_t>(model_.Has("NumGlyphs") ? model_.Int("NumGlyphs") : 1, 1, 4));
    const int width = glyph_.Width() / count, height = glyph_.Height();
    const int image = disabled && count > 1 ? 1 : pushed && count > 2 ? 2 : 0;
    const std::wstring text = Widen(ShownCaption());
    HGDIOBJ previous = SelectObject(item.hDC, dialog_.FontOf(model_));
    RECT measure = {0, 0, 0, 0};
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &measure,
              DT_CALCRECT | DT_SINGLELINE);
    // Glyph, spacing and text are centred as one block. A 16-wide glyph, spacing 4 and text 40
    // wide in an item 0..100 give a total of 60, so x starts at 20. When the button is pushed,
    // everything is drawn one pixel further right and down.
    const int spacing = glyph_ ? dialog_.Scale(4) : 0;
    const LONG total = (glyph_ ? width : 0) + spacing + measure.right;
    LONG x = (r.left + r.right - total) / 2 + (pushed ? 1 : 0);
    const LONG middle = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
    if (glyph_) {
      // The glyph cell is centred vertically on the item's middle.
      const RECT target = {x, middle - height / 2, x + width, middle - height / 2 + height};
      glyph_.Draw(item.hDC, target, {width * image, 0, width * (image + 1), height});
      x += width + spacing;
    }
    // The text runs from just past the glyph to the right edge, vertically centred.
    RECT label = {x, r.top, r.right, r.bottom};
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &label,
              DT_SINGLELINE | DT_VCENTER);
    SelectObject(item.hDC, previous);
    // The focus rectangle is drawn 4 pixels inside the edge, and only while the button has focus.
    if (item.itemState & ODS_FOCUS) {
      RECT focus = item.rcItem;
      InflateRect(&focus, -4, -4);
      DrawFocusRect(item.hDC, &focus);
    }
  }

 private:
  std::string ShownCaption() const {
    const std::string caption = Caption();
    // A TAeroBackButton with neither caption nor glyph shows "<" so it is not blank.
    return caption.empty() && model_.Is("TAeroBackButton") && GlyphBytes().empty() ? "<" : caption;
  }
  std::string GlyphBytes() const {
    // The first of the three properties that is present decides, even when its bytes are empty.
    for (std::string_view property : {"Glyph.Data", "Bitmaps.Up.Data", "Image.Data"}) {
      if (model_.Has(property)) return PictureBytes(model_, property);
    }
    return "";
  }
  std::string glyphBytes_;
  PictureBitmap glyph_;
};

class CheckView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    // BS_CHECKBOX and BS_3STATE are not automatic styles, so the box changes state only when
    // Command updates the model and calls Apply.
    DWORD style = WS_TABSTOP | BS_NOTIFY | (model_.Flag("AllowGrayed") ? BS_3STATE : BS_CHECKBOX);
    if (model_.Str("Alignment") == "taLeftJustify") style |= BS_LEFTTEXT;
    if (model_.Flag("WordWrap")) style |= BS_MULTILINE;
    return style;
  }
  void CreateWindowFor(HWND parent) override { MakeWindow(parent, L"BUTTON", CreationStyle()); }
  void Apply() override {
    SetText(Caption());
    WPARAM state = model_.Flag("Checked") ? BST_CHECKED : BST_UNCHECKED;
    // The greyed state is shown only when AllowGrayed permits it.
    if (model_.Flag("AllowGrayed") && model_.Str("State") == "cbGrayed") state = BST_INDETERMINATE;
    if (static_cast<WPARAM>(SendMessageW(window_, BM_GETCHECK, 0, 0)) != state) {
      SendMessageW(window_, BM_SETCHECK, state, 0);
    }
  }
  void Command(int code) override {
    if (code != BN_CLICKED || dialog_.Applying()) return;
    // Unchecked, checked, then greyed where that is allowed.
    const std::string state = model_.Str("State");
    // The cycle runs unchecked to checked; checked to greyed when allowed, otherwise to unchecked;
    // greyed to unchecked. Checked is true only in the cbChecked state, and Apply shows the new
    // state at once.
    std::string next = "cbChecked";
    if (model_.Flag("Checked") || state == "cbChecked") {
      next = model_.Flag("AllowGrayed") ? "cbGrayed" : "cbUnchecked";
    } else if (state == "cbGrayed") {
      next = "cbUnchecked";
    }
    model_.SetStr("State", next);
    model_.SetFlag("Checked", next == "cbChecked");
    Apply();
    dialog_.Report([&](DialogEvents& e) { e.CheckClick(model_, next == "cbChecked"); });
  }
  HBRUSH ControlColor(HDC dc) override {
    if (model_.Flag("Transparent")) return SeeThrough(dialog_, window_, model_, dc);
    return Solid(dialog_, model_, dc);
  }
};

class RadioView : public CheckView {
 public:
  using CheckView::CheckView;
  DWORD CreationStyle() const override {
    // BS_RADIOBUTTON is not automatic either, so Command clears the other buttons itself.
    DWORD style = WS_TABSTOP | BS_NOTIFY | BS_RADIOBUTTON;
    if (model_.Str("Alignment") == "taLeftJustify") style |= BS_LEFTTEXT;
    if (model_.Flag("WordWrap")) style |= BS_MULTILINE;
    return style;
  }
  void Apply() override {
    SetText(Caption());
    const WPARAM state = model_.Flag("Checked") ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(window_, BM_GETCHECK, 0, 0)) != state) {
      SendMessageW(window_, BM_SETCHECK, state, 0);
    }
  }
  void Command(int code) override {
    if (code != BN_CLICKED || dialog_.Applying()) return;
    // The radio buttons of one parent are one group.
    if (Component* parent = model_.Parent()) {
      // Only TRzRadioButton siblings under the same parent are cleared. Each one's view is applied
      // again so its window shows the change. Clicking a button that is already checked still
      // reports.
      for (Component* sibling : parent->Children()) {
        if (sibling == &model_ || !sibling->Is("TRzRadioButton")) continue;
        sibling->SetFlag("Checked", false);
        if (ControlView* view = dialog_.ViewOf(*sibling)) view->Apply();
      }
    }
    model_.SetFlag("Checked", true);
    Apply();
    dialog_.Report([this](DialogEvents& e) { e.CheckClick(model_, true); });
  }
};

// ---- Lists and combo boxes --------------------------------------------------------

class ListBoxView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;
    if (!model_.Flag("IntegralHeight")) style |= LBS_NOINTEGRALHEIGHT;
    if (model_.Flag("MultiSelect"))
      style |= model_.Flag("ExtendedSelect") ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    // Any positive Columns value makes a multi-column list with horizontal scrolling.
    if (model_.Int("Columns") > 0) style |= LBS_MULTICOLUMN | WS_HSCROLL;
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, L"LISTBOX");
    shown_.clear();
  }
  void Apply() override {
    // Sorting runs first, so the window is filled in the model's sorted order.
    SortItems(model_);
    const StringList items = model_.Lines("Items.Strings");
    ShowStrings(window_, LB_RESETCONTENT, LB_ADDSTRING, items, shown_);
    const int64_t index = model_.Int("ItemIndex");
    if (model_.Flag("MultiSelect")) {
      const std::vector<bool>& selected = model_.state.selected;
      for (size_t i = 0; i < items.size(); ++i) {
        // An item is on when state.selected marks it or when it is ItemIndex. Only items whose
        // state in the window differs receive LB_SETSEL.
        const bool on = (i < selected.size() && selected[i]) || static_cast<int64_t>(i) == index;
        if ((SendMessageW(window_, LB_GETSEL, i, 0) > 0) != on)
          SendMessageW(window_, LB_SETSEL, on, static_cast<LPARAM>(i));
      }
      // The caret moves to ItemIndex so keyboard movement continues from it.
      if (index >= 0) SendMessageW(window_, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    } else if (SendMessageW(window_, LB_GETCURSEL, 0, 0) != index) {
      // An ItemIndex of -1 clears the selection of a single-select list.
      SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    if (model_.Int("Columns") > 0) {
      // Each column takes the control's width divided by Columns (capped at 1000), but never less
      // than 1. A width of 200 with 3 columns gives 66.
      SendMessageW(window_, LB_SETCOLUMNWIDTH,
                   static_cast<WPARAM>(std::max<LONG>(
                       1, (bounds.right - bounds.left) /
                              static_cast<LONG>(std::min<int64_t>(model_.Int("Columns"), 1000)))),
                   0);
    }
  }
  void Command(int code) override {
    if (dialog_.Applying()) return;
    if (code == LBN_SELCHANGE) {
      // The selection vector is sized to what the window shows. A multi-select list reads each
      // item's state and uses the caret as ItemIndex. A single-select list marks only the current
      // item, and no selection is stored as -1.
      const size_t count = shown_.size();
      std::vector<bool> selected(count, false);
      int64_t index = SendMessageW(window_, LB_GETCURSEL, 0, 0);
      if (model_.Flag("MultiSelect")) {
        for (size_t i = 0; i < count; ++i) selected[i] = SendMessageW(window_, LB_GETSEL, i, 0) > 0;
        index = SendMessageW(window_, LB_GETCARETINDEX, 0, 0);
      } else if (index >= 0 && static_cast<size_t>(index) < count) {
        selected[static_cast<size_t>(index)] = true;
      }
      model_.state.selected = selected;
      model_.SetInt("ItemIndex", index < 0 ? -1 : index);
      // The report lists the selected indices in ascending order, for example {1,3}.
      std::vector<size_t> picked;
      for (size_t i = 0; i < selected.size(); ++i) {
        if (selected[i]) picked.push_back(i);
      }
      dialog_.Report([&](DialogEvents& e) { e.ItemPick(model_, picked); });
    }
  }
  HBRUSH ControlColor(HDC dc) override { return Solid(dialog_, model_, dc); }

 private:
  StringList shown_;
};

class ComboView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    const std::string style = model_.Str("Style");
    DWORD kind = CBS_DROPDOWNLIST;
    if (style == "csDropDown") kind = CBS_DROPDOWN | CBS_AUTOHSCROLL;
    if (style == "csSimple") kind = CBS_SIMPLE | CBS_AUTOHSCROLL;
    // Any Style other than csDropDown or csSimple gives a drop-down list without an edit part.
    return WS_TABSTOP | WS_VSCROLL | kind;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, L"COMBOBOX", CreationStyle());
    shown_.clear();
  }
  RECT WindowRect() const override {
    // A drop-down's window reaches down over its open list.
    RECT rect = bounds;
    // The low two bits of the style hold the combo kind. Each kind other than simple gets room for
    // its list: DropDownCount 8 with Scale(16) at 16 adds 128 pixels. The count is clamped to
    // 1..50.
    if ((createdStyle_ & 0x3) != CBS_SIMPLE) {
      rect.bottom += dialog_.Scale(16) *
                     static_cast<LONG>(std::clamp<int64_t>(model_.Int("DropDownCount"), 1, 50));
    }
    return rect;
  }
  void Apply() override {
    SortItems(model_);
    const StringList items = model_.Lines("Items.Strings");
    ShowStrings(window_, CB_RESETCONTENT, CB_ADDSTRING, items, shown_);
    const int64_t index = model_.Int("ItemIndex");
    if (SendMessageW(window_, CB_GETCURSEL, 0, 0) != index) {
      SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    // Only combos with an edit part show Text, and only while no item is selected.
    if ((createdStyle_ & 0x3) != CBS_DROPDOWNLIST && index < 0) SetText(model_.Str("Text"));
    const int64_t limit = model_.Int("MaxLength");
    // As with edits, zero or less gives the largest limit, and larger values are capped.
    SendMessageW(window_, CB_LIMITTEXT,
                 limit > 0 ? static_cast<WPARAM>(std::min<int64_t>(limit, 0x7FFFFFFE)) : 0, 0);
  }
  void Command(int code) override {
    if (dialog_.Applying()) return;
    if (code == CBN_SELCHANGE) {
      const int64_t index = SendMessageW(window_, CB_GETCURSEL, 0, 0);
      model_.SetInt("ItemIndex", index);
      const StringList items = model_.Lines("Items.Strings");
      // A picked item's text becomes the model's Text. Only a real index is reported; -1 is stored
      // but not reported.
      if (index >= 0 && static_cast<size_t>(index) < items.size())
        model_.SetStr("Text", items[static_cast<size_t>(index)]);
      if (index >= 0) {
        dialog_.Report([&](DialogEvents& e) { e.ItemPick(model_, {static_cast<size_t>(index)}); });
      }
    } else if (code == CBN_EDITCHANGE) {
      const std::string text = Text();
      model_.SetStr("Text", text);
      // After typing, ItemIndex records what the combo reports as selected.
      model_.SetInt("ItemIndex", SendMessageW(window_, CB_GETCURSEL, 0, 0));
      dialog_.Report([&](DialogEvents& e) { e.TextChange(model_, text); });
    }
  }
  HBRUSH ControlColor(HDC dc) override { return Solid(dialog_, model_, dc); }

 private:
  StringList shown_;
};

// ---- Containers ---------------------------------------------------------------------

// A panel, a tab sheet and the glass component: a window of the dialog's
// own class that paints its background and the controls painted on it.
class PanelView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Focusable() const override { return false; }
  bool Container() const override { return true; }
  DWORD CreationStyle() const override {
    return model_.Has("BorderStyle") && model_.Str("BorderStyle") == "bsSingle" ? WS_BORDER : 0;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, L"QuillmarkPanel", CreationStyle(), WS_EX_CONTROLPARENT);
    // The window's user data holds the dialog, so the panel window class's procedure can reach it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dialog_));
  }
  void Apply() override {
    // Caption and colour are joined into one key, and the panel is repainted only when that key
    // changes.
    const std::string look = Caption() + "|" + std::to_string(dialog_.ColorOf(model_));
    if (look != look_) {
      look_ = look;
      InvalidateRect(window_, nullptr, FALSE);
    }
  }
  // The client rect shrunk by the inset on every side. A 100 by 60 client with an inset of 3 gives
  // 3,3..97,57.
  RECT ChildArea() const override {
    RECT area = ControlView::ChildArea();
    if (window_) GetClientRect(window_, &area);
    const int inset = Inset();
    InflateRect(&area, -inset, -inset);
    return area;
  }
  void Paint(HDC dc) override {
    RECT client;
    GetClientRect(window_, &client);
    // Glass shows only what lies beneath it: no fill, no bevels and no caption.
    if (model_.Is("TVistaGlass")) {
      dialog_.PaintUnder(window_, dc);
      return;
    }
    FillRect(dc, &client, dialog_.Brush(dialog_.ColorOf(model_)));
    // Only a TPanel gets bevels and a caption; a tab sheet is just filled.
    if (!model_.Is("TPanel")) return;
    RECT edge = client;
    const int width = static_cast<int>(std::clamp<int64_t>(model_.Int("BevelWidth"), 0, 50));
    // Each bevel draws `width` one-pixel edges, stepping one pixel inward after each. bvRaised
    // uses the raised inner edge; any other value except bvNone uses the sunken outer one.
    auto bevel = [&](std::string_view cut) {
      if (cut == "bvNone") return;
      for (int i = 0; i < width; ++i) {
        DrawEdge(dc, &edge, cut == "bvRaised" ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        InflateRect(&edge, -1, -1);
      }
    };
    bevel(model_.Str("BevelOuter"));
    // The BorderWidth gap lies between the outer and inner bevels, the same sum Inset computes for
    // the child area.
    InflateRect(&edge, -static_cast<int>(std::clamp<int64_t>(model_.Int("BorderWidth"), 0, 100)),
                -static_cast<int>(std::clamp<int64_t>(model_.Int("BorderWidth"), 0, 100)));
    bevel(model_.Str("BevelInner"));
    // The caption is drawn in the rect left inside both bevels.
    if (!model_.Flag("ShowCaption") || Caption().empty()) return;
    HGDIOBJ previous = SelectObject(dc, dialog_.FontOf(model_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, dialog_.FontColorOf(model_));
    UINT format = DT_SINGLELINE | DT_VCENTER;
    const std::string alignment = model_.Str("Alignment");
    format |= alignment == "taLeftJustify"    ? DT_LEFT
              : alignment == "taRightJustify" ? DT_RIGHT
                                              : DT_CENTER;
    const std::wstring text = Widen(Caption());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &edge, format);
    SelectObject(dc, previous);
  }
  bool VisibleInModel() const override {
    if (!model_.Flag("Visible")) return false;
    // Of a page control only the active sheet shows.
    Component* parent = model_.Parent();
    // A sheet whose page control has no view counts as hidden, as does any sheet that is not the
    // active one.
    if (!model_.Is("TTabSheet") || !parent || !parent->Is("TPageControl")) return true;
    ControlView* pages = dialog_.ViewOf(*parent);
    return pages && pages->ActiveChild() == &model_;
  }

 private:
  int Inset() const {
    if (!model_.Is("TPanel")) return 0;
    // Example: BorderWidth 2, BevelWidth 1 and both bevels set give an inset of 4. A bevel of
    // bvNone adds nothing.
    int inset = static_cast<int>(std::clamp<int64_t>(model_.Int("BorderWidth"), 0, 100));
    const int width = static_cast<int>(std::clamp<int64_t>(model_.Int("BevelWidth"), 0, 50));
    if (model_.Str("BevelOuter") != "bvNone") inset += width;
    if (model_.Str("BevelInner") != "bvNone") inset += width;
    return inset;
  }
  std::string look_;
};

// A group box: the system's frame with its caption, over the background of
// its parent and under the controls painted on it.
class GroupBoxView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Focusable() const override { return false; }
  bool Container() const override { return true; }
  DWORD CreationStyle() const override { return BS_GROUPBOX; }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, L"BUTTON", CreationStyle(), WS_EX_CONTROLPARENT);
    Subclass(window_, this);
  }
  void Apply() override { SetText(Caption()); }
  HBRUSH ControlColor(HDC dc) override {
    SetTextColor(dc, dialog_.FontColorOf(model_));
    SetBkMode(dc, TRANSPARENT);
    // While Paint is printing the frame, painting_ keeps the background from being drawn a second
    // time over what Paint has already laid down.
    if (!painting_) dialog_.PaintUnder(window_, dc);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  void Paint(HDC dc) override {
    // The background, then the frame the system draws, then (by the
    // dialog) the painted controls inside.
    dialog_.PaintUnder(window_, dc);
    // The flag spans only the WM_PRINTCLIENT call, during which the system frame asks for its
    // colours.
    painting_ = true;
    SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    painting_ = false;
  }
  RECT ChildArea() const override {
    RECT area = ControlView::ChildArea();
    // Room is left for the caption at the top (Scale(15)) and Scale(2) on each side.
    area.top += dialog_.Scale(15);
    InflateRect(&area, -dialog_.Scale(2), -dialog_.Scale(2));
    return area;
  }

  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Every message except WM_PRINTCLIENT is first offered to the dialog's parent handling, so
    // notifications from controls inside the group are handled there. WM_PRINTCLIENT goes straight
    // to the system, so Paint gets the frame drawn.
    if (message != WM_PRINTCLIENT &&
        dialog_.ParentMessage(window, message, wParam, lParam, result)) {
      return result;
    }
    switch (message) {
      case WM_ERASEBKGND:
        // Erasing is skipped because WM_PAINT paints the whole area off screen.
        return 1;
      case WM_PAINT:
        dialog_.PaintContainerOffScreen(window, dialog_.FontOf(model_));
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // The coordinates are cast to short, so positions left of or above the origin stay
        // negative.
        dialog_.ContainerClick(
            window, message,
            {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
      case WM_NCHITTEST:
        // A group box is transparent to the mouse; inside, it is a parent.
        return HTCLIENT;
      default:
        return DefSubclassProc(window, message, wParam, lParam);
    }
  }

 private:
  bool painting_ = false;
};

class PageControlView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Container() const override { return true; }
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP | TCS_FOCUSONBUTTONDOWN;
    const std::string look = model_.Str("Style");
    if (look == "tsButtons") style |= TCS_BUTTONS;
    if (look == "tsFlatButtons") style |= TCS_BUTTONS | TCS_FLATBUTTONS;
    if (model_.Flag("MultiLine")) style |= TCS_MULTILINE;
    const std::string position = model_.Str("TabPosition");
    if (position == "tpBottom") style |= TCS_BOTTOM;
    // Vertical tabs are always made multi-line, as the tab control requires for TCS_VERTICAL.
    if (position == "tpLeft") style |= TCS_VERTICAL | TCS_MULTILINE;
    if (position == "tpRight") style |= TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE;
    if (model_.Flag("HotTrack")) style |= TCS_HOTTRACK;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, WC_TABCONTROLW, CreationStyle(), WS_EX_CONTROLPARENT);
    Subclass(window_, this);
    tabs_.clear();
  }
  RECT ChildArea() const override {
    RECT area = ControlView::ChildArea();
    if (window_) {
      GetClientRect(window_, &area);
      // TCM_ADJUSTRECT with FALSE shrinks the client rect to the display area below the tabs.
      // Before a window exists, a fixed estimate is used.
      SendMessageW(window_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    } else {
      area.top += dialog_.Scale(24);
      InflateRect(&area, -dialog_.Scale(4), -dialog_.Scale(4));
    }
    return area;
  }
  // The active sheet is chosen in order: the visible sheet whose name matches ActivePage by
  // SameAscii, then the sheet at TabIndex, then the first sheet. With no visible sheets the result
  // is nullptr. With three sheets, no name match and TabIndex 1, the second sheet is chosen.
  Component* ActiveChild() const override {
    const std::vector<Component*> sheets = Sheets();
    if (sheets.empty()) return nullptr;
    const std::string active = model_.Str("ActivePage");
    for (Component* sheet : sheets) {
      if (SameAscii(sheet->Name(), active)) return sheet;
    }
    const int64_t index = model_.Int("TabIndex");
    if (index >= 0 && static_cast<size_t>(index) < sheets.size())
      return sheets[static_cast<size_t>(index)];
    return sheets.front();
  }
  void Apply() override {
    const std::vector<Component*> sheets = Sheets();
    std::vector<std::string> captions;
    for (Component* sheet : sheets) captions.push_back(sheet->Str("Caption"));
    // The tabs are rebuilt only when the captions changed.
    if (captions != tabs_) {
      SendMessageW(window_, TCM_DELETEALLITEMS, 0, 0);
      for (size_t i = 0; i < captions.size(); ++i) {
        std::wstring text = Widen(captions[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageW(window_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
      tabs_ = captions;
    }
    Component* active = ActiveChild();
    const auto found = std::find(sheets.begin(), sheets.end(), active);
    // When the active sheet is not among the visible ones, -1 clears the tab selection.
    const LRESULT index = found == sheets.end() ? -1 : found - sheets.begin();
    if (SendMessageW(window_, TCM_GETCURSEL, 0, 0) != index)
      SendMessageW(window_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  bool Notify(NMHDR& header, LRESULT& result) override {
    if (header.code != TCN_SELCHANGE || dialog_.Applying()) return false;
    const LRESULT index = SendMessageW(window_, TCM_GETCURSEL, 0, 0);
    const std::vector<Component*> sheets = Sheets();
    // Both ActivePage and TabIndex are written, so ActiveChild, and through it each sheet's
    // VisibleInModel, now answers the newly chosen sheet.
    if (index >= 0 && static_cast<size_t>(index) < sheets.size()) {
      model_.SetStr("ActivePage", sheets[static_cast<size_t>(index)]->Name());
      model_.SetInt("TabIndex", index);
    }
    dialog_.Refresh();
    result = 0;
    return true;
  }

  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // WM_NOTIFY is kept from the dialog's parent handling and goes to the tab control's default
    // processing; all other messages are offered to the dialog first.
    if (message != WM_NOTIFY && dialog_.ParentMessage(window, message, wParam, lParam, result))
      return result;
    return DefSubclassProc(window, message, wParam, lParam);
  }

 private:
  // The sheets that show a tab, in page order.
  std::vector<Component*> Sheets() const {
    std::vector<Component*> sheets;
    for (Component* child : model_.Children()) {
      // Sheets with TabVisible false get no tab, so the indices count only the visible sheets.
      if (child->Is("TTabSheet") && child->Flag("TabVisible")) sheets.push_back(child);
    }
    return sheets;
  }
  std::vector<std::string> tabs_;
};

// ---- Ranges -------------------------------------------------------------------------

int Int32(int64_t value) {
  // Values outside the 32-bit range are clamped; 5000000000 gives 2147483647.
  return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

class ProgressView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Focusable() const override { return false; }
  DWORD CreationStyle() const override {
    DWORD style = 0;
    if (model_.Flag("Smooth")) style |= PBS_SMOOTH;
    if (model_.Str("Orientation") == "pbVertical") style |= PBS_VERTICAL;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, PROGRESS_CLASSW, CreationStyle());
  }
  void Apply() override {
    const bool marquee = model_.Str("Style") == "pbstMarquee";
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    // The marquee style is switched on the existing window, and PBM_SETMARQUEE then starts or
    // stops it with MarqueeInterval, only when the style had to change.
    if (((style & PBS_MARQUEE) != 0) != marquee) {
      SetWindowLongPtrW(window_, GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
      SendMessageW(window_, PBM_SETMARQUEE, marquee, Int32(model_.Int("MarqueeInterval")));
    }
    SendMessageW(window_, PBM_SETRANGE32, static_cast<WPARAM>(Int32(model_.Int("Min"))),
                 Int32(model_.Int("Max")));
    // The position is sent only when the bar's position differs from the model.
    if (SendMessageW(window_, PBM_GETPOS, 0, 0) != model_.Int("Position")) {
      SendMessageW(window_, PBM_SETPOS, static_cast<WPARAM>(Int32(model_.Int("Position"))), 0);
    }
    const std::string state = model_.Str("State");
    SendMessageW(window_, PBM_SETSTATE,
                 state == "pbsError"    ? PBST_ERROR
                 : state == "pbsPaused" ? PBST_PAUSED
                                        : PBST_NORMAL,
                 0);
    // clNone, clDefault and other non-colours map to CLR_DEFAULT, which leaves the bar and
    // background in the system's colours.
    SendMessageW(window_, PBM_SETBARCOLOR, 0,
                 static_cast<LPARAM>(ColorValue(model_.Int("BarColor"), CLR_DEFAULT)));
    SendMessageW(window_, PBM_SETBKCOLOR, 0,
                 static_cast<LPARAM>(ColorValue(model_.Int("BackgroundColor"), CLR_DEFAULT)));
  }
};

class TrackBarView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP;
    const bool vertical = model_.Str("Orientation") == "trVertical";
    if (vertical) style |= TBS_VERT;
    const std::string ticks = model_.Str("TickStyle");
    if (ticks == "tsNone") style |= TBS_NOTICKS;
    if (ticks == "tsAuto") style |= TBS_AUTOTICKS;
    const std::string marks = model_.Str("TickMarks");
    if (marks == "tmBoth") style |= TBS_BOTH;
    // tmTopLeft means left for a vertical bar and top for a horizontal one.
    if (marks == "tmTopLeft") style |= vertical ? TBS_LEFT : TBS_TOP;
    if (model_.Flag("ShowSelRange")) style |= TBS_ENABLESELRANGE;
    if (!model_.Flag("SliderVisible")) style |= TBS_NOTHUMB;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, TRACKBAR_CLASSW, CreationStyle());
  }
  void Apply() override {
    // The minimum is set without a redraw and the maximum with one, so the range costs one
    // repaint.
    SendMessageW(window_, TBM_SETRANGEMIN, FALSE, Int32(model_.Int("Min")));
    SendMessageW(window_, TBM_SETRANGEMAX, TRUE, Int32(model_.Int("Max")));
    SendMessageW(window_, TBM_SETLINESIZE, 0, Int32(model_.Int("LineSize")));
    SendMessageW(window_, TBM_SETPAGESIZE, 0, Int32(model_.Int("PageSize")));
    SendMessageW(window_, TBM_SETTICFREQ,
                 static_cast<WPARAM>(std::max(1, Int32(model_.Int("Frequency")))), 0);
    SendMessageW(window_, TBM_SETSEL, TRUE,
                 MAKELPARAM(Int32(model_.Int("SelStart")), Int32(model_.Int("SelEnd"))));
    if (SendMessageW(window_, TBM_GETPOS, 0, 0) != model_.Int("Position")) {
      SendMessageW(window_, TBM_SETPOS, TRUE, Int32(model_.Int("Position")));
    }
  }
  void Scroll(int) override {
    if (dialog_.Applying()) return;
    const LRESULT position = SendMessageW(window_, TBM_GETPOS, 0, 0);
    // Scrolling that leaves the position where the model has it is not reported.
    if (position == model_.Int("Position")) return;
    model_.SetInt("Position", position);
    dialog_.Report([&](DialogEvents& e) { e.PositionChange(model_, static_cast<int>(position)); });
  }
};

class UpDownView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    DWORD style = UDS_SETBUDDYINT;
    if (model_.Flag("ArrowKeys")) style |= UDS_ARROWKEYS;
    if (model_.Str("Orientation") == "udHorizontal") style |= UDS_HORZ;
    if (model_.Flag("Wrap")) style |= UDS_WRAP;
    if (!model_.Flag("Thousands")) style |= UDS_NOTHOUSANDS;
    return style;
  }
  bool Focusable() const override { return false; }
  void CreateWindowFor(HWND parent) override { MakeWindow(parent, UPDOWN_CLASSW, CreationStyle()); }
  void Apply() override {
    HWND buddy = nullptr;
    // Associate names another component, whose window becomes the buddy. An unknown name or a
    // component without a window gives no buddy. With UDS_SETBUDDYINT the buddy shows the position
    // as text.
    if (Component* associate = dialog_.Form().FindComponent(model_.Str("Associate"))) {
      buddy = dialog_.ControlWindow(*associate);
    }
    if (reinterpret_cast<HWND>(SendMessageW(window_, UDM_GETBUDDY, 0, 0)) != buddy) {
      SendMessageW(window_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    }
    SendMessageW(window_, UDM_SETRANGE32, static_cast<WPARAM>(Int32(model_.Int("Min"))),
                 Int32(model_.Int("Max")));
    // One acceleration step, from the first moment on, of Increment, never less than 1.
    UDACCEL step = {0, static_cast<UINT>(std::max(1, Int32(model_.Int("Increment"))))};
    SendMessageW(window_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
    if (SendMessageW(window_, UDM_GETPOS32, 0, 0) != model_.Int("Position")) {
      SendMessageW(window_, UDM_SETPOS32, 0, Int32(model_.Int("Position")));
    }
  }
  void Scroll(int code) override {
    // SB_ENDSCROLL is ignored, so the notification that closes a press does not report the same
    // position again.
    if (dialog_.Applying() || code == SB_ENDSCROLL) return;
    const auto position = static_cast<int>(SendMessageW(window_, UDM_GETPOS32, 0, 0));
    model_.SetInt("Position", position);
    dialog_.Report([&](DialogEvents& e) { e.PositionChange(model_, position); });
  }
};

// The system's common animations are resources of the shell library.
int CommonAviResource(std::string_view name) {
  if (name == "aviFindFolder") return 150;
  if (name == "aviFindFile") return 151;
  if (name == "aviFindComputer") return 152;
  if (name == "aviCopyFiles") return 160;
  if (name == "aviCopyFile") return 161;
  if (name == "aviRecycleFile") return 162;
  if (name == "aviEmptyRecycle") return 163;
  if (name == "aviDeleteFile") return 164;
  // aviNone and unknown names give 0, which Apply treats as no common clip.
  return 0;
}

class AnimateView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Focusable() const override { return false; }
  DWORD CreationStyle() const override {
    DWORD style = 0;
    if (model_.Flag("Center")) style |= ACS_CENTER;
    if (model_.Flag("Transparent")) style |= ACS_TRANSPARENT;
    if (model_.Flag("Timers")) style |= ACS_TIMER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeWindow(parent, ANIMATE_CLASSW, CreationStyle());
    source_.clear();
    playing_ = false;
  }
  void Apply() override {
    // A clip that cannot be opened or played leaves the area empty.
    const std::string common = model_.Str("CommonAVI");
    // A CommonAVI other than aviNone wins over FileName.
    const std::string source = common != "aviNone" ? common : model_.Str("FileName");
    // The clip is opened again only when its source changes. playing_ is reset, so the new clip
    // starts below if Active is set. Opening with no name closes any open clip.
    if (source != source_) {
      source_ = source;
      playing_ = false;
      if (const int resource = CommonAviResource(common)) {
        SendMessageW(window_, ACM_OPENW, reinterpret_cast<WPARAM>(GetModuleHandleW(L"shell32.dll")),
                     reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(resource)));
      } else if (!source.empty()) {
        SendMessageW(window_, ACM_OPENW, 0, reinterpret_cast<LPARAM>(Widen(source).c_str()));
      } else {
        SendMessageW(window_, ACM_OPENW, 0, 0);
      }
    }
    const bool active = model_.Flag("Active") && !source.empty();
    // Play and stop are sent only when the wanted state differs from the state last sent.
    if (active == playing_) return;
    playing_ = active;
    if (active) {
      const int64_t repetitions = model_.Int("Repetitions");
      const int64_t stop = model_.Int("StopFrame");
      // Repetitions of 0 or less play endlessly (-1). Frames count from zero: StartFrame 1 and
      // StopFrame 10 play frames 0..9. A StopFrame of 0 gives 0xFFFF, which plays to the last
      // frame.
      SendMessageW(
          window_, ACM_PLAY,
          repetitions > 0 ? static_cast<WPARAM>(Int32(repetitions)) : static_cast<WPARAM>(-1),
          MAKELONG(std::max(0, Int32(model_.Int("StartFrame")) - 1),
                   stop > 0 ? Int32(stop) - 1 : 0xFFFF));
    } else {
      SendMessageW(window_, ACM_STOP, 0, 0);
    }
  }

 private:
  std::string source_;
  bool playing_ = false;
};

}  // namespace

// ---- Reading to the end --------------------------------------------------------------

void WatchReadToEnd(Win32DialogWindow& dialog, Component& control, HWND window, UINT message) {
  // Only key presses, scroll-bar messages and the wheel can move the view, so all other messages
  // return at once.
  if (message != WM_KEYDOWN && message != WM_VSCROLL && message != WM_MOUSEWHEEL) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(window, SB_VERT, &info)) return;
  // Example: with nMax 100 and nPage 30, nPos 60 leaves 40, which is more than a page, so nothing
  // happens. nPos 71 leaves 29 and is reported. A negative remainder is also reported.
  const int64_t left = static_cast<int64_t>(info.nMax) - info.nPos;
  if (left >= 0 && left > static_cast<int64_t>(info.nPage)) return;
  // When MaxLength already holds kReadToEndMarker, nothing is reported.
  if (control.Int("MaxLength") == kReadToEndMarker) return;
  dialog.Report([&](DialogEvents& e) { e.ScrollToEnd(control); });
}

std::unique_ptr<ControlView> MakeControlView(Win32DialogWindow& dialog, Component& c) {
  // Most specific class first: several classes descend from others.
  if (c.Is("TImage") || c.Is("TAeroPngImage") || c.Is("TRzFormShape") || c.Is("TShape") ||
      c.Is("TBevel") || c.Is("TGauge")) {
    return MakePaintedView(dialog, c);
  }
  if (c.Is("TGlowLabel") || c.Is("TLabel")) return std::make_unique<LabelView>(dialog, c);
  if (c.Is("TStaticText")) return std::make_unique<StaticTextView>(dialog, c);
  if (c.Is("TFlashFrame")) return std::make_unique<FlashView>(dialog, c);
  if (c.Is("TMaskEdit") || c.Is("TEdit")) return std::make_unique<EditView>(dialog, c);
  if (c.Is("TRichEdit")) return MakeRichEditView(dialog, c);
  if (c.Is("THTMLViewer")) return MakeHtmlView(dialog, c);
  if (c.Is("TMemo")) return std::make_unique<MemoView>(dialog, c);
  if (c.Is("TButton") || c.Is("TSpeedButton") || c.Is("TRzBmpButton") || c.Is("TAeroBackButton") ||
      c.Is("TAeroPngButton")) {
    return std::make_unique<ButtonView>(dialog, c);
  }
  if (c.Is("TRzCheckBox")) return std::make_unique<CheckView>(dialog, c);
  if (c.Is("TRzRadioButton")) return std::make_unique<RadioView>(dialog, c);
  if (c.Is("TCheckListBox")) return MakeCheckListView(dialog, c);
  if (c.Is("TFileListBox") || c.Is("TDirectoryListBox") || c.Is("TDriveComboBox") ||
      c.Is("TFilterComboBox") || c.Is("TPTShellTree") || c.Is("TPTShellList") ||
      c.Is("TPTShellCombo")) {
    return MakeFolderView(dialog, c);
  }
  if (c.Is("TListBox")) return std::make_unique<ListBoxView>(dialog, c);
  if (c.Is("TComboBox")) return std::make_unique<ComboView>(dialog, c);
  if (c.Is("TGroupBox")) return std::make_unique<GroupBoxView>(dialog, c);
  if (c.Is("TPanel") || c.Is("TTabSheet") || c.Is("TVistaGlass"))
    return std::make_unique<PanelView>(dialog, c);
  if (c.Is("TPageControl")) return std::make_unique<PageControlView>(dialog, c);
  if (c.Is("TProgressBar")) return std::make_unique<ProgressView>(dialog, c);
  if (c.Is("TTrackBar")) return std::make_unique<TrackBarView>(dialog, c);
  if (c.Is("TUpDown")) return std::make_unique<UpDownView>(dialog, c);
  if (c.Is("TAnimate")) return std::make_unique<AnimateView>(dialog, c);
  if (c.Is("TTreeView")) return MakeTreeView(dialog, c);
  // A class that none of the tests above match gets no view, and the caller receives nullptr.
  return nullptr;
}

}  // namespace qm::platform::win32
