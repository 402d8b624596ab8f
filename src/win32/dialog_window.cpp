/*
 * Turns a DialogForm into a top-level window with one ControlView per visual component and keeps
 * both in step. Refresh does the syncing in one pass: form frame, size and opacity, new views,
 * layout, window creation, then fonts, enabling, places and visibility; RefreshLater posts a
 * message so many changes end in one pass. Form and panel messages pass through ParentMessage to
 * the view owning the sending control, and windowless controls are drawn by PaintContainer and
 * clicked through ContainerClick. Handlers that check Applying ignore events caused by the code's
 * own changes; fonts and brushes stay cached until destruction.
 */
#include "win32/dialog_window.h"

#include <algorithm>
#include <climits>

#include "win32/dialog_controls.h"
#include "win32/wide_text.h"
// After windows.h, which it builds on.
#include <commctrl.h>

namespace qm::platform::win32 {
namespace {

// Class of the top-level dialog window; TranslateDialogMessage recognises dialogs by it.
constexpr wchar_t kDialogClass[] = L"QuillmarkDialog";
// Class of the panel windows whose messages go through PanelProcedure.
constexpr wchar_t kPanelClass[] = L"QuillmarkPanel";
// Posted to the form: follow the model again once the current message is done.
constexpr UINT kRefreshMessage = WM_APP + 0x51;

// Window classes live as long as the process; registering one twice fails
// harmlessly.
void RegisterClasses(WNDPROC formProcedure, WNDPROC panelProcedure) {
  // Registers the common control classes the views may create, before any of them is made.
  INITCOMMONCONTROLSEX controls = {
      sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES |
                           ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_ANIMATE_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  // Double-clicks arrive as messages only with this class style.
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = formProcedure;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  form.lpszClassName = kDialogClass;
  RegisterClassExW(&form);
  // The panel class copies the form's settings but has its own procedure and no icon.
  WNDCLASSEXW panel = form;
  panel.lpfnWndProc = panelProcedure;
  panel.hIcon = nullptr;
  panel.lpszClassName = kPanelClass;
  RegisterClassExW(&panel);
}

bool HasMember(const Component& c, std::string_view property, std::string_view member) {
  const std::vector<std::string> members = c.SetMembers(property);
  return std::ranges::find(members, member) != members.end();
}

// The frame of the form's border style and border icons.
void FormStyles(const DialogForm& form, DWORD& style, DWORD& exStyle) {
  const std::string border = form.Str("BorderStyle");
  const bool menu = HasMember(form, "BorderIcons", "biSystemMenu");
  // WS_POPUP gives a frameless top-level window; WS_EX_CONTROLPARENT lets dialog navigation step
  // into child containers.
  style = WS_POPUP | WS_CLIPSIBLINGS;
  // Every dialog has its own taskbar button.
  exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
  // bsNone keeps the bare popup with no caption or system menu.
  if (border == "bsNone") return;
  style |= WS_CAPTION;
  if (menu) style |= WS_SYSMENU;
  if (border == "bsDialog") {
    exStyle |= WS_EX_DLGMODALFRAME;
    // The help button comes only with a system menu, and only on the dialog frame.
    if (menu && HasMember(form, "BorderIcons", "biHelp")) exStyle |= WS_EX_CONTEXTHELP;
    return;
  }
  // Tool-window frames get the small caption; sizeable ones the thick resizing border.
  if (border == "bsToolWindow" || border == "bsSizeToolWin") exStyle |= WS_EX_TOOLWINDOW;
  if (border == "bsSizeable" || border == "bsSizeToolWin") style |= WS_THICKFRAME;
  if (border == "bsSingle" || border == "bsSizeable") {
    // Minimise and maximise boxes exist only on single and sizeable frames, and only with a system
    // menu.
    if (menu && HasMember(form, "BorderIcons", "biMinimize")) style |= WS_MINIMIZEBOX;
    if (menu && HasMember(form, "BorderIcons", "biMaximize")) style |= WS_MAXIMIZEBOX;
  }
}

RECT WorkArea() {
  RECT area;
  // If the work area cannot be read, the whole primary screen is used.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return area;
}

// Keeps sizes and places in a range every window call takes.
int Clamp(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, -100000, 100000)); }

// Each of these positions, including the two relative to another form, is handled as centring on
// the screen's work area.
bool Centred(const DialogForm& form) {
  const std::string position = form.Str("Position");
  return position == "poScreenCenter" || position == "poDesktopCenter" ||
         position == "poMainFormCenter" || position == "poOwnerFormCenter";
}

std::string FontKey(const std::string& name, int height, int weight, bool italic, bool underline,
                    bool strike, int charset, int quality) {
  // The separators keep fields from running together in the cache key; the three style flags need
  // none, each being one digit.
  return name + "|" + std::to_string(height) + "|" + std::to_string(weight) + "|" +
         std::to_string(italic) + std::to_string(underline) + std::to_string(strike) + "|" +
         std::to_string(charset) + "|" + std::to_string(quality);
}

// Unknown quality names use the default quality.
int FontQuality(std::string_view quality) {
  if (quality == "fqDraft") return DRAFT_QUALITY;
  if (quality == "fqProof") return PROOF_QUALITY;
  if (quality == "fqNonAntialiased") return NONANTIALIASED_QUALITY;
  if (quality == "fqAntialiased") return ANTIALIASED_QUALITY;
  if (quality == "fqClearType") return CLEARTYPE_QUALITY;
  if (quality == "fqClearTypeNatural") return 6;  // CLEARTYPE_NATURAL_QUALITY
  return DEFAULT_QUALITY;
}

// Visual themes are on but the desktop composes no glass (both libraries
// are bound at run time: older systems lack them).
bool ThemedWithoutComposition() {
  // Each library is loaded only for its call and freed at once; a missing library or function
  // leaves its answer false, so without uxtheme the result is false.
  bool themed = false, composed = false;
  if (HMODULE theme = LoadLibraryW(L"uxtheme.dll")) {
    using IsThemed = BOOL(WINAPI*)();
    if (auto call = reinterpret_cast<IsThemed>(
            reinterpret_cast<void (*)()>(GetProcAddress(theme, "IsAppThemed")))) {
      themed = call() != FALSE;
    }
    FreeLibrary(theme);
  }
  if (HMODULE dwm = LoadLibraryW(L"dwmapi.dll")) {
    using IsComposed = HRESULT(WINAPI*)(BOOL*);
    if (auto call = reinterpret_cast<IsComposed>(
            reinterpret_cast<void (*)()>(GetProcAddress(dwm, "DwmIsCompositionEnabled")))) {
      BOOL on = FALSE;
      composed = SUCCEEDED(call(&on)) && on;
    }
    FreeLibrary(dwm);
  }
  return themed && !composed;
}

// Window procedure of panel containers; a panel whose user data holds no dialog behaves as a plain
// window.
LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dialog = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!dialog) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  // Control notifications go to the views first, as on the form.
  if (dialog->ParentMessage(window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      // Returning 1 skips erasing; painting fills every pixel, so erasing first would only
      // flicker.
      return 1;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      // Draws the panel into the device context another window hands over, as WM_PAINT does on
      // screen.
      dialog->PaintContainer(window, reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      dialog->PaintContainer(window, dc, client);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Coordinates are read as signed shorts so points left of or above the client area come out
      // negative.
      dialog->ContainerClick(
          window, message,
          {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

// Classes are registered before the first window is built from them.
Win32DialogWindow::Win32DialogWindow(DialogForm& form, DialogEvents& events, bool page)
    : form_(form), events_(events), page_(page) {
  RegisterClasses(FormProcedure, PanelProcedure);
  Build();
}

Win32DialogWindow::~Win32DialogWindow() {
  Destroy();
  // Cached brushes and fonts are freed only here, so handles given to controls stay valid across
  // Recreate.
  for (auto& [color, brush] : brushes_) DeleteObject(brush);
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

void Win32DialogWindow::Build() {
  DWORD style = 0, exStyle = 0;
  FormStyles(form_, style, exStyle);
  // The window starts with zero size and no caption; ApplyForm, through Refresh, gives it both.
  // Passing this lets FormProcedure bind the window from its first message.
  window_ = CreateWindowExW(exStyle, kDialogClass, L"", style, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!window_) return;
  HDC screen = GetDC(nullptr);
  screenDpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int64_t designed = form_.Int("PixelsPerInch");
  // The designed density counts only for a scaled form with a value from 1 to 10000; otherwise
  // both match and Scale leaves units as they are. Example: designed 96 on a 120 screen scales 100
  // units to 125.
  designDpi_ = form_.Flag("Scaled") && designed > 0 && designed <= 10000
                   ? static_cast<int>(designed)
                   : screenDpi_;
  // These match the fresh window (not placed, caption shown, fully opaque), so the later
  // comparisons in ApplyForm start from the truth.
  placed_ = false;
  captionHidden_ = false;
  alphaApplied_ = 255;
  themedGlass_ = ThemedWithoutComposition();
  Refresh();
}

void Win32DialogWindow::Destroy() {
  for (auto& view : views_) view->DestroyWindow();
  views_.clear();
  byComponent_.clear();
  byWindow_.clear();
  if (window_) {
    // The user data is cleared first so messages sent during destruction find no dialog and go to
    // the default procedure.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  window_ = nullptr;
}

void Win32DialogWindow::Recreate() {
  // Visibility is read before the old window goes, so the rebuilt one is shown only if the old one
  // was.
  const bool visible = window_ && IsWindowVisible(window_);
  Destroy();
  Build();
  if (visible) Show(false);
}

LRESULT CALLBACK Win32DialogWindow::FormProcedure(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  // WM_NCCREATE carries the pointer passed to CreateWindowExW; storing it in the user data serves
  // every later message.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A message for another window carrying this dialog in its user data gets default handling.
  if (!self || (self->window_ && self->window_ != window)) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // CreateWindowExW has not returned during the first messages, so window_ is taken from the first
  // one that arrives.
  if (!self->window_) self->window_ = window;
  return self->FormMessage(message, wParam, lParam);
}

// Drawn off screen first: the background and the painted controls reach the
// screen in one step.
void Win32DialogWindow::PaintContainerOffScreen(HWND container, HFONT font) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(container, &paint);
  RECT client;
  GetClientRect(container, &client);
  HDC memory = CreateCompatibleDC(dc);
  // The bitmap is at least 1x1, so an empty client area still paints.
  HBITMAP surface = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1),
                                           std::max<LONG>(client.bottom, 1));
  HGDIOBJ previous = SelectObject(memory, surface);
  if (font) SelectObject(memory, font);
  PaintContainer(container, memory, client);
  // The finished picture reaches the screen in one copy, so the background is never seen without
  // its controls.
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(surface);
  DeleteDC(memory);
  EndPaint(container, &paint);
}

LRESULT Win32DialogWindow::FormMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Control messages go to the views first; only unhandled ones reach the cases below.
  if (ParentMessage(window_, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window_, &client);
      PaintContainer(window_, reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_PAINT:
      PaintContainerOffScreen(window_, nullptr);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ContainerClick(window_, message,
                     {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_NCHITTEST: {
      // A click on the glass drags the window, as on the caption.
      const LRESULT hit = DefWindowProcW(window_, message, wParam, lParam);
      if (hit != HTCLIENT || !form_.Flag("GlassFrame.Enabled")) return hit;
      POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(window_, &at);
      RECT client;
      GetClientRect(window_, &client);
      // A sheet of glass makes the whole client area drag the window.
      if (form_.Flag("GlassFrame.SheetOfGlass")) return HTCAPTION;
      // Otherwise only the margins drag: with a top glass margin of 40 units at unchanged scale, a
      // click within 40 pixels of the top returns HTCAPTION.
      const RECT inner = {Scale(form_.Int("GlassFrame.Left")), Scale(form_.Int("GlassFrame.Top")),
                          client.right - Scale(form_.Int("GlassFrame.Right")),
                          client.bottom - Scale(form_.Int("GlassFrame.Bottom"))};
      return PtInRect(&inner, at) ? hit : HTCAPTION;
    }
    case DM_GETDEFID:
      // Tells dialog navigation which control is the default, so Enter reaches it.
      if (ControlView* button = DefaultButton()) return MAKELRESULT(button->id, DC_HASDEFID);
      return 0;
    case WM_CLOSE:
      // Only the engine ends a dialog; the user's close is a question.
      if (events_.CloseQuery()) ShowWindow(window_, SW_HIDE);
      // Returning 0 either way keeps the default handling from destroying the window; a true
      // answer only hides it.
      return 0;
    case WM_SYSCOMMAND: {
      const LRESULT done = DefWindowProcW(window_, message, wParam, lParam);
      // The engine hears of minimising after the system has done it.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) events_.Minimise();
      return done;
    }
    case WM_ACTIVATE:
      // Activation the code causes while applying is not reported.
      if (!Applying()) events_.Activate(LOWORD(wParam) != WA_INACTIVE);
      return DefWindowProcW(window_, message, wParam, lParam);
    case WM_MOVE:
      // Only user moves are written back: not while applying, not before the first placement, and
      // not while minimised, when the window's place is not the form's.
      if (!Applying() && placed_ && !IsIconic(window_)) {
        RECT frame;
        GetWindowRect(window_, &frame);
        form_.SetInt("Left", frame.left);
        form_.SetInt("Top", frame.top);
      }
      return 0;
    case kRefreshMessage:
      // Runs the posted refresh unless a direct Refresh already did.
      FlushRefresh();
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

bool Win32DialogWindow::ParentMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      // A command from a control window is that control's notification; one from a window outside
      // the model gets default handling.
      if (lParam) {
        if (ControlView* view = ViewOf(reinterpret_cast<HWND>(lParam))) {
          view->Command(HIWORD(wParam));
          result = 0;
          return true;
        }
        return false;
      }
      // Enter and Escape, as the dialog keys turn them into commands.
      ControlView* button = LOWORD(wParam) == IDCANCEL ? CancelButton() : nullptr;
      // With no control window the command comes from a key: IDCANCEL goes only to the Cancel
      // button; any other id goes to the push button with that id, or to the default button when
      // no child has the id.
      if (!button && LOWORD(wParam) != IDCANCEL) {
        const HWND target = GetDlgItem(window_, LOWORD(wParam));
        button = target ? ViewOf(target) : DefaultButton();
        if (button && !button->PushButton()) button = nullptr;
      }
      // The press is simulated with BM_CLICK so the button's own click path runs; with no enabled
      // button the key does nothing, yet the command still counts as handled.
      if (button && button->Window() && IsWindowEnabled(button->Window())) {
        SendMessageW(button->Window(), BM_CLICK, 0, 0);
      }
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      ControlView* view = header ? ViewOf(header->hwndFrom) : nullptr;
      // An up-down control reports through its own window; other helpers
      // (a tree's tooltips, a list's header) are not controls of the model.
      return view && view->Notify(*header, result);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Scroll messages without a control window, from the form's own bars, get default handling.
      if (ControlView* view = lParam ? ViewOf(reinterpret_cast<HWND>(lParam)) : nullptr) {
        view->Scroll(LOWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      ControlView* view = item ? ViewOf(item->hwndItem) : nullptr;
      if (!view) return false;
      view->DrawItem(*item);
      // TRUE tells the system the item was drawn.
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (ControlView* view = ViewOf(reinterpret_cast<HWND>(lParam))) {
        // A view that returns no brush leaves the system colours in place.
        if (HBRUSH brush = view->ControlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

// ---- Refresh ------------------------------------------------------------------

void Win32DialogWindow::Refresh() {
  if (!window_) return;
  // applying_ is a counter, since CentreOnScreen and MoveTo raise it too; the pending flag is
  // cleared first so a change made during this pass can post another.
  ++applying_;
  refreshPending_ = false;
  // The form is sized first, since Layout reads its client area.
  ApplyForm();
  bool created = false;
  // Views for components that are new (the glass separator is made at
  // run time) and windows made anew where a creation style changed.
  for (Component* component : form_.Components()) {
    // Views are only added here, never removed; non-visual and designer-only components get none.
    if (!component->Class().visual || IsFormDesignerComponent(*component)) continue;
    if (byComponent_.contains(component)) continue;
    auto view = MakeControlView(*this, *component);
    if (!view) continue;
    byComponent_[component] = view.get();
    views_.push_back(std::move(view));
  }
  Layout();
  // Painted views never get a window; a windowed view is made anew only when it has none or its
  // creation style changed.
  for (auto& view : views_) {
    if (view->Painted()) continue;
    if (view->Window() && !view->NeedsRecreate()) continue;
    if (view->Window()) {
      byWindow_.erase(view->Window());
      view->DestroyWindow();
    }
    const HWND parent = ContainerWindow(view->Model());
    if (!parent) continue;
    // A view keeps its id through recreation, so GetDlgItem and the default-button id stay stable;
    // a new view takes the next number.
    view->Create(parent, view->id ? view->id : nextId_++);
    view->id = GetDlgCtrlID(view->Window());
    if (view->Window()) byWindow_[view->Window()] = view.get();
    created = true;
  }
  if (created) {
    // Z-order is set again after any creation, and the second Layout uses the child areas the new
    // windows now report.
    OrderWindows();
    // Containers know their inner area once their windows exist.
    Layout();
  }
  for (auto& view : views_) {
    Component& model = view->Model();
    HWND control = view->Window();
    if (control) {
      HFONT font = FontOf(model);
      // The font is sent only when it differs, sparing every control a redraw on each pass.
      if (reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) != font) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      }
      const bool enabled = model.Flag("Enabled");
      if ((IsWindowEnabled(control) != FALSE) != enabled) EnableWindow(control, enabled);
    }
    // The view may still change its bounds (an auto-sized label).
    view->Apply();
    if (!control) continue;
    // A window moves only when its place differs from the one last set, kept in placed.
    const RECT place = view->WindowRect();
    if (!EqualRect(&place, &view->placed)) {
      SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
      view->placed = place;
    }
    const bool visible = view->VisibleInModel();
    const bool shown = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    // SW_SHOWNA shows without activating, so a refresh never takes focus from the user.
    if (visible != shown) ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
  }
  --applying_;
}

// Several changes before the message loop runs cost one Refresh: only the first posts the message.
void Win32DialogWindow::RefreshLater() {
  if (refreshPending_ || !window_) return;
  refreshPending_ = true;
  PostMessageW(window_, kRefreshMessage, 0, 0);
}

void Win32DialogWindow::InvalidateArea(const Component& component, const RECT& area) {
  // FALSE leaves the background unerased, as PaintContainer fills it; nothing happens while the
  // container has no window.
  if (HWND container = ContainerWindow(component)) InvalidateRect(container, &area, FALSE);
}

void Win32DialogWindow::FlushRefresh() {
  // A direct Refresh since the post has cleared the flag, and then the message does nothing.
  if (refreshPending_) Refresh();
}

void Win32DialogWindow::ApplyForm() {
  const std::wstring caption = Widen(form_.Str("Caption"));
  wchar_t current[512] = {};
  // The caption is set only when it changed, sparing a frame repaint.
  GetWindowTextW(window_, current, 512);
  if (caption != current) SetWindowTextW(window_, caption.c_str());
  DWORD style = 0, exStyle = 0;
  FormStyles(form_, style, exStyle);
  const DWORD kFrame = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  const DWORD kExFrame = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_CONTEXTHELP;
  const auto currentStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const auto currentEx = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  bool frameChanged = false;
  // Only the frame bits are replaced; the rest of the style, such as visibility, stays.
  if ((currentStyle & kFrame) != (style & kFrame)) {
    SetWindowLongPtrW(window_, GWL_STYLE, (currentStyle & ~kFrame) | (style & kFrame));
    frameChanged = true;
  }
  if ((currentEx & kExFrame) != (exStyle & kExFrame)) {
    SetWindowLongPtrW(window_, GWL_EXSTYLE, (currentEx & ~kExFrame) | (exStyle & kExFrame));
    frameChanged = true;
  }
  // The client size when the definition gives one, else the outer size.
  RECT frame = {0, 0, 0, 0};
  const int64_t clientWidth = form_.Int("ClientWidth");
  const int64_t clientHeight = form_.Int("ClientHeight");
  const DWORD nowStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD nowEx = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  RECT adjust = {0, 0, 0, 0};
  // The frame is measured on the style as it is now, after the changes above.
  AdjustWindowRectEx(&adjust, nowStyle, FALSE, nowEx);
  const int frameWidth = adjust.right - adjust.left;
  const int frameHeight = adjust.bottom - adjust.top;
  // A form that grew (the glass conversion adds to Width and Height) keeps
  // the larger of the two sizes.
  int width = clientWidth > 0 ? Scale(clientWidth) + frameWidth : Scale(form_.Int("Width"));
  int height = clientHeight > 0 ? Scale(clientHeight) + frameHeight : Scale(form_.Int("Height"));
  // Example at unchanged scale: ClientWidth 300 with a 16-pixel frame gives 316; a Width of 320
  // raises it to 320, and a Width of 0 is ignored.
  if (form_.Int("Width") > 0) width = std::max(width, Scale(form_.Int("Width")));
  if (form_.Int("Height") > 0) height = std::max(height, Scale(form_.Int("Height")));
  // Sizes stay within 1 to 16000 pixels.
  width = std::clamp(width, 1, 16000);
  height = std::clamp(height, 1, 16000);
  GetWindowRect(window_, &frame);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  int left = frame.left, top = frame.top;
  // Until the first Show a centred form keeps its current place, since CentreOnScreen chooses it;
  // afterwards, or for any other position, Left and Top rule.
  if (placed_ || !Centred(form_)) {
    left = Clamp(form_.Int("Left"));
    top = Clamp(form_.Int("Top"));
  }
  // Frame style changes take effect only with SWP_FRAMECHANGED.
  if (frameChanged) flags |= SWP_FRAMECHANGED;
  if (frameChanged || frame.left != left || frame.top != top || frame.right - frame.left != width ||
      frame.bottom - frame.top != height) {
    SetWindowPos(window_, nullptr, left, top, width, height, flags);
  }
  const bool enabled = form_.Flag("Enabled");
  if ((IsWindowEnabled(window_) != FALSE) != enabled) EnableWindow(window_, enabled);
  // The colour and glass settings form one text; a change repaints the whole client area once.
  std::string look = std::to_string(ColorOf(form_));
  for (const char* glass : {"GlassFrame.Enabled", "GlassFrame.SheetOfGlass", "GlassFrame.Left",
                            "GlassFrame.Top", "GlassFrame.Right", "GlassFrame.Bottom"}) {
    look += "|" + form_.Get(glass).value_or("");
  }
  if (look != formLook_) {
    formLook_ = look;
    InvalidateRect(window_, nullptr, FALSE);
  }
  ApplyCaptionLook();
  ApplyAlphaBlend();
}

void Win32DialogWindow::ApplyAlphaBlend() {
  // A blended form is a layered window of one opacity (Windows 2000 and
  // later); an opaque one stays an ordinary window, which draws faster.
  const int alpha =
      form_.Flag("AlphaBlend")
          ? static_cast<int>(std::clamp<int64_t>(form_.Int("AlphaBlendValue"), 0, 255))
          : 255;
  // Returning when unchanged avoids resetting the layered style on every refresh. Example:
  // AlphaBlend on with AlphaBlendValue 300 is held at 255, so the window stays unlayered.
  if (alpha == alphaApplied_) return;
  alphaApplied_ = alpha;
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  if (alpha == 255) {
    SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
    return;
  }
  SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  // LWA_ALPHA applies one opacity to the whole window, from 0 (clear) to 255 (opaque).
  SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void Win32DialogWindow::ApplyCaptionLook() {
  // A glass frame at the top draws its own caption: the system's text and
  // icon are left out where themes can do that (Windows Vista and later).
  const bool hidden = form_.dialog.captionHidden;
  // Only a change of the flag is applied, and the remembered value is updated before the library
  // is tried.
  if (hidden == captionHidden_) return;
  captionHidden_ = hidden;
  HMODULE theme = LoadLibraryW(L"uxtheme.dll");
  if (!theme) return;
  using SetAttribute = HRESULT(WINAPI*)(HWND, int, void*, DWORD);
  auto set = reinterpret_cast<SetAttribute>(
      reinterpret_cast<void (*)()>(GetProcAddress(theme, "SetWindowThemeAttribute")));
  // Without the function nothing changes.
  if (set) {
    // WTA_NONCLIENT with the flags "no caption" and "no icon".
    struct {
      DWORD flags;
      DWORD mask;
    } options = {hidden ? 3u : 0u, 3u};
    set(window_, 1, &options, sizeof options);
  }
  FreeLibrary(theme);
}

void Win32DialogWindow::Show(bool) {
  if (!window_) return;
  // The first Show centres a centred form; CentreOnScreen writes Left and Top, which ApplyForm
  // follows from then on.
  if (!placed_ && Centred(form_)) CentreOnScreen();
  placed_ = true;
  // The model is applied before the window appears, so it is never seen half built.
  Refresh();
  ShowWindow(window_, SW_SHOW);
  // Only the engine ends a wizard page.
  if (page_) EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  SetForegroundWindow(window_);
  // The first control in tab order takes the focus, as in a dialog box.
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
  // Paints at once instead of waiting for the message loop.
  UpdateWindow(window_);
}

void Win32DialogWindow::CentreOnScreen() {
  if (!window_) return;
  ++applying_;
  // The form is applied first so the window has its final size before it is centred.
  ApplyForm();
  --applying_;
  RECT frame, area = WorkArea();
  GetWindowRect(window_, &frame);
  const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Example: a work area 1920 wide starting at 0 and a window 400 wide give left 760.
  MoveTo(area.left + (area.right - area.left - width) / 2,
         area.top + (area.bottom - area.top - height) / 2);
}

void Win32DialogWindow::MoveTo(int left, int top) {
  // The model is written first, so a later ApplyForm keeps this place.
  form_.SetInt("Left", left);
  form_.SetInt("Top", top);
  placed_ = true;
  if (!window_) return;
  // Raising applying_ keeps the WM_MOVE this causes from being written back.
  ++applying_;
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  --applying_;
}

WindowBounds Win32DialogWindow::Bounds() {
  RECT frame{};
  // With no window the bounds are all zero.
  if (window_) GetWindowRect(window_, &frame);
  return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

void Win32DialogWindow::LockUpdates(bool locked) {
  if (!window_) return;
  // While locked nothing paints; unlocking applies the model and redraws frame, client and all
  // children at once.
  SendMessageW(window_, WM_SETREDRAW, locked ? FALSE : TRUE, 0);
  if (locked) return;
  Refresh();
  RedrawWindow(window_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Win32DialogWindow::Focus(Component& control) {
  // Painted controls have no window and so cannot take focus.
  if (HWND target = ControlWindow(control)) SetFocus(target);
}

void Win32DialogWindow::Hide() {
  if (window_) ShowWindow(window_, SW_HIDE);
}

// ---- Layout -----------------------------------------------------------------

int Win32DialogWindow::Scale(int64_t units) const {
  // Rounds half away from zero: at 96 designed and 120 on screen, 10 becomes (1200+48)/96 = 13 and
  // -11 becomes (-1320-48)/96 = -14. Equal densities pass units through; the result is clamped.
  const int64_t scaled =
      designDpi_ == screenDpi_
          ? units
          : (units * screenDpi_ + (units >= 0 ? designDpi_ / 2 : -designDpi_ / 2)) / designDpi_;
  return Clamp(scaled);
}

void Win32DialogWindow::Layout() {
  // Containers first place their children where the model says, then the
  // aligned ones take their edges in the order top, bottom, left, right,
  // client, as the designer laid them out.
  auto layoutChildren = [&](Component& container, RECT area) {
    std::vector<ControlView*> children;
    for (Component* child : container.Children()) {
      if (ControlView* view = ViewOf(*child)) children.push_back(view);
    }
    // A page control's tab sheets fill its whole area and take no alignment.
    const bool pages = container.Is("TPageControl");
    for (ControlView* view : children) {
      Component& c = view->Model();
      if (pages && c.Is("TTabSheet")) {
        view->bounds = area;
        continue;
      }
      const int left = Scale(c.Int("Left")), top = Scale(c.Int("Top"));
      // Negative sizes count as zero.
      const int width = std::max(0, Scale(c.Int("Width")));
      const int height = std::max(0, Scale(c.Int("Height")));
      view->bounds = {left, top, left + width, top + height};
    }
    for (std::string_view align : {"alTop", "alBottom", "alLeft", "alRight", "alClient"}) {
      for (ControlView* view : children) {
        Component& c = view->Model();
        if (pages && c.Is("TTabSheet")) continue;
        // Only visible aligned children take edges; the rest keep their model place and leave the
        // area as it is.
        if (c.Str("Align") != align || !c.Flag("Visible")) continue;
        RECT& b = view->bounds;
        // Example: area 0,0,400,300 with an alTop child 30 high and an alBottom child 20 high
        // gives 0,0,400,30 and 0,280,400,300; an alClient child then gets 0,30,400,280. alLeft and
        // alRight keep their own width and take the remaining height.
        const LONG width = b.right - b.left, height = b.bottom - b.top;
        if (align == "alTop") {
          b = {area.left, area.top, area.right, area.top + height};
          area.top = b.bottom;
        } else if (align == "alBottom") {
          b = {area.left, area.bottom - height, area.right, area.bottom};
          area.bottom = b.top;
        } else if (align == "alLeft") {
          b = {area.left, area.top, area.left + width, area.bottom};
          area.left = b.right;
        } else if (align == "alRight") {
          b = {area.right - width, area.top, area.right, area.bottom};
          area.right = b.left;
        } else {
          b = area;
        }
      }
    }
  };
  RECT client;
  GetClientRect(window_, &client);
  // The form's children are placed over its client area.
  layoutChildren(form_, client);
  // Parents come before their children in the component order, so each
  // container's area is known when its children are placed.
  for (Component* component : form_.Components()) {
    ControlView* view = ViewOf(*component);
    if (!view || !view->Container()) continue;
    RECT area = view->ChildArea();
    // A container that reports no child area in either direction lays out its children over its
    // own size, from 0,0.
    if (area.right <= area.left && area.bottom <= area.top) {
      area = {0, 0, view->bounds.right - view->bounds.left, view->bounds.bottom - view->bounds.top};
    }
    layoutChildren(*component, area);
  }
}

void Win32DialogWindow::OrderWindows() {
  // Windowed controls lie above the controls a parent paints, in tab order,
  // so that Tab walks them in that order; labels follow them.
  std::map<HWND, std::vector<ControlView*>> byParent;
  for (auto& view : views_) {
    // Only windowed views take part, grouped by their actual parent window.
    if (view->Window()) byParent[GetParent(view->Window())].push_back(view.get());
  }
  for (auto& [parent, children] : byParent) {
    // Focusable controls come first, ordered by TabOrder with a missing one as 0; the stable sort
    // keeps ties, and all unfocusable controls, in creation order.
    std::stable_sort(children.begin(), children.end(), [](ControlView* a, ControlView* b) {
      if (a->Focusable() != b->Focusable()) return a->Focusable();
      if (!a->Focusable()) return false;
      auto order = [](ControlView* v) {
        return v->Model().Has("TabOrder") ? v->Model().Int("TabOrder") : 0;
      };
      return order(a) < order(b);
    });
    HWND after = HWND_TOP;
    for (ControlView* view : children) {
      // The first goes to the top and each next one just below the previous, so z-order follows
      // the sorted order, which Tab walks.
      SetWindowPos(view->Window(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = view->Window();
    }
  }
}

// ---- Looking things up ---------------------------------------------------------

ControlView* Win32DialogWindow::ViewOf(const Component& component) const {
  // Components without a view (non-visual, or not yet refreshed) give null.
  auto found = byComponent_.find(&component);
  return found == byComponent_.end() ? nullptr : found->second;
}

ControlView* Win32DialogWindow::ViewOf(HWND window) const {
  auto found = byWindow_.find(window);
  return found == byWindow_.end() ? nullptr : found->second;
}

HWND Win32DialogWindow::ControlWindow(const Component& component) const {
  ControlView* view = ViewOf(component);
  return view ? view->Window() : nullptr;
}

RECT Win32DialogWindow::ControlBounds(const Component& component) const {
  ControlView* view = ViewOf(component);
  return view ? view->bounds : RECT{};
}

HWND Win32DialogWindow::ContainerWindow(const Component& component) const {
  Component* parent = component.Parent();
  // A top-level component, or one with no parent, lives in the form window.
  if (!parent || parent == &form_) return window_;
  ControlView* view = ViewOf(*parent);
  // A nested one lives in the window its parent view offers for children, or gets null when the
  // parent has no view.
  return view ? view->ChildParent() : nullptr;
}

Component* Win32DialogWindow::ContainerOf(HWND window) const {
  if (window == window_) return &form_;
  // A linear search; panels are matched by the window they give their children.
  for (const auto& view : views_) {
    if (view->Container() && view->ChildParent() == window) return &view->Model();
  }
  return nullptr;
}

ControlView* Win32DialogWindow::DefaultButton() const {
  for (const auto& view : views_) {
    Component& c = view->Model();
    // The first visible push button with Default set, in view order, is the default; hidden ones
    // are passed over.
    if (view->PushButton() && c.Has("Default") && c.Flag("Default") && view->Window() &&
        IsWindowVisible(view->Window())) {
      return view.get();
    }
  }
  return nullptr;
}

ControlView* Win32DialogWindow::CancelButton() const {
  for (const auto& view : views_) {
    Component& c = view->Model();
    // Chosen as the default button is, but by the Cancel flag.
    if (view->PushButton() && c.Has("Cancel") && c.Flag("Cancel") && view->Window() &&
        IsWindowVisible(view->Window())) {
      return view.get();
    }
  }
  return nullptr;
}

// ---- Fonts and colours ---------------------------------------------------------

HFONT Win32DialogWindow::FontOf(const Component& component) {
  // The font comes from the nearest ancestor with a font of its own; a
  // character set the engine put on the control itself stays.
  const Component* source = &component;
  // ParentFont climbs until a component without it, or the form.
  while (source != &form_ && source->Parent() && source->Flag("ParentFont")) {
    source = source->Parent();
  }
  int charset = static_cast<int>(source->Int("Font.Charset"));
  // A charset on the control itself overrides the inherited one unless it is DEFAULT_CHARSET.
  if (component.Int("Font.Charset") != DEFAULT_CHARSET) {
    charset = static_cast<int>(component.Int("Font.Charset"));
  }
  const std::string name = source->Str("Font.Name");
  const int64_t designed = source->Int("Font.Height");
  // A height of 0 means -11 design units; a negative height asks GDI for that character height.
  const int height = designed == 0 ? Scale(-11) : Scale(designed);
  const int weight = HasMember(*source, "Font.Style", "fsBold") ? FW_BOLD : FW_NORMAL;
  const bool italic = HasMember(*source, "Font.Style", "fsItalic");
  const bool underline = HasMember(*source, "Font.Style", "fsUnderline");
  const bool strike = HasMember(*source, "Font.Style", "fsStrikeOut");
  const int quality = FontQuality(source->Str("Font.Quality"));
  const std::string key =
      FontKey(name, height, weight, italic, underline, strike, charset, quality);
  // Each distinct font is made once; the key holds every value given to CreateFontW.
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  HFONT font = CreateFontW(std::clamp(height, -2000, 2000), 0, 0, 0, weight, italic, underline,
                           strike, static_cast<BYTE>(charset & 0xFF), OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, static_cast<BYTE>(quality), DEFAULT_PITCH,
                           Widen(name.empty() ? "MS Sans Serif" : name).c_str());
  // If creation fails the stock GUI font is used and cached under the same key.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts_[key] = font;
  return font;
}

COLORREF Win32DialogWindow::ColorOf(const Component& component) {
  const Component* source = &component;
  // ParentColor climbs the same way ParentFont does in FontOf.
  while (source != &form_ && source->Parent() && source->Flag("ParentColor")) {
    source = source->Parent();
  }
  return ColorValue(source->Int("Color"), GetSysColor(COLOR_BTNFACE));
}

COLORREF Win32DialogWindow::FontColorOf(const Component& component) {
  const Component* source = &component;
  // Font colour follows ParentFont, matching FontOf.
  while (source != &form_ && source->Parent() && source->Flag("ParentFont")) {
    source = source->Parent();
  }
  return ColorValue(source->Int("Font.Color"), GetSysColor(COLOR_WINDOWTEXT));
}

HBRUSH Win32DialogWindow::Brush(COLORREF color) {
  // One brush per colour, kept until destruction; callers must not delete it.
  if (auto found = brushes_.find(color); found != brushes_.end()) return found->second;
  HBRUSH brush = CreateSolidBrush(color);
  brushes_[color] = brush;
  return brush;
}

// ---- Events -------------------------------------------------------------------

// ---- Painting -----------------------------------------------------------------

void Win32DialogWindow::PaintContainer(HWND container, HDC dc, const RECT& area) {
  Component* owner = ContainerOf(container);
  // A window that is neither the form nor a view's child panel is not painted.
  if (!owner) return;
  if (owner == &form_) {
    FillRect(dc, &area, Brush(ColorOf(form_)));
    // Where themes could draw glass but the desktop does not compose, the
    // glass area takes the caption's colour.
    if (themedGlass_ && form_.Flag("GlassFrame.Enabled")) {
      // The active state picks the caption gradient colour; margins are filled only where
      // non-zero, so a left margin of 0 draws no left strip.
      HBRUSH glass =
          Brush(GetSysColor(GetActiveWindow() == window_ ? COLOR_GRADIENTACTIVECAPTION
                                                         : COLOR_GRADIENTINACTIVECAPTION));
      if (form_.Flag("GlassFrame.SheetOfGlass")) {
        FillRect(dc, &area, glass);
      } else {
        const int l = Scale(form_.Int("GlassFrame.Left")), t = Scale(form_.Int("GlassFrame.Top"));
        const int r = Scale(form_.Int("GlassFrame.Right")),
                  b = Scale(form_.Int("GlassFrame.Bottom"));
        const RECT edges[] = {{area.left, area.top, area.right, area.top + t},
                              {area.left, area.bottom - b, area.right, area.bottom},
                              {area.left, area.top, area.left + l, area.bottom},
                              {area.right - r, area.top, area.right, area.bottom}};
        for (const RECT& edge : edges) {
          if (edge.right > edge.left && edge.bottom > edge.top) FillRect(dc, &edge, glass);
        }
      }
    }
  } else if (ControlView* view = ViewOf(*owner)) {
    // A container view paints its own background first.
    view->Paint(dc);
  }
  // The controls the container paints itself, in creation order.
  for (Component* child : owner->Children()) {
    ControlView* view = ViewOf(*child);
    if (!view || !view->Painted() || !view->VisibleInModel()) continue;
    // Each child is clipped to its bounds, and RestoreDC undoes the clip before the next; later
    // children overdraw earlier ones, matching the reverse search in ContainerClick.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, view->bounds.left, view->bounds.top, view->bounds.right,
                      view->bounds.bottom);
    view->Paint(dc);
    RestoreDC(dc, saved);
  }
}

// Paints into a control's device context what its parent shows beneath it: the viewport moves by
// the control's place in the parent so parent coordinates land right, then is restored.
void Win32DialogWindow::PaintUnder(HWND control, HDC dc) {
  HWND parent = GetParent(control);
  if (!parent) return;
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  RECT parentClient;
  GetClientRect(parent, &parentClient);
  POINT origin;
  OffsetViewportOrgEx(dc, -place.left, -place.top, &origin);
  // A parent that is no known container gets only the form colour.
  if (ContainerOf(parent)) {
    PaintContainer(parent, dc, parentClient);
  } else {
    FillRect(dc, &parentClient, Brush(ColorOf(form_)));
  }
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

void Win32DialogWindow::ContainerClick(HWND container, UINT message, POINT at) {
  Component* owner = ContainerOf(container);
  if (!owner) return;
  // On a glass form a left press never reaches painted controls; releases still do.
  if (message == WM_LBUTTONDOWN && owner == &form_ && form_.Flag("GlassFrame.Enabled")) return;
  // The painted control on top at that point; later ones lie above.
  const std::vector<Component*>& children = owner->Children();
  // Searching from the last child finds the one drawn on top; hidden or disabled ones are skipped,
  // so a control beneath can take the click.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    ControlView* view = ViewOf(**it);
    if (!view || !view->Painted() || !view->VisibleInModel() || !(*it)->Flag("Enabled")) continue;
    if (!PtInRect(&view->bounds, at)) continue;
    // The point passed is relative to the control's own top left.
    view->Mouse(message, {at.x - view->bounds.left, at.y - view->bounds.top});
    return;
  }
}

bool TranslateDialogMessage(MSG& message) {
  if (!message.hwnd) return false;
  // Only messages within a dialog of this class go through IsDialogMessageW, which handles Tab,
  // arrows, Enter and Escape; a true result means it consumed the message and the caller must not
  // dispatch it.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  wchar_t name[32] = {};
  if (!root || !GetClassNameW(root, name, 32) || lstrcmpW(name, kDialogClass) != 0) return false;
  return IsDialogMessageW(root, &message) != FALSE;
}

}  // namespace qm::platform::win32
