// The start-up forms and the language dialog, built on the dialog windows.
#include "win32/startup_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "dialog_test_support.h"
#include "window_helper.h"
#include "platform/platform.h"
// After windows.h, which it builds on.
#include <commctrl.h>
#include <wincodec.h>

namespace qm::platform::win32 {
namespace {

LanguageDialog Dialog() {
  return {"Select Setup Language",
          "Please select the language to use during the installation:",
          "OK",
          "Cancel",
          {"English", "German", "French"},
          1,
          true};
}

// The language dialog's window once it shows, looked for from another thread.
HWND WaitForDialog() {
  for (int tries = 0; tries < 500; ++tries) {
    if (HWND dialog = FindOwnWindow(L"QuillmarkDialog", L"Select Setup Language")) return dialog;
    Sleep(10);
  }
  return nullptr;
}

HWND ChildOf(HWND dialog, const wchar_t* windowClass, const wchar_t* text = nullptr) {
  return FindWindowExW(dialog, nullptr, windowClass, text);
}

struct LanguageCase {
  const char* name;
  std::function<void(HWND dialog)> user;
  std::optional<size_t> chosen;
};

TEST(StartupDialogsTest, TheLanguageDialogAnswersWithTheChosenEntry) {
  const LanguageCase cases[] = {
      {"Enter takes the preselected entry",
       [](HWND d) { testing::PostKey(ChildOf(d, L"ComboBox"), VK_RETURN); }, 1},
      {"another entry, then OK",
       [](HWND d) {
         testing::PostKey(ChildOf(d, L"ComboBox"), VK_DOWN);
         testing::PostClick(ChildOf(d, L"Button", L"OK"));
       },
       2},
      {"Cancel", [](HWND d) { testing::PostClick(ChildOf(d, L"Button", L"Cancel")); },
       std::nullopt},
      {"Escape", [](HWND d) { testing::PostKey(ChildOf(d, L"ComboBox"), VK_ESCAPE); },
       std::nullopt},
      {"the close box", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, std::nullopt},
  };
  const std::wstring shots = testing::HostPath(QM_SCREENSHOT_DIR);
  CreateDirectoryW(shots.c_str(), nullptr);
  for (const LanguageCase& c : cases) {
    std::string prompt;
    std::thread user([&] {
      HWND dialog = WaitForDialog();
      if (!dialog) return;
      prompt = testing::TextOf(ChildOf(dialog, L"Static"));
      if (&c == &cases[0]) testing::SaveScreenshot(dialog, shots + L"\\language.png");
      c.user(dialog);
    });
    const std::optional<size_t> chosen = RunLanguageDialog(Dialog());
    user.join();
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(prompt, Dialog().prompt) << c.name;
  }
}

TEST(StartupDialogsTest, TheProgressFormTakesThePackagesPicture) {
  auto machine = CreatePlatform();
  auto forms = MakeStartupForms("Quillmark Wizard", "Preparing.");
  HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
  ASSERT_NE(form, nullptr);
  forms->Show("");
  EXPECT_TRUE(IsWindowVisible(form));
  EXPECT_EQ(testing::TextOf(ChildOf(form, L"Static")), "Preparing.");
  const std::string png = machine->FileSystem().TempFolder() + "qm_picture_" +
                          std::to_string(GetCurrentProcessId()) + ".png";
  ASSERT_TRUE(
      WriteWholeFile(machine->FileSystem(), png,
                     testing::EncodeImage(GUID_ContainerFormatPng, 32, 32, RGB(10, 200, 30))));
  forms->ReloadPicture(png);
  // A file that is no picture leaves the one shown.
  forms->ReloadPicture(png + ".missing");
  machine->FileSystem().DeleteFile(png);
  forms->SetRange(0, 4, 1);
  forms->Advance();
  testing::Pump();
  EXPECT_EQ(testing::PixelAt(form, 30, 30), RGB(10, 200, 30));
  const std::wstring shots = testing::HostPath(QM_SCREENSHOT_DIR);
  CreateDirectoryW(shots.c_str(), nullptr);
  EXPECT_TRUE(testing::SaveScreenshot(form, shots + L"\\startup-progress.png"));
  forms->Close();
  EXPECT_FALSE(IsWindow(form));
}

}  // namespace
}  // namespace qm::platform::win32
