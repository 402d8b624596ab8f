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
#include "win32/dialog_window.h"
#include "win32/windows_api.h"

namespace qm::platform::win32::testing {

inline std::unique_ptr<DialogForm> FormFrom(std::string_view text) {
  const CodePage& cp = CodePage::Windows1252();
  return BuildDialogForm(FormFromText(text, cp), cp);
}

// Every report, as "Control.Action" with its value; a test may act on
// them as the engine's handlers do.
class RecordingEvents : public DialogEvents {
 public:
  void Click(Component& c) override { Record(c, "Click"); }
  void TextChange(Component& c, const std::string& text) override {
    Record(c, "TextChange " + text);
  }
  void CheckClick(Component& c, bool checked) override {
    Record(c, std::string("CheckClick ") + (checked ? "1" : "0"));
  }
  void ItemPick(Component& c, const std::vector<size_t>& items) override {
    std::string list;
    for (size_t item : items) list += (list.empty() ? "" : ",") + std::to_string(item);
    Record(c, "ItemPick " + list);
  }
  void ItemCheck(Component& c, size_t item, bool checked) override {
    Record(c, "ItemCheck " + std::to_string(item) + (checked ? " 1" : " 0"));
  }
  void PositionChange(Component& c, int position) override {
    Record(c, "PositionChange " + std::to_string(position));
  }
  void NodePick(Component& c, const std::vector<size_t>& node) override {
    std::string path;
    for (size_t index : node) path += "/" + std::to_string(index);
    Record(c, "NodePick " + path);
  }
  void NodeMenu(Component& c, const std::vector<size_t>&, int, int) override {
    Record(c, "NodeMenu");
  }
  void FolderPick(Component& c, const std::string& path) override {
    Record(c, "FolderPick " + path);
  }
  void FolderChange(Component& c, const std::string& folder) override {
    Record(c, "FolderChange " + folder);
  }
  void KeyUp(Component& c, int key, bool selected) override {
    Record(c, "KeyUp " + std::to_string(key) + (selected ? " selected" : ""));
  }
  void ScrollToEnd(Component& c) override { Record(c, "ScrollToEnd"); }
  bool HotSpot(Component& c, const std::string& url) override {
    Record(c, "HotSpot " + url);
    return true;
  }
  void MetaRefresh(Component& c, int seconds, const std::string& url) override {
    Record(c, "MetaRefresh " + std::to_string(seconds) + " " + url);
  }
  bool CloseQuery() override {
    ++closeQueries;
    return allowClose;
  }
  void Minimise() override {}
  void Activate(bool) override {}

  // The reports without the key reports, which depend on the keys a test
  // sends.
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    for (const std::string& entry : log) {
      if (entry.find(".KeyUp ") == std::string::npos) actions.push_back(entry);
    }
    return actions;
  }

  std::vector<std::string> log;
  std::function<void(Component&, const std::string&)> onEvent;
  int closeQueries = 0;
  bool allowClose = false;

 private:
  void Record(Component& c, const std::string& action) {
    log.push_back(c.Name() + "." + action);
    if (onEvent) onEvent(c, action);
  }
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

// A click and a key posted from another thread, as a user's would arrive
// while the dialog's thread runs its own modal loop.
inline void PostClick(HWND window) {
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

inline void PostKey(HWND window, UINT key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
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
