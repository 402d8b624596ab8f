// The start-up forms and the language dialog, built on the dialog windows.
#include "win32/startup_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "dialog_test_support.h"
#include "dialogs/built_in_picture.h"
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

// The engine's own picture in a file, as the bootstrap leaves it in the
// support folder.
std::string BuiltInPictureFile(Platform& machine) {
  const std::string path = machine.FileSystem().TempFolder() + "qm_built_in_" +
                           std::to_string(GetCurrentProcessId()) + ".png";
  EXPECT_TRUE(WriteWholeFile(machine.FileSystem(), path, BuiltInPicturePng()));
  return path;
}

// The engine's picture at the form's picture place (16, 16): the blue tile
// inside the ring, the white ring beside it.
void ExpectTheBuiltInPicture(HWND form, const char* name) {
  const COLORREF inside = testing::PixelAt(form, 16 + 14, 16 + 14);
  EXPECT_GT(GetBValue(inside), GetRValue(inside) + 80) << name;
  const COLORREF ring = testing::PixelAt(form, 16 + 21, 16 + 14);
  EXPECT_GT(GetRValue(ring), 200) << name;
  EXPECT_GT(GetGValue(ring), 200) << name;
}

// The looks of the progress form on a real window: the glowing text beside
// the engine's picture (Windows XP and later), the same form blended
// (Windows 8 and later), and the plain text beside the picture laid on the
// face colour (older systems).
TEST(StartupDialogsTest, TheProgressFormShowsTheLookItIsGiven) {
  auto machine = CreatePlatform();
  const std::string builtIn = BuiltInPictureFile(*machine);
  struct Case {
    const char* name;
    StartupLook look;
    bool layered;
  } cases[] = {
      {"glowing", {true, builtIn, 255}, false},
      {"blended", {true, builtIn, 224}, true},
      {"plain", {false, "", 255}, false},
  };
  const std::wstring shots = testing::HostPath(QM_SCREENSHOT_DIR);
  CreateDirectoryW(shots.c_str(), nullptr);
  for (const Case& c : cases) {
    auto forms = MakeStartupForms("Quillmark Wizard", "Preparing.", c.look);
    HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
    ASSERT_NE(form, nullptr) << c.name;
    forms->Show("");
    testing::Pump();
    EXPECT_EQ(testing::TextOf(ChildOf(form, L"Static")), "Preparing.") << c.name;
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE));
    EXPECT_EQ((exStyle & WS_EX_LAYERED) != 0, c.layered) << c.name;
    if (c.layered) {
      BYTE alpha = 0;
      DWORD flags = 0;
      ASSERT_TRUE(GetLayeredWindowAttributes(form, nullptr, &alpha, &flags)) << c.name;
      EXPECT_EQ(alpha, 224);
      EXPECT_NE(flags & LWA_ALPHA, 0u);
    }
    ExpectTheBuiltInPicture(form, c.name);
    const std::wstring name(c.name, c.name + std::strlen(c.name));
    EXPECT_TRUE(testing::SaveScreenshot(form, shots + L"\\startup-" + name + L".png"));
    forms->Close();
  }
  machine->FileSystem().DeleteFile(builtIn);
}

TEST(StartupDialogsTest, TheProgressFormTakesThePackagesPicture) {
  auto machine = CreatePlatform();
  const std::string builtIn = BuiltInPictureFile(*machine);
  auto forms = MakeStartupForms("Quillmark Wizard", "Preparing.", {true, builtIn, 255});
  HWND form = reinterpret_cast<HWND>(forms->ProgressWindow());
  ASSERT_NE(form, nullptr);
  forms->Show("");
  EXPECT_TRUE(IsWindowVisible(form));
  EXPECT_EQ(testing::TextOf(ChildOf(form, L"Static")), "Preparing.");
  testing::Pump();
  ExpectTheBuiltInPicture(form, "before the package's picture");
  machine->FileSystem().DeleteFile(builtIn);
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
