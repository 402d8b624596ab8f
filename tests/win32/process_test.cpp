/*
 * Checks the platform's process and library services on Windows: this program's module path and
 * argument list, loading and resolving a system library, and ending with an exit code. The
 * code-page test plays two roles in one body. The parent copies this program into a folder with a
 * letter outside the ANSI code page and starts the copy filtered to this test with a report
 * switch. The copy writes its module path to a file, which the parent reads and compares in long
 * form. EXPECT_EXIT runs TerminateSelf in a death-test child so that the test program itself
 * survives.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform {
namespace {

class Win32ProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform_ = CreatePlatform();
};

// Uses the two-call pattern: the first call's size counts the terminating null, so the string gets
// one byte fewer. The second call then writes that null into the string's own terminator slot. A
// failed first call gives an empty string.
std::string NarrowAcp(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

TEST_F(Win32ProcessTest, ModulePathIsThisProgram) {
  std::string path = platform_->Process().ModulePath();
  EXPECT_TRUE(SameAscii(ExtractFileName(path), "win32_tests.exe")) << path;
  EXPECT_TRUE(FileExists(platform_->FileSystem(), path)) << path;
}

constexpr char kReportSwitch[] = "--qm-report-module-path=";

// A copy of this program in a folder whose name the code page cannot hold
// reports its module path; the long form would carry a '?' for the letter.
TEST_F(Win32ProcessTest, ModulePathOutsideTheCodePageTakesTheShortForm) {
  // Only the copy carries the switch, whose value is the report file's path.
  for (const auto& argument : platform_->Process().Arguments()) {
    if (StartsWith(argument, kReportSwitch)) {
      // The copy, started by the test below: report and stop.
      WriteWholeFile(platform_->FileSystem(), argument.substr(std::size(kReportSwitch) - 1),
                     platform_->Process().ModulePath());
      return;
    }
  }
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  // Folder and report names carry the process id, so concurrent runs do not collide.
  std::wstring folder = std::wstring(temp) + L"qm_\u03A9_" + std::to_wstring(GetCurrentProcessId());
  std::wstring copy = folder + L"\\win32_tests.exe";
  std::wstring report =
      std::wstring(temp) + L"qm_module_path_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
  // The program imports the archive library, which the loader looks for
  // beside it.
  std::wstring library(self);
  // Keeps the path up to and including its last backslash, then names the library in that folder.
  library = library.substr(0, library.rfind(L'\\') + 1) + L"tul.lib";
  const std::wstring libraryCopy = folder + L"\\tul.lib";
  CopyFileW(library.c_str(), libraryCopy.c_str(), FALSE);

  // The filter makes the copy run only this test, which then finds the switch, writes the report
  // and returns.
  std::wstring commandLine = L"\"" + copy + L"\" --gtest_filter=" +
                             L"Win32ProcessTest.ModulePathOutsideTheCodePageTakesTheShortForm " +
                             L"--qm-report-module-path=" + report;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &child));
  // The parent waits at most a minute for the copy.
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);

  auto reported = ReadWholeFile(platform_->FileSystem(), NarrowAcp(report.c_str()));
  std::wstring longForm(MAX_PATH, L'\0');
  if (reported) {
    // GetLongPathNameW returns the length without the terminating null when the buffer is large
    // enough, so the resize trims the padding.
    longForm.resize(GetLongPathNameW(win32::Widen(*reported).c_str(), longForm.data(), MAX_PATH));
  }
  // Cleanup comes before the assertions, since a failing ASSERT returns at once and would leave
  // the copy and its folder behind.
  DeleteFileW(report.c_str());
  DeleteFileW(copy.c_str());
  DeleteFileW(libraryCopy.c_str());
  RemoveDirectoryW(folder.c_str());
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->find('?'), std::string::npos) << *reported;
  EXPECT_EQ(longForm, copy) << *reported;
}

TEST_F(Win32ProcessTest, ArgumentsAreTheCommandLineWithoutTheProgram) {
  Process& self = platform_->Process();
  std::vector<std::string> expected;
  // __argc and __wargv are the CRT's parsed wide arguments. Index 0, the program, is skipped, and
  // each argument is narrowed the same way Arguments is expected to narrow it.
  for (int i = 1; i < __argc; ++i) expected.push_back(NarrowAcp(__wargv[i]));
  EXPECT_EQ(self.Arguments(), expected);
  // Unlike Arguments, CommandLine still holds the program's name.
  EXPECT_NE(
      FindText(self.CommandLine(), "win32_tests", CodePage::ForNumber(static_cast<int>(GetACP()))),
      std::string::npos)
      << self.CommandLine();
}

TEST_F(Win32ProcessTest, LibrariesLoadAndResolve) {
  Libraries& libs = platform_->Libraries();
  Libraries::Handle kernel = libs.Load("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(libs.Symbol(kernel, "GetTickCount"), nullptr);
  EXPECT_EQ(libs.Symbol(kernel, "NoSuchFunctionAnywhere"), nullptr);
  // A null handle is expected to resolve nothing, and Free(nullptr) is expected to be harmless.
  EXPECT_EQ(libs.Symbol(nullptr, "GetTickCount"), nullptr);
  libs.Free(kernel);
  EXPECT_EQ(libs.Load("no_such_library_anywhere.dll"), nullptr);
  libs.Free(nullptr);
}

TEST_F(Win32ProcessTest, TerminateSelfEndsWithTheCode) {
  EXPECT_EXIT(platform_->Process().TerminateSelf(7), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace qm::platform
