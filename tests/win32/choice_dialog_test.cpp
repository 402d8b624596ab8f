// The question with buttons of its own, answered by a user on a second
// thread: clicks, the dialog keys and the close box.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialog_test_support.h"
#include "platform/platform.h"
#include "win32/wide_text.h"
#include "window_helper.h"

namespace qm::platform {
namespace {

constexpr wchar_t kCaption[] = L"Error";

Choice ErrorQuestion(WindowHandle owner, std::string text) {
  Choice choice;
  choice.owner = owner;
  choice.caption = "Error";
  choice.text = std::move(text);
  choice.icon = kMbIconError;
  choice.buttons = {"&Yes", "&No", "Cancel", "Yes to &All", "N&o to All"};
  choice.defaultButton = 0;
  choice.cancelButton = 2;
  return choice;
}

HWND WaitForQuestion() {
  for (int tries = 0; tries < 500; ++tries) {
    if (HWND dialog = FindOwnWindow(L"QuillmarkDialog", kCaption)) return dialog;
    Sleep(10);
  }
  return nullptr;
}

HWND ButtonOf(HWND dialog, const wchar_t* caption) {
  return FindWindowExW(dialog, nullptr, L"Button", caption);
}

// The window that has the keyboard focus on the dialog's thread.
HWND FocusOf(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return info.hwndFocus;
}

// The caption of the button with the focus once the dialog has settled (it
// shows before its thread has put the focus where it goes); nothing while
// another program's window is active, which takes the focus with it.
std::optional<std::string> SettledFocus(HWND dialog) {
  for (int tries = 0; tries < 200; ++tries) {
    HWND focus = FocusOf(dialog);
    if (focus && GetParent(focus) == dialog) break;
    Sleep(10);
  }
  Sleep(200);
  if (GetForegroundWindow() != dialog) return std::nullopt;
  return win32::testing::TextOf(FocusOf(dialog));
}

// Ends a question the user's action did not end, so that a lost action
// fails the test instead of leaving it waiting.
bool EndedWithin(HWND dialog, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    if (!IsWindowVisible(dialog)) return true;
    Sleep(20);
  }
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  return false;
}

struct Answer {
  const char* name;
  size_t defaultButton;
  std::function<void(HWND dialog)> user;
  size_t chosen;
};

TEST(Win32ChoiceDialogTest, TheChosenButtonIsTheAnswer) {
  const Answer answers[] = {
      {"a click on Yes", 0, [](HWND d) { win32::testing::PostClick(ButtonOf(d, L"&Yes")); }, 0},
      {"a click on No to All", 0,
       [](HWND d) { win32::testing::PostClick(ButtonOf(d, L"N&o to All")); }, 4},
      {"a click on Yes to All", 0,
       [](HWND d) { win32::testing::PostClick(ButtonOf(d, L"Yes to &All")); }, 3},
      {"Enter takes the default button", 1, [](HWND d) { win32::testing::PostKey(d, VK_RETURN); },
       1},
      {"Escape takes the cancel button", 0, [](HWND d) { win32::testing::PostKey(d, VK_ESCAPE); },
       2},
      {"the close box takes the cancel button", 0, [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); },
       2},
  };
  auto platform = CreatePlatform();
  for (const Answer& a : answers) {
    Choice choice = ErrorQuestion(0, "The file is in use.\r\rWould you like to try again?");
    choice.defaultButton = a.defaultButton;
    std::optional<std::string> focused;
    bool ended = false;
    std::thread user([&] {
      HWND dialog = WaitForQuestion();
      if (!dialog) return;
      focused = SettledFocus(dialog);
      a.user(dialog);
      ended = EndedWithin(dialog, 5000);
    });
    const size_t chosen = platform->Questions().Choose(choice);
    user.join();
    EXPECT_TRUE(ended) << a.name;
    EXPECT_EQ(chosen, a.chosen) << a.name;
    // The default button has the focus when the question shows.
    if (focused) {
      EXPECT_EQ(*focused, choice.buttons[a.defaultButton]) << a.name;
    } else {
      std::cout << a.name << ": another program's window was active, the focus is not checked\n";
    }
  }
}

// The dialog is as wide as its text or its row of buttons needs, every
// button in its own caption, and modal to its owner.
TEST(Win32ChoiceDialogTest, TheDialogFitsItsTextAndHoldsItsOwner) {
  auto platform = CreatePlatform();
  HWND owner = CreateWindowExW(0, L"STATIC", L"Setup", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                               200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  const std::string longText =
      "C:\\Program Files\\Quillmark Test\\A folder with a long name\\and a file in it.dll\r\r"
      "The process cannot access the file because it is being used by another process, which "
      "keeps it open for as long as it runs.\r\rWould you like to try again?";
  struct Seen {
    RECT client{}, text{};
    std::vector<RECT> buttons;
    std::wstring texts;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    bool ended = false;
  };
  auto show = [&](const std::string& text, const wchar_t* screenshot) {
    Seen seen;
    std::thread user([&] {
      HWND dialog = WaitForQuestion();
      if (!dialog) return;
      GetClientRect(dialog, &seen.client);
      seen.texts = ChildTexts(dialog);
      seen.owner = GetWindow(dialog, GW_OWNER);
      seen.ownerEnabled = IsWindowEnabled(owner) != FALSE;
      HWND label = FindWindowExW(dialog, nullptr, L"Static", nullptr);
      GetWindowRect(label, &seen.text);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&seen.text), 2);
      for (HWND button = FindWindowExW(dialog, nullptr, L"Button", nullptr); button;
           button = FindWindowExW(dialog, button, L"Button", nullptr)) {
        RECT place;
        GetWindowRect(button, &place);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        seen.buttons.push_back(place);
      }
      if (screenshot) {
        const std::wstring shots = win32::testing::HostPath(QM_SCREENSHOT_DIR);
        CreateDirectoryW(shots.c_str(), nullptr);
        win32::testing::SaveScreenshot(dialog, shots + L"\\" + screenshot);
      }
      win32::testing::PostClick(ButtonOf(dialog, L"&No"));
      seen.ended = EndedWithin(dialog, 5000);
    });
    EXPECT_EQ(
        platform->Questions().Choose(ErrorQuestion(reinterpret_cast<WindowHandle>(owner), text)),
        1u);
    user.join();
    return seen;
  };
  const Seen shortQuestion = show("Overwrite?", nullptr);
  const Seen longQuestion = show(longText, L"choice.png");
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);

  for (const Seen* seen : {&shortQuestion, &longQuestion}) {
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(seen->owner, owner);
    EXPECT_FALSE(seen->ownerEnabled);
    EXPECT_NE(seen->texts.find(L"&Yes|&No|Cancel|Yes to &All|N&o to All"), std::wstring::npos)
        << seen->texts;
    ASSERT_EQ(seen->buttons.size(), 5u);
    // One row of buttons of one width, inside the window, below the text.
    for (const RECT& button : seen->buttons) {
      EXPECT_EQ(button.top, seen->buttons[0].top);
      EXPECT_EQ(button.right - button.left, seen->buttons[0].right - seen->buttons[0].left);
      EXPECT_GE(button.left, 0);
      EXPECT_LE(button.right, seen->client.right);
      EXPECT_LE(button.bottom, seen->client.bottom);
      EXPECT_GT(button.top, seen->text.bottom);
    }
    EXPECT_LE(seen->text.right, seen->client.right);
  }
  // The long text wraps into more lines and widens the dialog past its
  // buttons; the short one leaves it as wide as the buttons need.
  EXPECT_GT(longQuestion.text.bottom - longQuestion.text.top,
            3 * (shortQuestion.text.bottom - shortQuestion.text.top));
  EXPECT_GT(longQuestion.client.right, shortQuestion.client.right);
  LONG left = shortQuestion.client.right, right = 0;
  for (const RECT& button : shortQuestion.buttons) {
    left = std::min(left, button.left);
    right = std::max(right, button.right);
  }
  EXPECT_EQ(shortQuestion.client.right - right, left);
}

}  // namespace
}  // namespace qm::platform
