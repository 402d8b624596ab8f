#include <gtest/gtest.h>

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
  ui.ProcessMessages(false);

  forms->Close();
  EXPECT_FALSE(IsWindow(form));
  EXPECT_EQ(forms->ProgressWindow(), 0u);
}

}  // namespace
}  // namespace qm::platform
