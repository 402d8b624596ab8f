/*
 * Drives the platform's window services on real windows: font measuring, the start-up progress and
 * splash forms, the language question, the message loop's waits, wake-ups and timers, and the tray
 * and taskbar calls. Tests that need a window skip when none can be created. A second thread plays
 * the user, through WindowAnswerer or a plain std::thread, while the main thread blocks in a modal
 * call or a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <commctrl.h>

#include "window_helper.h"

namespace qm::platform {
namespace {

// Dialog layout measures fonts and adapts to themes, glass and DPI.
TEST(Win32UserInterfaceTest, DisplayTraitsAndFontMeasures) {
  auto platform = CreatePlatform();
  DialogWindows& ui = platform->DialogWindows();
  const DisplayTraits display = ui.Display();
  EXPECT_GT(display.dpi, 0);
  const FontMetrics small = ui.MeasureFont("Tahoma", -11, false);
  // Doubling the requested size from -11 to -22 must make both the width and the line height
  // larger.
  const FontMetrics large = ui.MeasureFont("Tahoma", -22, false);
  EXPECT_GT(small.averageCharWidth, 0);
  EXPECT_GE(small.lineHeight, 11);
  EXPECT_GT(large.averageCharWidth, small.averageCharWidth);
  EXPECT_GT(large.lineHeight, small.lineHeight);
}

TEST(Win32UserInterfaceTest, StartupFormsShowProgress) {
  auto platform = CreatePlatform();
  // An empty look; this test only checks that the form and its bar work.
  auto forms = platform->DialogWindows().CreateStartupForms("Quillmark Wizard", "Preparing.", {});
  HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
  if (!form) GTEST_SKIP() << "no display to open windows on";
  // The splash file does not exist; the progress form must show anyway.
  forms->Show("C:\\no\\such\\splash.bmp");
  EXPECT_TRUE(IsWindowVisible(form));
  wchar_t caption[64] = {};
  GetWindowTextW(form, caption, 64);
  EXPECT_STREQ(caption, L"Quillmark Wizard");

  HWND bar = FindWindowExW(form, nullptr, PROGRESS_CLASSW, nullptr);
  ASSERT_NE(bar, nullptr);
  forms->SetRange(0, 10, 3);
  forms->Advance();
  forms->Advance();
  // The expected position 5 is the starting 3 plus two advances of one each.
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5);
  // PBM_GETRANGE with FALSE returns the upper limit of the range.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 10);
  // Waiting returns once a message arrives, and the pump drains the queue.
  ASSERT_TRUE(PostMessageW(form, WM_APP, 0, 0));
  // With true the call must return once the posted WM_APP arrives, and it must leave the queue
  // empty; the later call with false must not block on that empty queue.
  platform->MessageLoop().ProcessMessages(true);
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
  platform->MessageLoop().ProcessMessages(false);

  forms->Close();
  EXPECT_FALSE(IsWindow(form));
  // After Close the form's handle reads back as 0.
  EXPECT_EQ(forms->ProgressWindow(), 0u);
}

TEST(Win32UserInterfaceTest, AWakeUpFromAnotherThreadEndsTheWait) {
  auto platform = CreatePlatform();
  MessageLoop& ui = platform->MessageLoop();
  // Empties the queue first, so the waits below end only because of the wake-ups.
  ui.ProcessMessages(false);
  // Posted before the wait: the wait returns at once.
  std::thread([&ui] { ui.WakeUp(); }).join();
  // The first thread was joined before this wait began, so its wake-up is already queued and must
  // not be lost.
  ui.ProcessMessages(true);
  // Posted while the main thread waits.
  std::thread late([&ui] {
    // The delay makes this wake-up land while the main thread is already waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ui.WakeUp();
  });
  ui.ProcessMessages(true);
  late.join();
  ui.ProcessMessages(false);
  MSG left;
  // Each wake-up must be consumed, leaving no message behind.
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
}

// A 3 x 2 pixel bitmap file, 24 bits per pixel, rows padded to 4 bytes.
std::string TinyBitmap() {
  // Writes the value low byte first, the order bitmap headers use.
  auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  // Each row is 3 pixels × 3 bytes = 9 bytes, padded to 12; two rows give 24 bytes.
  const uint32_t pixels = 2 * 12;
  // File header: total size 54 + 24 = 78, a reserved zero, and pixel data at offset 54, right
  // after the 14-byte and 40-byte headers.
  std::string file = "BM" + le(54 + pixels, 4) + le(0, 4) + le(54, 4);
  // Info header: 40 bytes, width 3, height 2, one plane, 24 bits, no compression, the image size,
  // the two resolution fields, and no palette.
  file += le(40, 4) + le(3, 4) + le(2, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(pixels, 4) +
          le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
  // Every byte, padding included, has the same value, so the padding needs no separate handling.
  file += std::string(pixels, '\x7F');
  return file;
}

// Gathers each window into the vector; returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

TEST(Win32UserInterfaceTest, SplashTakesThePictureSize) {
  auto platform = CreatePlatform();
  auto forms = platform->DialogWindows().CreateStartupForms("Quillmark Wizard", "Preparing.", {});
  HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
  if (!form) GTEST_SKIP() << "no display to open windows on";
  std::string bitmap = platform->FileSystem().TempFolder() + "qm_splash_" +
                       std::to_string(GetCurrentProcessId()) + ".bmp";
  ASSERT_TRUE(WriteWholeFile(platform->FileSystem(), bitmap, TinyBitmap()));
  forms->Show(bitmap);
  platform->FileSystem().DeleteFile(bitmap);

  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
  HWND splash = nullptr;
  for (HWND window : windows) {
    // The last visible window of this thread other than the progress form is taken as the splash.
    if (window != form && IsWindowVisible(window)) splash = window;
  }
  ASSERT_NE(splash, nullptr) << "the splash window shows beside the progress form";
  RECT client;
  GetClientRect(splash, &client);
  // The splash's client area must match the 3 by 2 bitmap exactly.
  EXPECT_EQ(client.right - client.left, 3);
  EXPECT_EQ(client.bottom - client.top, 2);
  forms->Close();
  EXPECT_FALSE(IsWindow(splash));
}

TEST(Win32UserInterfaceTest, TheLanguageDialogOffersThePackagesLanguages) {
  auto platform = CreatePlatform();
  Questions& ui = platform->Questions();
  LanguageDialog dialog{"Select Setup Language",
                        "Please select the language to use during the installation:",
                        "&OK",
                        "&Cancel",
                        {"Dutch", "English", "German"},
                        1,
                        true};
  struct Seen {
    RECT client{};
    LRESULT count = 0, selected = -1;
    std::wstring texts;
  } seen;
  {
    // From its own thread, the answerer records what the dialog shows, selects entry 2 and presses
    // OK while ChooseLanguage blocks the main thread.
    WindowAnswerer answerer(L"Select Setup Language", [&seen](HWND window) {
      GetClientRect(window, &seen.client);
      HWND combo = FindWindowExW(window, nullptr, L"ComboBox", nullptr);
      seen.count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      seen.selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      seen.texts = ChildTexts(window);
      SendMessageW(combo, CB_SETCURSEL, 2, 0);
      Press(window, IDOK);
    });
    std::optional<size_t> chosen = ui.ChooseLanguage(dialog);
    // Join reports whether the window ever appeared; if it did not, the test takes it that there
    // is no display.
    if (!answerer.Join()) GTEST_SKIP() << "no display to open windows on";
    EXPECT_EQ(chosen, 2u);
  }
  EXPECT_EQ(seen.client.right - seen.client.left, 241);
  EXPECT_EQ(seen.client.bottom - seen.client.top, 127);
  EXPECT_EQ(seen.count, 3);
  // The preselected index 1 from the dialog definition must be the current selection when the
  // dialog opens.
  EXPECT_EQ(seen.selected, 1);
  EXPECT_NE(seen.texts.find(L"Please select the language"), std::wstring::npos);
  EXPECT_NE(seen.texts.find(L"&Cancel"), std::wstring::npos);

  // Created before the call, so its thread is already searching when the dialog opens; pressing
  // Cancel must give no language.
  WindowAnswerer cancel(L"Select Setup Language", [](HWND window) { Press(window, IDCANCEL); });
  EXPECT_EQ(ui.ChooseLanguage(dialog), std::nullopt);
}

TEST(Win32UserInterfaceTest, TimersTickWhileMessagesAreProcessed) {
  auto platform = CreatePlatform();
  MessageLoop& ui = platform->MessageLoop();
  int ticks = 0;
  TimerId timer = 0;
  // The callback stops its own timer on the second tick. timer is set before any tick can run,
  // because ticks are delivered inside ProcessMessages.
  timer = ui.StartTimer(10, [&] {
    if (++ticks == 2) ui.StopTimer(timer);
  });
  // Up to 200 waits, each ending on some message, bound the loop if ticks never come.
  for (int i = 0; i < 200 && ticks < 2; ++i) ui.ProcessMessages(true);
  EXPECT_EQ(ticks, 2);
  // Stopped: no further tick arrives.
  Sleep(50);
  ui.ProcessMessages(false);
  EXPECT_EQ(ticks, 2);
}

TEST(Win32UserInterfaceTest, AWindowGoesToTheTrayAndComesBack) {
  auto platform = CreatePlatform();
  Notifications& ui = platform->Notifications();
  DialogWindows& windows = platform->DialogWindows();
  HWND window = CreateWindowExW(0, L"STATIC", L"Setup", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) GTEST_SKIP() << "no display to open windows on";
  const WindowHandle handle = reinterpret_cast<WindowHandle>(window);
  // The tray, balloon and taskbar calls are exercised without checking their effect. HideTrayIcon
  // is called twice, so a second hide must not break the test.
  ui.ShowTrayIcon("Setup", [] {});
  ui.ShowBalloon({"Done", "Finished", BalloonIcon::kInfo, 10000, false});
  ui.SetTaskbarState(handle, TaskbarState::kPaused);
  ui.SetTaskbarOverlay(handle, true, "Setup");
  windows.HideWindow(handle);
  EXPECT_FALSE(IsWindowVisible(window));
  windows.RestoreWindow(handle);
  EXPECT_TRUE(IsWindowVisible(window));
  ui.SetTaskbarOverlay(handle, false, "");
  ui.SetTaskbarState(handle, TaskbarState::kNormal);
  ui.HideTrayIcon();
  ui.HideTrayIcon();
  DestroyWindow(window);
}

}  // namespace
}  // namespace qm::platform
