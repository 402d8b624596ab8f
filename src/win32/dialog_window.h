// Real windows for a wizard dialog: a top-level window for the form of a
// dialog model and a native control for each of its components. The model
// is the truth: Refresh() pushes it into the windows, and what the user does
// to a control is written back into the model before the control's event
// is reported.
#ifndef QUILLMARK_WIN32_DIALOG_WINDOW_H
#define QUILLMARK_WIN32_DIALOG_WINDOW_H

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialog_model.h"
#include "platform/dialog_windows.h"
#include "win32/windows_api.h"

namespace qm::platform::win32 {

class ControlView;

class Win32DialogWindow : public DialogWindow {
 public:
  // Builds the windows hidden; the model's state is in them at once. A
  // wizard page (`page`) cannot be closed from its window menu; the forms
  // of the start of a run can.
  Win32DialogWindow(DialogForm& form, DialogEvents& events, bool page = true);
  ~Win32DialogWindow() override;
  Win32DialogWindow(const Win32DialogWindow&) = delete;
  Win32DialogWindow& operator=(const Win32DialogWindow&) = delete;

  HWND Window() const { return window_; }
  DialogForm& Form() { return form_; }

  // ---- The window of a pooled dialog -----------------------------------
  WindowHandle Handle() override { return reinterpret_cast<WindowHandle>(window_); }
  // Shows the form in front with the focus, where it was placed; unplaced,
  // centred when its position asks for it, else at its Left and Top.
  void Show(bool modal) override;
  void Hide() override;
  // The model into the windows: every property the windows show, and
  // windows for components added since the last refresh.
  void Refresh() override;
  void LockUpdates(bool locked) override;
  void Focus(Component& control) override;
  void CentreOnScreen() override;
  void MoveTo(int left, int top) override;
  WindowBounds Bounds() override;

  // Destroys the windows and builds them again from the model.
  void Recreate();

  // The native window of a component; nullptr for controls painted on
  // their parent (images, shapes, bevels, gauges).
  HWND ControlWindow(const Component& component) const;
  // Where a component lies in its parent's client area, in pixels.
  RECT ControlBounds(const Component& component) const;

  // ---- For the control views -------------------------------------------
  // Design units of the model (at its PixelsPerInch) to screen pixels.
  int Scale(int64_t units) const;
  HFONT FontOf(const Component& component);
  COLORREF ColorOf(const Component& component);  // background, parent's when ParentColor
  COLORREF FontColorOf(const Component& component);
  HBRUSH Brush(COLORREF color);
  // While the model is pushed into the windows the controls' own
  // notifications are not the user's doing.
  bool Applying() const { return applying_ > 0; }
  // Reports a user's action, unless the model is being pushed into the
  // windows or the window is hidden (a hidden window reports nothing); the
  // windows follow the model again afterwards.
  template <typename Action>
  void Report(Action action) {
    if (Applying() || !window_ || !IsWindowVisible(window_)) return;
    ++reporting_;
    action(events_);
    --reporting_;
    if (reporting_ == 0) RefreshLater();
  }
  // Paints what lies under a control (its parent's background and painted
  // controls) into a device context of the control.
  void PaintUnder(HWND control, HDC dc);
  ControlView* ViewOf(const Component& component) const;
  ControlView* ViewOf(HWND window) const;
  // A control asks for the whole dialog to follow the model again (after
  // the watched licence text was read to its end).
  void RefreshLater();
  // A painted control's area needs drawing again.
  void InvalidateArea(const Component& component, const RECT& area);

  // ---- Window procedures -------------------------------------------------
  // Messages that controls send to their parent, for the form and every
  // container; true when handled (the result in `result`).
  bool ParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void PaintContainer(HWND container, HDC dc, const RECT& area);
  // WM_PAINT of a container: PaintContainer into a bitmap (with `font`
  // selected, when given), then onto the screen.
  void PaintContainerOffScreen(HWND container, HFONT font);
  void ContainerClick(HWND container, UINT message, POINT at);

 private:
  static LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT FormMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void Destroy();
  void ApplyForm();
  void Layout();
  void OrderWindows();
  HWND ContainerWindow(const Component& component) const;
  Component* ContainerOf(HWND window) const;
  ControlView* DefaultButton() const;
  ControlView* CancelButton() const;
  void FlushRefresh();

  void ApplyCaptionLook();
  void ApplyAlphaBlend();

  DialogForm& form_;
  DialogEvents& events_;
  bool page_;
  bool placed_ = false;
  bool captionHidden_ = false;
  // The opacity the window has; 255 is no layered window at all.
  int alphaApplied_ = 255;
  bool themedGlass_ = false;
  HWND window_ = nullptr;
  std::vector<std::unique_ptr<ControlView>> views_;
  std::map<const Component*, ControlView*> byComponent_;
  std::map<HWND, ControlView*> byWindow_;
  std::map<COLORREF, HBRUSH> brushes_;
  std::map<std::string, HFONT> fonts_;
  int designDpi_ = 96;
  int screenDpi_ = 96;
  int applying_ = 0;
  int nextId_ = 100;
  bool refreshPending_ = false;
  std::string formLook_;
  int reporting_ = 0;
};

// Tab, Enter, Escape and mnemonics for a message meant for a dialog window
// (as a dialog box has them); true when the message was used up.
bool TranslateDialogMessage(MSG& message);

}  // namespace qm::platform::win32

#endif
