#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform {
namespace {

class Win32ProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform_ = CreatePlatform();
};

std::string NarrowAcp(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

TEST_F(Win32ProcessTest, ModulePathIsThisProgram) {
  std::string path = platform_->Self().ModulePath();
  EXPECT_TRUE(SameText(ExtractFileName(path), "win32_tests.exe")) << path;
  EXPECT_TRUE(FileExists(platform_->Files(), path)) << path;
}

TEST_F(Win32ProcessTest, ArgumentsAreTheCommandLineWithoutTheProgram) {
  Process& self = platform_->Self();
  std::vector<std::string> expected;
  for (int i = 1; i < __argc; ++i) expected.push_back(NarrowAcp(__wargv[i]));
  EXPECT_EQ(self.Arguments(), expected);
  EXPECT_NE(FindText(self.CommandLine(), "win32_tests"), std::string::npos) << self.CommandLine();
}

TEST_F(Win32ProcessTest, LibrariesLoadAndResolve) {
  Libraries& libs = platform_->Libs();
  Libraries::Handle kernel = libs.Load("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(libs.Symbol(kernel, "GetTickCount"), nullptr);
  EXPECT_EQ(libs.Symbol(kernel, "NoSuchFunctionAnywhere"), nullptr);
  EXPECT_EQ(libs.Symbol(nullptr, "GetTickCount"), nullptr);
  libs.Free(kernel);
  EXPECT_EQ(libs.Load("no_such_library_anywhere.dll"), nullptr);
  libs.Free(nullptr);
}

TEST_F(Win32ProcessTest, TerminateSelfEndsWithTheCode) {
  EXPECT_EXIT(platform_->Self().TerminateSelf(7), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace qm::platform
