/*
 * Checks the platform's program services against the live system: this program in the process
 * list, ending a second copy of it by id, and listing and closing a top-level window. The ending
 * test has two roles. Started with the wait switch, the copy only sleeps, while the parent starts
 * that copy, waits until it is listed, ends it and checks that it is gone. The window test counts
 * WM_CLOSE in its own window procedure to show that a close is posted, not sent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
#include "text/text.h"

namespace qm::platform {
namespace {

constexpr char kWaitSwitch[] = "--qm-wait-to-be-ended";

class Win32ProgramsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform_ = CreatePlatform();
  Programs& Apps() { return platform_->Programs(); }

  // Takes a fresh process list on each call and looks for the id in it.
  bool Lists(uint32_t id) {
    auto processes = Apps().Processes();
    return std::any_of(processes.begin(), processes.end(),
                       [id](const RunningProcess& p) { return p.id == id; });
  }
};

TEST_F(Win32ProgramsTest, TheProcessListHoldsThisProgram) {
  bool found = false;
  for (const RunningProcess& process : Apps().Processes()) {
    if (process.id == GetCurrentProcessId()) {
      found = true;
      EXPECT_TRUE(SameAscii(process.exeName, "win32_tests.exe")) << process.exeName;
    }
  }
  EXPECT_TRUE(found);
}

// A copy of this program started to wait is ended from outside.
TEST_F(Win32ProgramsTest, AProcessIsMadeToEndItself) {
  for (const std::string& argument : platform_->Process().Arguments()) {
    if (argument == kWaitSwitch) {
      // The copy sleeps up to a minute, long enough for the parent to end it.
      Sleep(60000);
      return;
    }
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = std::wstring(L"\"") + self +
                             L"\" --gtest_filter=Win32ProgramsTest.AProcessIsMadeToEndItself " +
                             win32::Widen(kWaitSwitch);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  const uint32_t id = child.dwProcessId;
  // Polls up to 100 times at 50 ms, five seconds in all, until the new process appears in the
  // list.
  for (int i = 0; i < 100 && !Lists(id); ++i) Sleep(50);
  EXPECT_TRUE(Lists(id));
  // EndProcess reports success for the running copy and failure once that id is gone.
  EXPECT_TRUE(Apps().EndProcess(id, 3141));
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_FALSE(Lists(id));
  EXPECT_FALSE(Apps().EndProcess(id, 100));
}

// Counts each WM_CLOSE through the int pointer kept in the window's user data. It returns 0
// instead of passing the message on, so the window is not destroyed and lasts until DestroyWindow.
LRESULT CALLBACK CountClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Win32ProgramsTest, TopLevelWindowsAreListedAndAskedToClose) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = CountClose;
  form.hInstance = GetModuleHandleW(nullptr);
  form.lpszClassName = L"QuillmarkCloseTarget";
  RegisterClassExW(&form);
  HWND window = CreateWindowExW(0, L"QuillmarkCloseTarget", L"Close me please", WS_OVERLAPPED, 0, 0,
                                100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Creation fails where no display is available, so the test is skipped.
  if (!window) GTEST_SKIP() << "no display to open windows on";
  int closes = 0;
  // Stores the counter's address where CountClose reads it.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&closes));
  bool listed = false;
  for (const TopLevelWindow& top : Apps().TopLevelWindows()) {
    if (top.handle != reinterpret_cast<WindowHandle>(window)) continue;
    listed = true;
    EXPECT_EQ(top.title, "Close me please");
    EXPECT_EQ(top.className, "QuillmarkCloseTarget");
  }
  EXPECT_TRUE(listed);
  Apps().PostClose(reinterpret_cast<WindowHandle>(window));
  EXPECT_EQ(closes, 0);  // posted, not sent
  // Dispatching pending messages delivers the posted WM_CLOSE, so the count rises to one.
  platform_->MessageLoop().ProcessMessages(false);
  EXPECT_EQ(closes, 1);
  DestroyWindow(window);
}

}  // namespace
}  // namespace qm::platform
