// Whole packages run by the Windows engine (under Wine in CI): the same
// packages the sandbox scenarios run, judged by exit code, trace log,
// registry and what is left in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace {

// The packages folder as the test receives it: a host path, seen by Wine as
// drive Z:.
std::wstring PackagesFolder() {
  std::wstring folder = L"Z:";
  for (const char* c = QM_WINE_PACKAGES; *c; ++c) folder += *c == '/' ? L'\\' : wchar_t(*c);
  return folder + L"\\";
}

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, length);
}

// Runs a package's setup.exe with these arguments; its exit code, or -1.
int RunPackage(const std::wstring& package, const std::wstring& arguments) {
  const std::wstring program = PackagesFolder() + package + L"\\setup.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &child)) {
    return -1;
  }
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(child.hProcess, &code);
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(code);
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

// The support folders (tul<N>) in the temporary folder.
std::set<std::wstring> SupportFolders() {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((TempFolder() + L"tul*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.insert(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Every line of a UTF-16LE text as 8-bit text (the trace holds ASCII tags).
std::vector<std::string> Utf16Lines(const std::string& bytes) {
  std::string narrow;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) narrow += bytes[i];
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = narrow.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(narrow.substr(start, end - start));
  }
  return lines;
}

TEST(WineScenario, StartupFailuresHaveTheirExitCodes) {
  EXPECT_EQ(RunPackage(L"bare", L"/s"), 13);
  EXPECT_EQ(RunPackage(L"no-res", L"/s"), 14);
}

TEST(WineScenario, ScriptChoosesTheExitCodeSilentlyAndInteractively) {
  EXPECT_EQ(RunPackage(L"exit7", L"/s"), 7);
  EXPECT_EQ(RunPackage(L"exit7", L"/update"), 7);
  EXPECT_EQ(RunPackage(L"exit7", L"/s CODE=9"), 9);
}

TEST(WineScenario, SilentRunTracesInUtf16AndRemovesTheSupportFolder) {
  const std::wstring log = TempFolder() + L"qm-wine-" + std::to_wstring(GetCurrentProcessId());
  DeleteFileW((log + L".log").c_str());
  const std::set<std::wstring> before = SupportFolders();
  ASSERT_EQ(RunPackage(L"exit7", L"/s \"/l=" + log + L".LOG\""), 7);
  EXPECT_EQ(SupportFolders(), before);

  const std::string bytes = ReadBytes(log + L".log");
  DeleteFileW((log + L".log").c_str());
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");  // no byte-order mark
  EXPECT_EQ(bytes[1], '\0');
  const std::vector<std::string> lines = Utf16Lines(bytes);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "<Quillmark>");
  EXPECT_EQ(lines.back(), "</Quillmark>");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "    <ExitScript>"), 1);
}

TEST(WineScenario, StartMarksTheEngineAsHostApplication) {
  ASSERT_EQ(RunPackage(L"exit7", L"/s"), 7);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Applications\\setup.exe", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"IsHostApp", nullptr, &type, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_SZ});
  RegCloseKey(key);
}

}  // namespace
