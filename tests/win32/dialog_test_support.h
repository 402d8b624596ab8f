// Building dialog windows from form text in the win32 tests, and driving
// them with the messages a user's mouse and keyboard produce.
#ifndef QUILLMARK_TESTS_WIN32_DIALOG_TEST_SUPPORT_H
#define QUILLMARK_TESTS_WIN32_DIALOG_TEST_SUPPORT_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/form_text.h"
#include "platform/win32/dialog_window.h"
#include "platform/win32/windows_api.h"

namespace qm::platform::win32::testing {

inline std::unique_ptr<DialogForm> FormFrom(std::string_view text) {
  const CodePage& cp = CodePage::Windows1252();
  return BuildDialogForm(FormFromText(text, cp), cp);
}

// Every event, as "Control.Event"; a test may act on them as a handler.
class RecordingEvents : public DialogWindowEvents {
 public:
  void ControlEvent(Component& control, std::string_view event,
                    const ControlEventDetail& detail) override {
    log.push_back(control.Name() + "." + std::string(event));
    last = detail;
    if (onEvent) onEvent(control, event);
  }
  bool CloseQuery() override {
    ++closeQueries;
    return allowClose;
  }
  std::vector<std::string> log;
  ControlEventDetail last;
  std::function<void(Component&, std::string_view)> onEvent;
  int closeQueries = 0;
  bool allowClose = false;
};

// Runs the message loop until the queue is empty, as the engine's does.
inline void Pump() {
  MSG message;
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateDialogMessage(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

inline std::string TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  std::string narrow;
  for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c < 256 ? *c : '?');
  return narrow;
}

inline void Click(HWND window, int x, int y) {
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Pump();
}

inline void ClickCentre(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  Click(window, client.right / 2, client.bottom / 2);
}

inline void Key(HWND window, UINT key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  Pump();
}

inline void Type(HWND window, std::wstring_view text) {
  SetFocus(window);
  for (wchar_t c : text) PostMessageW(window, WM_CHAR, c, 1);
  Pump();
}

// What the window shows, drawn through the system's printing of windows.
inline COLORREF PixelAt(HWND window, int x, int y) {
  RECT client;
  GetClientRect(window, &client);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  const COLORREF color = GetPixel(memory, x, y);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return color;
}

// A host path as Wine shows it: drive Z: and backslashes.
inline std::wstring HostPath(const char* path) {
  std::wstring wide = L"Z:";
  for (const char* c = path; *c; ++c) wide += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return wide;
}

// What the screen shows of a window, frame included, saved as a PNG file
// by the system's image encoder; false when any step fails.
bool SaveScreenshot(HWND window, const std::wstring& path);

// A picture of one colour in a container format of the system's image
// encoder (GUID_ContainerFormatPng, ...Jpeg, ...Bmp); empty on failure.
std::string EncodeImage(const GUID& container, int width, int height, COLORREF color);

}  // namespace qm::platform::win32::testing

#endif
