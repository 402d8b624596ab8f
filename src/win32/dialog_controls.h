// The native control behind each class of a dialog model: how it is
// created, how the model's properties reach it, and how what the user did
// goes back into the model. One view per component; the dialog window owns
// them and routes the controls' notifications to them.
#ifndef QUILLMARK_WIN32_DIALOG_CONTROLS_H
#define QUILLMARK_WIN32_DIALOG_CONTROLS_H

#include <memory>
#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"
#include "win32/dialog_window.h"
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <commctrl.h>

namespace qm::platform::win32 {

class ControlView {
 public:
  ControlView(Win32DialogWindow& dialog, Component& model) : dialog_(dialog), model_(model) {}
  virtual ~ControlView();
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  Component& Model() const { return model_; }
  HWND Window() const { return window_; }

  // Painted controls have no window: their parent draws them and passes
  // their mouse clicks on.
  virtual bool Painted() const { return false; }
  // Creates the window (and what belongs to it) as a child of `parent`.
  void Create(HWND parent, int controlId);
  void DestroyWindow();
  // The styles only creation can give; when they change the window is made
  // anew.
  virtual DWORD CreationStyle() const { return 0; }
  bool NeedsRecreate() const { return window_ && CreationStyle() != createdStyle_; }
  // The class's own properties into the window (the dialog applies the
  // common ones: place, visibility, enabled state, font).
  virtual void Apply() {}
  // Notifications of the control, sent to its parent.
  virtual void Command(int /*code*/) {}
  virtual bool Notify(NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
  virtual void Scroll(int /*code*/) {}
  // Owner-drawn controls draw themselves on request.
  virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // WM_CTLCOLOR* for the control: the brush, or nullptr for the default.
  virtual HBRUSH ControlColor(HDC dc);
  // Painted controls: draw at `bounds` into the parent's device context.
  virtual void Paint(HDC /*dc*/) {}
  virtual void Mouse(UINT /*message*/, POINT /*at*/) {}
  // Keyboard focus and tab stops.
  virtual bool Focusable() const { return true; }
  // Containers: the window their children live in, and the area that
  // aligned children share, in that window's client coordinates.
  virtual bool Container() const { return false; }
  virtual HWND ChildParent() const { return window_; }
  virtual RECT ChildArea() const;
  // A container shows its children only while it shows them itself (the
  // active page of a page control).
  virtual bool ShowsChildren() const { return true; }
  // Push buttons take part in Enter and Escape.
  virtual bool PushButton() const { return false; }
  // A page control's active sheet.
  virtual Component* ActiveChild() const { return nullptr; }
  // Where the window goes: the bounds, or more (a drop-down's open list).
  virtual RECT WindowRect() const { return bounds; }
  // Whether the control stays visible for the model's current state.
  virtual bool VisibleInModel() const;

  RECT bounds{};  // in the parent's client coordinates, set by the layout
  RECT placed{};  // where the window was put last
  int id = 0;

 protected:
  virtual void CreateWindowFor(HWND parent) = 0;
  HWND MakeWindow(HWND parent, const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
  // MakeWindow with the creation style, whose single border (WS_BORDER) is
  // drawn as the sunken edge of an edit or list.
  HWND MakeSunkenWindow(HWND parent, const wchar_t* windowClass);
  // Sets the window text when it differs (setting it would notify).
  void SetText(std::string_view text);
  std::string Text() const;
  // The model's text of this class: Caption, Text or the lines.
  std::string Caption() const;

  Win32DialogWindow& dialog_;
  Component& model_;
  HWND window_ = nullptr;
  DWORD createdStyle_ = 0;
  int id_ = 0;
};

std::unique_ptr<ControlView> MakeControlView(Win32DialogWindow& dialog, Component& component);

// Families of views, each in its own file.
std::unique_ptr<ControlView> MakePaintedView(Win32DialogWindow& dialog, Component& component);
std::unique_ptr<ControlView> MakeTreeView(Win32DialogWindow& dialog, Component& component);
std::unique_ptr<ControlView> MakeCheckListView(Win32DialogWindow& dialog, Component& component);
std::unique_ptr<ControlView> MakeHtmlView(Win32DialogWindow& dialog, Component& component);
std::unique_ptr<ControlView> MakeRichEditView(Win32DialogWindow& dialog, Component& component);
std::unique_ptr<ControlView> MakeFolderView(Win32DialogWindow& dialog, Component& component);

// Replaces a control's window procedure by its view's
// `LRESULT Subclassed(HWND, UINT, WPARAM, LPARAM)`, which passes on what it
// does not handle with DefSubclassProc.
template <typename View>
LRESULT CALLBACK ViewSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR view) {
  return reinterpret_cast<View*>(view)->Subclassed(window, message, wParam, lParam);
}

template <typename View>
void Subclass(HWND window, View* view) {
  if (window) SetWindowSubclass(window, ViewSubclass<View>, 1, reinterpret_cast<DWORD_PTR>(view));
}

// Shared by the views.
// The read-to-the-end watch of a read-only memo or rich edit: after a key,
// a scroll or the wheel, a thumb at the bottom reports the end of the text
// (until the marker the rules test is set).
void WatchReadToEnd(Win32DialogWindow& dialog, Component& control, HWND window, UINT message);
COLORREF ColorValue(int64_t color, COLORREF fallback);
// The strings of a list box (LB_RESETCONTENT, LB_ADDSTRING) or a combo box
// (CB_...) replaced by `items` when they differ from `shown`, which follows.
void ShowStrings(HWND window, UINT resetMessage, UINT addMessage, const StringList& items,
                 StringList& shown);
// "a\r\nb" <-> the lines "a", "b".
std::string JoinLines(const StringList& lines);
bool IsTrueFlag(const Component& component, std::string_view property);
// The picture of a model property: the designer's picture data or, for the
// glyphs and images of buttons, a bitmap with or without its size prefix.
std::string PictureBytes(const Component& component, std::string_view property);

}  // namespace qm::platform::win32

#endif
