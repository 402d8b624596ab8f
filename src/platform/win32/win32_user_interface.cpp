#include "platform/win32/windows_api.h"
// After windows.h, which they build on.
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/win32/dialog_window.h"
#include "platform/win32/services.h"
#include "platform/win32/wide_text.h"

#undef FindText

namespace qm::platform::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"QuillmarkStartupForm";

HWND ToHwnd(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }

void UseDialogFont(HWND window) {
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               TRUE);
}

// Places a window of this client size in the middle of the work area.
void CenterWithClientSize(HWND window, int width, int height, DWORD style, DWORD exStyle) {
  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int outerWidth = frame.right - frame.left;
  int outerHeight = frame.bottom - frame.top;
  RECT area;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  int x = area.left + (area.right - area.left - outerWidth) / 2;
  int y = area.top + (area.bottom - area.top - outerHeight) / 2;
  SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The splash picture and the progress form shown while a package is
// prepared: a plain window with the preparing text and a progress bar.
class Win32StartupForms : public StartupForms {
 public:
  Win32StartupForms(HINSTANCE instance, const std::string& caption, const std::string& text)
      : instance_(instance) {
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION;
    form_ = CreateWindowExW(0, kFormClass, Widen(caption).c_str(), kStyle, 0, 0, 0, 0, nullptr,
                            nullptr, instance_, nullptr);
    if (!form_) return;
    CenterWithClientSize(form_, 369, 89, kStyle, 0);
    HWND label = CreateWindowExW(0, L"STATIC", Widen(text).c_str(), WS_CHILD | WS_VISIBLE, 56, 16,
                                 297, 33, form_, nullptr, instance_, nullptr);
    UseDialogFont(label);
    progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 16, 56, 337, 17,
                                form_, nullptr, instance_, nullptr);
  }

  ~Win32StartupForms() override { Close(); }
  Win32StartupForms(const Win32StartupForms&) = delete;
  Win32StartupForms& operator=(const Win32StartupForms&) = delete;

  void Show(const std::string& splashBitmapPath) override {
    ShowSplash(splashBitmapPath);
    if (!form_) return;
    ShowWindow(form_, SW_SHOWNORMAL);
    UpdateWindow(form_);
  }

  void SetRange(int minimum, int maximum, int position) override {
    if (!progress_) return;
    SendMessageW(progress_, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }

  void Advance() override {
    if (progress_) SendMessageW(progress_, PBM_DELTAPOS, 1, 0);
  }

  // This form shows no picture of its own yet, so there is nothing to swap.
  void ReloadPicture(const std::string&) override {}

  WindowHandle ProgressWindow() override { return reinterpret_cast<WindowHandle>(form_); }

  void Close() override {
    if (splash_) DestroyWindow(splash_);
    if (form_) DestroyWindow(form_);
    if (bitmap_) DeleteObject(bitmap_);
    splash_ = form_ = progress_ = nullptr;
    bitmap_ = nullptr;
  }

 private:
  void ShowSplash(const std::string& path) {
    if (path.empty() || splash_) return;
    bitmap_ = static_cast<HBITMAP>(
        LoadImageW(nullptr, Widen(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap_) return;
    BITMAP info{};
    GetObjectW(bitmap_, sizeof info, &info);
    constexpr DWORD kStyle = WS_POPUP | WS_BORDER;
    splash_ = CreateWindowExW(WS_EX_TOOLWINDOW, kFormClass, L"", kStyle, 0, 0, 0, 0, nullptr,
                              nullptr, instance_, nullptr);
    if (!splash_) return;
    CenterWithClientSize(splash_, info.bmWidth, info.bmHeight, kStyle, WS_EX_TOOLWINDOW);
    HWND image = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0,
                                 info.bmWidth, info.bmHeight, splash_, nullptr, instance_, nullptr);
    SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_));
    ShowWindow(splash_, SW_SHOWNOACTIVATE);
    UpdateWindow(splash_);
  }

  HINSTANCE instance_;
  HWND form_ = nullptr;
  HWND progress_ = nullptr;
  HWND splash_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM initialFolder) {
  if (message == BFFM_INITIALIZED && initialFolder) {
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, initialFolder);
  }
  return 0;
}

class Win32UserInterface : public UserInterface {
 public:
  Win32UserInterface() : instance_(GetModuleHandleW(nullptr)), thread_(GetCurrentThreadId()) {
    // A thread gets its message queue with its first window call; the queue
    // must exist before a worker can post a wake-up into it.
    MSG probe;
    PeekMessageW(&probe, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // A window class lives as long as the process; a second user interface
    // in the same process finds it registered already.
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = DefWindowProcW;
    form.hInstance = instance_;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);
  }

  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 uint32_t style) override {
    return MessageBoxW(ToHwnd(owner), Widen(text).c_str(), Widen(caption).c_str(), style);
  }

  std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& title,
                                             const std::string& initialFolder) override {
    // The picker's newer style runs on COM in a single-threaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring wideTitle = Widen(title);
    std::wstring wideInitial = Widen(initialFolder);
    BROWSEINFOW info{};
    info.hwndOwner = ToHwnd(owner);
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = wideInitial.empty() ? 0 : reinterpret_cast<LPARAM>(wideInitial.c_str());
    std::optional<std::string> folder;
    if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
      wchar_t path[MAX_PATH];
      if (SHGetPathFromIDListW(item, path)) folder = Narrow(path);
      CoTaskMemFree(item);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return folder;
  }

  std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                   const std::string& text) override {
    return std::make_unique<Win32StartupForms>(instance_, caption, text);
  }

  DisplayTraits Display() override {
    DisplayTraits traits;
    // Both libraries are bound at run time: older systems lack them.
    using IsAppThemedFunction = BOOL(WINAPI*)();
    using DwmIsCompositionEnabledFunction = HRESULT(WINAPI*)(BOOL*);
    traits.visualStyles = false;
    if (HMODULE uxtheme = LoadLibraryW(L"uxtheme.dll")) {
      if (auto themed = reinterpret_cast<IsAppThemedFunction>(
              reinterpret_cast<void*>(GetProcAddress(uxtheme, "IsAppThemed")))) {
        traits.visualStyles = themed() != FALSE;
      }
      FreeLibrary(uxtheme);
    }
    if (HMODULE dwmapi = LoadLibraryW(L"dwmapi.dll")) {
      if (auto enabled = reinterpret_cast<DwmIsCompositionEnabledFunction>(
              reinterpret_cast<void*>(GetProcAddress(dwmapi, "DwmIsCompositionEnabled")))) {
        BOOL on = FALSE;
        traits.composition = SUCCEEDED(enabled(&on)) && on != FALSE;
      }
      FreeLibrary(dwmapi);
    }
    HDC screen = GetDC(nullptr);
    traits.dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return traits;
  }

  FontMetrics MeasureFont(const std::string& face, int height, bool bold) override {
    static constexpr wchar_t kSample[] =
        L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int kSampleLength = 62;
    FontMetrics metrics;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, Widen(face).c_str());
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    if (GetTextExtentPoint32W(dc, kSample, kSampleLength, &extent)) {
      metrics.averageCharWidth = (extent.cx + kSampleLength / 2) / kSampleLength;
    }
    TEXTMETRICW text{};
    if (GetTextMetricsW(dc, &text)) metrics.lineHeight = text.tmHeight;
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return metrics;
  }

  void ProcessMessages(bool wait) override {
    MSG message;
    if (wait) WaitMessage();
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Tab, Enter and Escape move and act inside a dialog as in a dialog box.
      if (TranslateDialogMessage(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // A null message to the creating thread ends its WaitMessage.
  void WakeUp() override { PostThreadMessageW(thread_, WM_NULL, 0, 0); }

 private:
  HINSTANCE instance_;
  DWORD thread_;
};

}  // namespace

std::unique_ptr<UserInterface> MakeUserInterface() {
  return std::make_unique<Win32UserInterface>();
}

}  // namespace qm::platform::win32
