/*
 * Implements UserInterface on Win32: message boxes, the shell's folder picker, the startup forms
 * built by startup_dialogs, display traits, font measuring and the message loop. The constructor
 * records its thread and gives it a queue, so ProcessMessages must run on that thread, and WakeUp
 * from a worker posts there. It also registers the startup form class, which uses the default
 * window procedure.
 */
#include "platform/win32/windows_api.h"
// After windows.h, which they build on.
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/win32/dialog_window.h"
#include "platform/win32/services.h"
#include "platform/win32/startup_dialogs.h"
#include "platform/win32/wide_text.h"

#undef FindText

namespace qm::platform::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"QuillmarkStartupForm";

HWND ToHwnd(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }

// The picker hands back the lParam it was given, which is the initial folder's wide string, or 0
// so it keeps its default selection.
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
    // A failure here, as when the class exists already, is ignored.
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
    // The pointer stays valid because wideInitial outlives the modal SHBrowseForFolderW call that
    // uses it.
    info.lParam = wideInitial.empty() ? 0 : reinterpret_cast<LPARAM>(wideInitial.c_str());
    std::optional<std::string> folder;
    if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
      wchar_t path[MAX_PATH];
      // A chosen item with no file system path leaves folder empty, so the caller sees the same
      // nothing as a cancel; the item list is freed in both cases.
      if (SHGetPathFromIDListW(item, path)) folder = Narrow(path);
      CoTaskMemFree(item);
    }
    // CoUninitialize is called only when CoInitializeEx succeeded, so it balances exactly this
    // call.
    if (SUCCEEDED(com)) CoUninitialize();
    return folder;
  }

  std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                   const std::string& text) override {
    return MakeStartupForms(caption, text);
  }

  DisplayTraits Display() override {
    DisplayTraits traits;
    // Both libraries are bound at run time: older systems lack them.
    using IsAppThemedFunction = BOOL(WINAPI*)();
    using DwmIsCompositionEnabledFunction = HRESULT(WINAPI*)(BOOL*);
    // Without uxtheme or its function the result stays false, not the struct's default of true.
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
    // LOGPIXELSY gives the screen's vertical logical dots per inch, e.g. 96 or 120.
    traits.dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return traits;
  }

  FontMetrics MeasureFont(const std::string& face, int height, bool bold) override {
    static constexpr wchar_t kSample[] =
        L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // 62 is the sample's length: 10 digits and 26 letters in each case.
    constexpr int kSampleLength = 62;
    FontMetrics metrics;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, Widen(face).c_str());
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    if (GetTextExtentPoint32W(dc, kSample, kSampleLength, &extent)) {
      // Adding half the length rounds to the nearest: an extent of 470 gives (470 + 31) / 62 = 8,
      // where plain division would give 7.
      metrics.averageCharWidth = (extent.cx + kSampleLength / 2) / kSampleLength;
    }
    TEXTMETRICW text{};
    // tmHeight is ascent plus descent, without external leading.
    if (GetTextMetricsW(dc, &text)) metrics.lineHeight = text.tmHeight;
    // The old font goes back into the context before the new one is deleted, since a selected font
    // must not be deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return metrics;
  }

  void ProcessMessages(bool wait) override {
    MSG message;
    if (wait) WaitMessage();
    // After the optional wait, every pending message is drained without blocking, so due timers
    // and posted wake-ups are handled in this call.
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
