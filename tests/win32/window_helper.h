// Answers a modal window of this process (a dialog box or one of the
// engine's dialog windows) from a second thread, the way a
// user would: waits for the window to appear, reads it, and presses one of
// its buttons.
#ifndef QUILLMARK_TESTS_WIN32_WINDOW_HELPER_H
#define QUILLMARK_TESTS_WIN32_WINDOW_HELPER_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "win32/windows_api.h"

namespace qm::platform {

// Child texts of a window, joined by "|", in z-order.
inline std::wstring ChildTexts(HWND window) {
  std::wstring texts;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM list) -> BOOL {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        auto* joined = reinterpret_cast<std::wstring*>(list);
        if (!joined->empty()) *joined += L"|";
        *joined += text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// A visible top-level window of this process with that class and caption.
// Test programs run side by side, and another one's dialog of the same
// caption is not this test's to answer.
inline HWND FindOwnWindow(const wchar_t* className, const std::wstring& caption) {
  struct Search {
    const wchar_t* className;
    const std::wstring* caption;
    HWND found;
  } search = {className, &caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[64] = {};
        wchar_t text[512] = {};
        GetClassNameW(window, name, 64);
        GetWindowTextW(window, text, 512);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
            lstrcmpW(name, wanted->className) != 0 || *wanted->caption != text) {
          return TRUE;
        }
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class WindowAnswerer {
 public:
  // `answer` gets the window once it is visible, and must close it.
  WindowAnswerer(std::wstring caption, std::function<void(HWND)> answer)
      : thread_([caption = std::move(caption), answer = std::move(answer), this] {
          for (int tries = 0; tries < 400; ++tries) {
            HWND window = FindOwnWindow(L"#32770", caption);
            if (!window) window = FindOwnWindow(L"QuillmarkDialog", caption);
            if (window) {
              found_ = true;
              answer(window);
              return;
            }
            Sleep(50);
          }
        }) {}
  ~WindowAnswerer() { Join(); }
  WindowAnswerer(const WindowAnswerer&) = delete;
  WindowAnswerer& operator=(const WindowAnswerer&) = delete;

  // Whether the window appeared.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return found_;
  }

 private:
  bool found_ = false;
  std::thread thread_;
};

// Answers every dialog window of this process, one after the other, until
// it is destroyed: `answer` gets each once it is visible and must close it.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::function<void(HWND)> answer)
      : thread_([answer = std::move(answer), this] {
          HWND last = nullptr;
          while (!stop_) {
            HWND window = OwnDialog();
            if (window && window != last && IsWindowVisible(window)) {
              answer(window);
              last = window;
            }
            Sleep(20);
          }
        }) {}
  ~DialogAnswerer() {
    stop_ = true;
    thread_.join();
  }
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

 private:
  static HWND OwnDialog() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          wchar_t className[32] = {};
          GetClassNameW(window, className, 32);
          const std::wstring name = className;
          if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
              (name != L"#32770" && name != L"QuillmarkDialog")) {
            return TRUE;
          }
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Presses a button of a dialog (IDOK, IDCANCEL, IDYES ...).
inline void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

}  // namespace qm::platform

#endif
