#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"
// After windows.h, which it builds on.
#include <commctrl.h>

namespace qm::platform {
namespace {

TEST(Win32UserInterfaceTest, StartupFormsShowProgress) {
  auto platform = CreatePlatform();
  UserInterface& ui = platform->Ui();
  auto forms = ui.CreateStartupForms("Quillmark Wizard", "Preparing.");
  HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
  if (!form) GTEST_SKIP() << "no display to open windows on";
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
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5);
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 10);
  // Waiting returns once a message arrives, and the pump drains the queue.
  ASSERT_TRUE(PostMessageW(form, WM_APP, 0, 0));
  ui.ProcessMessages(true);
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
  ui.ProcessMessages(false);

  forms->Close();
  EXPECT_FALSE(IsWindow(form));
  EXPECT_EQ(forms->ProgressWindow(), 0u);
}

TEST(Win32UserInterfaceTest, AWakeUpFromAnotherThreadEndsTheWait) {
  auto platform = CreatePlatform();
  UserInterface& ui = platform->Ui();
  ui.ProcessMessages(false);
  // Posted before the wait: the wait returns at once.
  std::thread([&ui] { ui.WakeUp(); }).join();
  ui.ProcessMessages(true);
  // Posted while the main thread waits.
  std::thread late([&ui] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ui.WakeUp();
  });
  ui.ProcessMessages(true);
  late.join();
  ui.ProcessMessages(false);
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
}

// A 3 x 2 pixel bitmap file, 24 bits per pixel, rows padded to 4 bytes.
std::string TinyBitmap() {
  auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const uint32_t pixels = 2 * 12;
  std::string file = "BM" + le(54 + pixels, 4) + le(0, 4) + le(54, 4);
  file += le(40, 4) + le(3, 4) + le(2, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(pixels, 4) +
          le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
  file += std::string(pixels, '\x7F');
  return file;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

TEST(Win32UserInterfaceTest, SplashTakesThePictureSize) {
  auto platform = CreatePlatform();
  auto forms = platform->Ui().CreateStartupForms("Quillmark Wizard", "Preparing.");
  HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
  if (!form) GTEST_SKIP() << "no display to open windows on";
  std::string bitmap = platform->Files().TempFolder() + "qm_splash_" +
                       std::to_string(GetCurrentProcessId()) + ".bmp";
  ASSERT_TRUE(WriteWholeFile(platform->Files(), bitmap, TinyBitmap()));
  forms->Show(bitmap);
  platform->Files().DeleteFile(bitmap);

  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
  HWND splash = nullptr;
  for (HWND window : windows) {
    if (window != form && IsWindowVisible(window)) splash = window;
  }
  ASSERT_NE(splash, nullptr) << "the splash window shows beside the progress form";
  RECT client;
  GetClientRect(splash, &client);
  EXPECT_EQ(client.right - client.left, 3);
  EXPECT_EQ(client.bottom - client.top, 2);
  forms->Close();
  EXPECT_FALSE(IsWindow(splash));
}

}  // namespace
}  // namespace qm::platform
