/*
 * Carries out the engine's user interface requests on Windows: message boxes, a folder picker,
 * popup menus, starting programs, font and display measurement, a tray icon with balloons, taskbar
 * progress and timers. A hidden message-only host window, made on first need, receives timer ticks
 * and tray clicks and hands them to callbacks held in the object, which it finds through the
 * pointer stored with the window at creation. WakeUp posts to the thread that built the object, so
 * ProcessMessages only sees those posts when called on that thread. The taskbar object is made
 * once and released, with its COM setup, in the destructor.
 */
#include "win32/windows_api.h"
// After windows.h, which they build on.
#include <commctrl.h>
#include <mmsystem.h>
// Before the interfaces are declared, so that the method keeps its name.
#undef PlaySound
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <map>
#include <vector>

#include "win32/choice_dialog.h"
#include "win32/dialog_window.h"
#include "win32/engine_forms.h"
#include "win32/services.h"
#include "win32/startup_dialogs.h"
#include "win32/wide_text.h"

#undef FindText

namespace qm::platform::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"QuillmarkStartupForm";
constexpr wchar_t kHostClass[] = L"QuillmarkHost";
// From the application range, so it cannot clash with a system message sent to the host.
constexpr UINT kTrayMessage = WM_APP + 1;
// The shell knows the icon by the host window and this id together, so adding, changing and
// deleting all use both.
constexpr UINT kTrayIconId = 1;

HWND ToHwnd(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }

// The picker calls back with BFFM_INITIALIZED once ready; TRUE tells BFFM_SETSELECTIONW that the
// value is path text, not an item list. A zero initialFolder leaves the default selection.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM initialFolder) {
  if (message == BFFM_INITIALIZED && initialFolder) {
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, initialFolder);
  }
  return 0;
}

TBPFLAG ProgressFlag(TaskbarState state) {
  switch (state) {
    case TaskbarState::kIndeterminate:
      return TBPF_INDETERMINATE;
    case TaskbarState::kError:
      return TBPF_ERROR;
    case TaskbarState::kPaused:
      return TBPF_PAUSED;
    default:
      return TBPF_NORMAL;
  }
}

DWORD BalloonFlag(BalloonIcon icon) {
  switch (icon) {
    case BalloonIcon::kInfo:
      return NIIF_INFO;
    case BalloonIcon::kWarning:
      return NIIF_WARNING;
    case BalloonIcon::kError:
      return NIIF_ERROR;
    default:
      return NIIF_NONE;
  }
}

// Copies text into a fixed buffer of the notification data, cut to fit.
template <size_t N>
void CopyText(wchar_t (&target)[N], const std::string& text) {
  // Cut in wide characters to leave room for the terminator: with N of 128, a 200-character text
  // keeps 127.
  std::wstring wide = Widen(text);
  wide.resize(std::min(wide.size(), N - 1));
  std::copy(wide.begin(), wide.end(), target);
  target[wide.size()] = L'\0';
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
    WNDCLASSEXW host{};
    host.cbSize = sizeof host;
    host.lpfnWndProc = HostProcedure;
    // Host windows route through HostProcedure, which finds this object from the window's creation
    // data.
    host.hInstance = instance_;
    host.lpszClassName = kHostClass;
    RegisterClassExW(&host);
  }

  ~Win32UserInterface() override {
    // The tray icon goes first, while the host window that names it still exists; the taskbar
    // object is released before COM is uninitialised.
    HideTrayIcon();
    if (host_) DestroyWindow(host_);
    if (taskbar_) taskbar_->Release();
    if (comInitialized_) CoUninitialize();
  }
  Win32UserInterface(const Win32UserInterface&) = delete;
  Win32UserInterface& operator=(const Win32UserInterface&) = delete;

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
    // The pointer stays valid because wideInitial outlives the modal picker.
    info.lParam = wideInitial.empty() ? 0 : reinterpret_cast<LPARAM>(wideInitial.c_str());
    std::optional<std::string> folder;
    // Null means the user cancelled; the item list belongs to the caller and goes back through
    // CoTaskMemFree.
    if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
      wchar_t path[MAX_PATH];
      // Items outside the file system have no path, so the answer stays empty.
      if (SHGetPathFromIDListW(item, path)) folder = Narrow(path);
      CoTaskMemFree(item);
    }
    // Only a successful initialisation, S_FALSE included, is undone; a thread already in another
    // apartment mode fails and is left as it was.
    if (SUCCEEDED(com)) CoUninitialize();
    return folder;
  }

  std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                   const std::string& text,
                                                   const StartupLook& look) override {
    return MakeStartupForms(caption, text, look);
  }

  std::unique_ptr<platform::DialogWindow> CreateDialogWindow(DialogForm& form,
                                                             DialogEvents& events) override {
    return std::make_unique<Win32DialogWindow>(form, events);
  }

  std::optional<size_t> PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items, int x,
                                  int y) override {
    HMENU menu = CreatePopupMenu();
    if (!menu) return std::nullopt;
    // Hidden items are skipped but keep their index, so the result indexes the caller's full list:
    // with item 0 hidden, choosing item 1 gives command 2 and the result 1.
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i].visible) continue;
      if (items[i].caption == "-") {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        // Command 0 means "nothing chosen", so items count from 1.
        AppendMenuW(menu, MF_STRING, i + 1, Widen(items[i].caption).c_str());
      }
    }
    HWND window = ToHwnd(owner);
    // The owner must be in front, or the menu does not close when the user
    // clicks elsewhere.
    if (window) SetForegroundWindow(window);
    // TPM_RETURNCMD returns the chosen command instead of posting it, and TPM_NONOTIFY sends the
    // owner no menu notifications; 0 means nothing was chosen.
    const BOOL chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
    DestroyMenu(menu);
    if (chosen <= 0) return std::nullopt;
    return static_cast<size_t>(chosen - 1);
  }

  bool PlaySound(const std::string& path) override {
    // Asynchronous, so the call returns at once; SND_NODEFAULT keeps silence instead of the
    // default sound when the file cannot be played.
    return PlaySoundW(Widen(path).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
  }

  bool StartProgram(const std::string& commandLine) override {
    std::wstring command = Widen(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a local copy's buffer. Both
    // handles are closed at once: the program runs on and is never awaited.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }

  bool OpenWithShell(const std::string& target) override {
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean success.
    return result > 32;
  }

  DisplayTraits Display() override {
    DisplayTraits traits;
    // Both libraries are bound at run time: older systems lack them.
    using IsAppThemedFunction = BOOL(WINAPI*)();
    using DwmIsCompositionEnabledFunction = HRESULT(WINAPI*)(BOOL*);
    traits.visualStyles = false;
    // Each library is freed right after its one call; a missing library or function leaves
    // visualStyles false and composition at its default.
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
    // Vertical logical pixels per inch, such as 96 at 100% scaling or 120 at 125%.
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
      // The 62-character sample's width divided by 62, rounded to nearest: 470 pixels gives (470 +
      // 31) / 62 = 8. A failed measure leaves the FontMetrics default.
      metrics.averageCharWidth = (extent.cx + kSampleLength / 2) / kSampleLength;
    }
    TEXTMETRICW text{};
    if (GetTextMetricsW(dc, &text)) metrics.lineHeight = text.tmHeight;
    // The earlier object goes back into the context before the font is deleted, since a font still
    // selected must not be deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return metrics;
  }

  void ProcessMessages(bool wait) override {
    MSG message;
    // With wait, blocks until a message arrives; either way every waiting message is then drained
    // before returning.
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

  std::optional<size_t> ChooseLanguage(const LanguageDialog& dialog) override {
    return RunLanguageDialog(dialog);
  }

  size_t Choose(const Choice& choice) override {
    return RunChoiceDialog(choice, MeasureFont(kFormFontName, kFormFontHeight, false));
  }

  void ShowUsage(const std::string& caption, const std::string& text) override {
    MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONINFORMATION);
  }

  void ShowTrayIcon(const std::string& tooltip, std::function<void()> onClick) override {
    // The click callback is replaced even when the icon already shows; a shown icon is updated
    // with NIM_MODIFY rather than added twice.
    trayClick_ = std::move(onClick);
    NOTIFYICONDATAW data = TrayData();
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = ApplicationIcon();
    CopyText(data.szTip, tooltip);
    if (trayVisible_) {
      Shell_NotifyIconW(NIM_MODIFY, &data);
    } else {
      // trayVisible_ is set only when the shell accepted the icon, so a failed add is tried again
      // by the next call.
      trayVisible_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
  }

  void HideTrayIcon() override {
    trayClick_ = nullptr;
    if (!trayVisible_) return;
    NOTIFYICONDATAW data = TrayData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    trayVisible_ = false;
  }

  void ShowBalloon(const Balloon& balloon) override {
    NOTIFYICONDATAW data = TrayData();
    // Only the balloon fields are sent, addressed to the tray icon by host and id.
    data.uFlags = NIF_INFO;
    CopyText(data.szInfo, balloon.text);
    CopyText(data.szInfoTitle, balloon.title);
    data.dwInfoFlags = BalloonFlag(balloon.icon);
    data.uTimeout = balloon.milliseconds;
    Shell_NotifyIconW(NIM_MODIFY, &data);
  }

  bool TaskbarAvailable() override { return Taskbar() != nullptr; }

  void SetTaskbarState(WindowHandle window, TaskbarState state) override {
    if (ITaskbarList3* taskbar = Taskbar(); taskbar && window) {
      taskbar->SetProgressState(ToHwnd(window), ProgressFlag(state));
    }
  }

  void SetTaskbarProgress(WindowHandle window, uint64_t completed, uint64_t total) override {
    if (ITaskbarList3* taskbar = Taskbar(); taskbar && window) {
      taskbar->SetProgressValue(ToHwnd(window), completed, total);
    }
  }

  void SetTaskbarOverlay(WindowHandle window, bool on, const std::string& description) override {
    if (ITaskbarList3* taskbar = Taskbar(); taskbar && window) {
      // The wide description is a temporary that lives until the call ends, so its pointer stays
      // valid; off passes a null icon and text to remove the overlay.
      taskbar->SetOverlayIcon(ToHwnd(window), on ? LoadIconW(nullptr, IDI_INFORMATION) : nullptr,
                              on ? Widen(description).c_str() : nullptr);
    }
  }

  void HideWindow(WindowHandle window) override { ShowWindow(ToHwnd(window), SW_HIDE); }

  void RestoreWindow(WindowHandle window) override {
    HWND hwnd = ToHwnd(window);
    // Shown, restored from minimised, then brought forward, so a hidden and minimised window ends
    // up visible and active.
    ShowWindow(hwnd, SW_SHOW);
    BringWindowToTop(hwnd);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    SetForegroundWindow(hwnd);
  }

  TimerId StartTimer(uint32_t milliseconds, std::function<void()> onTick) override {
    // Ids count up from 1 and are not reused during the object's life; the window timer gets the
    // same id, which WM_TIMER hands back.
    const TimerId id = nextTimer_++;
    // If the timer cannot be set, the id is still returned but has no callback, and stopping it
    // finds nothing to remove.
    if (!SetTimer(Host(), id, milliseconds, nullptr)) return id;
    timers_[id] = std::move(onTick);
    return id;
  }

  void StopTimer(TimerId timer) override {
    // host_ is tested rather than calling Host, so stopping a timer never creates the window.
    if (host_) KillTimer(host_, timer);
    timers_.erase(timer);
  }

 private:
  // The hidden window that receives the tray icon's clicks and the timers.
  HWND Host() {
    if (!host_) {
      // HWND_MESSAGE makes a message-only window that is never shown; this goes in as the creation
      // parameter for HostProcedure to store.
      host_ = CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_,
                              this);
    }
    return host_;
  }

  static LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the creation data, stored as the window's user data; any message before
    // it finds no object and takes the default path.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32UserInterface*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_TIMER) {
      // wParam is the id given to SetTimer; a tick for an id already stopped is dropped. The
      // callback is copied so erasing its entry does not destroy it while it runs.
      auto found = self->timers_.find(static_cast<TimerId>(wParam));
      if (found != self->timers_.end()) {
        // The tick may stop its own timer.
        std::function<void()> tick = found->second;
        tick();
      }
      return 0;
    }
    if (self && message == kTrayMessage &&
        (LOWORD(lParam) == WM_LBUTTONUP || LOWORD(lParam) == WM_LBUTTONDBLCLK)) {
      if (self->trayClick_) {
        // Copied so the callback may hide the icon or replace itself while running.
        std::function<void()> click = self->trayClick_;
        click();
      }
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  NOTIFYICONDATAW TrayData() {
    NOTIFYICONDATAW data{};
    // The size Windows XP knows; the later fields are not used.
    data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    // Naming the host window creates it if needed.
    data.hWnd = Host();
    data.uID = kTrayIconId;
    return data;
  }

  HICON ApplicationIcon() {
    HICON icon = LoadIconW(instance_, L"MAINICON");
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
  }

  // Created on first use; Windows before 7 has no taskbar progress.
  ITaskbarList3* Taskbar() {
    // Tried once; a failure is remembered as null and not retried.
    if (taskbarTried_) return taskbar_;
    taskbarTried_ = true;
    // comInitialized_ records whether this initialisation, S_FALSE included, must be undone in the
    // destructor.
    comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    void* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskbarList3, &created))) {
      return nullptr;
    }
    taskbar_ = static_cast<ITaskbarList3*>(created);
    // HrInit must succeed before any other taskbar call; on failure the object is dropped.
    if (FAILED(taskbar_->HrInit())) {
      taskbar_->Release();
      taskbar_ = nullptr;
    }
    return taskbar_;
  }

  HINSTANCE instance_;
  DWORD thread_;

  HWND host_ = nullptr;
  bool trayVisible_ = false;
  std::function<void()> trayClick_;
  // Callbacks by timer id, run by HostProcedure on WM_TIMER.
  std::map<TimerId, std::function<void()>> timers_;
  TimerId nextTimer_ = 1;
  ITaskbarList3* taskbar_ = nullptr;
  bool taskbarTried_ = false;
  bool comInitialized_ = false;
};

}  // namespace

std::unique_ptr<UserInterface> MakeUserInterface() {
  return std::make_unique<Win32UserInterface>();
}

}  // namespace qm::platform::win32
