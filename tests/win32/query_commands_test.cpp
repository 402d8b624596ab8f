// The query commands on the real Windows API (under Wine in CI): each answer
// is checked against what the system itself says through its own calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "script/engine.h"
#include "platform/pe_version.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
#include "script_lines.h"
#include "text/text.h"
#include "text/win_path.h"

// shlobj.h needs the types windows.h defines first.
// clang-format off
#include <shlobj.h>
// clang-format on

namespace qm {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

// Runs each query as a new script line appended to the payload and reads its answer from variable
// R. Each reference value comes from a direct system call.
class Win32QueryTest : public ::testing::Test {
 protected:
  // platform_ is declared before engine_, so it is built first and the engine can take *platform_.
  Win32QueryTest() : platform_(platform::CreatePlatform()), engine_(*platform_) {
    engine_.program.AddParameterBlock(engine_.payload.parameters);
    engine_.startup.TempFolder = engine_.FileSystem().TempFolder();
  }

  // Each call appends one more line, so the payload grows with every query. The answer is whatever
  // R holds after the line has run.
  std::string Query(const std::string& command, const std::vector<std::string>& parameters) {
    RunScriptLine(engine_, AddScriptLine(engine_.payload, command, parameters));
    return engine_.variables.GetVariable("R");
  }
  std::string Setting(int n) { return Query("Get System Settings", {"R", std::to_string(n)}); }
  std::string Folder(int n, bool allUsers) {
    return Query("Get Folder Location", {"R", std::to_string(n), allUsers ? "TRUE" : "FALSE"});
  }

  // Returns an empty string when the shell fails. Otherwise it adds a trailing backslash, the form
  // the folder query answers in.
  static std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
    return IncludeTrailingBackslash(Narrow(path));
  }
  static std::string VersionOf(const std::string& path) {
    std::wstring wide = Widen(path);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    std::vector<unsigned char> data(size);
    void* value = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(wide.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", &value, &length)) {
      return "0.0.0.0";
    }
    auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
  }
  std::string TempPath(const std::string& name) { return engine_.startup.TempFolder + name; }

  // A text value of HKEY_LOCAL_MACHINE in one registry view; empty when it
  // cannot be read.
  static std::string RegistryText(REGSAM view, const wchar_t* key, const wchar_t* name) {
    // view adds KEY_WOW64_32KEY or KEY_WOW64_64KEY to pick the registry view.
    HKEY handle;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS) {
      return "";
    }
    wchar_t value[MAX_PATH] = {};
    // The size leaves out one wchar_t, so the zeroed last element keeps an unterminated value
    // terminated.
    DWORD bytes = sizeof value - sizeof(wchar_t);
    LONG result =
        RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS ? Narrow(value) : "";
  }
  // An empty value stays empty, so a missing registry value compares equal to an empty answer.
  static std::string WithBackslash(const std::string& folder) {
    return folder.empty() ? folder : IncludeTrailingBackslash(folder);
  }

  std::unique_ptr<platform::Platform> platform_;
  Engine engine_;
};

TEST_F(Win32QueryTest, VersionAndSystemFactsAreTheSystemsOwn) {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // RtlGetVersion reports the real system version, independent of the program's compatibility
  // manifest.
  auto rtlGetVersion =
      platform::win32::BindSystemFunction<RtlGetVersion>(L"ntdll.dll", "RtlGetVersion");
  ASSERT_TRUE(rtlGetVersion && rtlGetVersion(&version) == 0);
  bool server = version.wProductType != VER_NT_WORKSTATION;
  // Version 10.0 matches none of the three checks below and stays UNKNOWN. 6.1 gives SEVEN on a
  // workstation and 2008R2 on a server.
  std::string expectedWord = "UNKNOWN";
  if (version.dwMajorVersion == 6 && version.dwMinorVersion == 1)
    expectedWord = server ? "2008R2" : "SEVEN";
  if (version.dwMajorVersion == 6 && version.dwMinorVersion == 2)
    expectedWord = server ? "SERVER8" : "METRO";
  if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) expectedWord = "XP";
  EXPECT_EQ(Query("Get OS or SP Level", {"R", "TRUE"}), expectedWord);
  EXPECT_EQ(Setting(18), "TRUE");
  EXPECT_EQ(Setting(17), "FALSE");
  EXPECT_EQ(Setting(69), BoolText(version.dwMajorVersion >= 6));
  EXPECT_EQ(Setting(68), BoolText(server));

  EXPECT_EQ(Setting(82), std::to_string(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(Setting(83), std::to_string(GetSystemMetrics(SM_CYSCREEN)));
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(computer, &size));
  EXPECT_EQ(Setting(61), Narrow(computer));
  wchar_t user[257];
  DWORD userSize = 257;
  ASSERT_TRUE(GetUserNameW(user, &userSize));
  // The user name is compared ignoring case.
  EXPECT_TRUE(SameText(Setting(60), Narrow(user), engine_.Codes())) << Setting(60);
  // This test program is the 64-bit build: not a 32-bit program on 64-bit Windows.
  EXPECT_EQ(Setting(65), BoolText(sizeof(void*) == 4));
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  EXPECT_EQ(Setting(75),
            info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? "AMD64" : "X86");
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  // Adding 524288, half a MiB, rounds to the nearest MiB. For example, 8 GiB plus the half divided
  // by 1048576 gives 8192.
  EXPECT_EQ(Setting(84), std::to_string((memory.ullTotalPhys + 524288) / 1048576));
  // These settings only have to answer with some text; their values depend on the machine.
  for (int setting : {0, 63, 70, 71, 74, 77, 90}) {
    EXPECT_FALSE(Setting(setting).empty()) << setting;  // answers without failing
  }
  // The two settings must agree with each other.
  EXPECT_EQ(Setting(63) == "ADMIN", Setting(0) == "TRUE");
}

TEST_F(Win32QueryTest, SystemLanguageFromWinverAndItsName) {
  std::wstring winver = Widen(JoinPath(Narrow(_wgetenv(L"SystemRoot")), "system32\\winver.exe"));
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(winver.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "winver.exe carries a version resource";
  std::vector<unsigned char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(winver.c_str(), 0, size, data.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // The first Translation entry holds the language in its low word and the code page in its high
  // word.
  WORD language = LOWORD(*static_cast<DWORD*>(value));
  EXPECT_EQ(Setting(33), std::to_string(language));
  wchar_t name[256];
  VerLanguageNameW(language, name, 256);
  EXPECT_EQ(Setting(34), Narrow(name));
}

TEST_F(Win32QueryTest, FoldersAreTheShellsAndTheRegistrys) {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(Folder(25, false), IncludeTrailingBackslash(Narrow(windows)));
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(Folder(23, false), IncludeTrailingBackslash(Narrow(system)));
  EXPECT_EQ(Folder(17, false), ShellFolder(CSIDL_DESKTOP));
  EXPECT_EQ(Folder(15, true), ShellFolder(CSIDL_COMMON_APPDATA));
  EXPECT_EQ(Folder(15, false), ShellFolder(CSIDL_APPDATA));
  EXPECT_EQ(Folder(28, false), ShellFolder(CSIDL_LOCAL_APPDATA));
  // The test expects an empty answer for this folder number.
  EXPECT_EQ(Folder(29, false), "");
  // Program Files comes from the registry, in the 32-bit view until the
  // script chooses 64-bit mode.
  const wchar_t* kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  EXPECT_EQ(Folder(20, false),
            WithBackslash(RegistryText(KEY_WOW64_32KEY, kCurrentVersion, L"ProgramFilesDir")));
  // After this line, registry reads use the 64-bit view, so Program Files is compared with that
  // view's value.
  RunScriptLine(engine_, AddScriptLine(engine_.payload, "Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}));
  std::string programFiles = RegistryText(KEY_WOW64_64KEY, kCurrentVersion, L"ProgramFilesDir");
  EXPECT_FALSE(programFiles.empty());
  EXPECT_EQ(Folder(20, false), WithBackslash(programFiles));
}

TEST_F(Win32QueryTest, EnvironmentProcessesServicesAndDisks) {
  EXPECT_EQ(Query("Get Environment", {"windir", "R"}), Narrow(_wgetenv(L"windir")));
  // An undefined variable comes back as its own %NAME% reference.
  EXPECT_EQ(Query("Get Environment", {"QUILLMARK_UNDEFINED", "R"}), "%QUILLMARK_UNDEFINED%");
  // An empty name gives the whole environment block with entries joined by $NEWLINE$. A "windir="
  // entry after the first one therefore follows a separator.
  std::string block = Query("Get Environment", {"", "R"});
  EXPECT_NE(FindText(block, "$NEWLINE$windir=", engine_.Codes()), std::string::npos);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The name is upper-cased, so the match must ignore case to answer TRUE.
  EXPECT_EQ(
      Query("Check Process", {UpperCase(ExtractFileName(Narrow(self)), engine_.Codes()), "R"}),
      "TRUE");
  EXPECT_EQ(Query("Check Process", {"quillmark-no-such-program.exe", "R"}), "FALSE");

  EXPECT_EQ(Query("Check Service", {"QuillmarkNoSuchService", "", "R"}), "NOTINSTALLED");
  std::string state = Query("Check Service", {"PlugPlay", "", "R"});
  // The PlugPlay service's state varies by machine, so any of the three answers passes.
  EXPECT_TRUE(state == "RUNNING" || state == "STOPPED" || state == "NOTINSTALLED") << state;

  ULARGE_INTEGER available, total;
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, nullptr));
  // A file in a missing folder still measures its drive. The FALSE form is compared with the
  // drive's total bytes, and the TRUE form only needs to be positive.
  EXPECT_EQ(Query("Check Disk Space", {"R", "C:\\no such folder\\file.txt", "FALSE"}),
            std::to_string(total.QuadPart));
  EXPECT_GT(std::stoull(Query("Check Disk Space", {"R", "C:\\", "TRUE"})), 0u);
  EXPECT_EQ(Query("Check Disk Space", {"R", "Q:\\", "FALSE"}), "0");

  std::string temporary = Query("Get Temporary File", {"R"});
  // The temporary file's name starts with "tul" in the temp folder. It already exists, with zero
  // bytes, and is deleted afterwards.
  EXPECT_TRUE(StartsWithText(temporary, engine_.startup.TempFolder + "tul", engine_.Codes()))
      << temporary;
  auto entry = engine_.FileSystem().Stat(temporary);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->size, 0u);
  engine_.FileSystem().DeleteFile(temporary);
}

TEST_F(Win32QueryTest, RegistryValuesOfEveryType) {
  platform::Registry& reg = engine_.Machine().Registry();
  const std::string key = "Software\\QuillmarkTest\\Queries";
  ASSERT_TRUE(
      reg.CreateKey(platform::RootKey::kCurrentUser, key, platform::RegistryView::kDefault));
  auto put = [&](const char* name, const platform::RegistryValue& value) {
    ASSERT_TRUE(reg.SetValue(platform::RootKey::kCurrentUser, key, name, value,
                             platform::RegistryView::kDefault));
  };
  put("sz", platform::RegistryValue::String("text"));
  put("dword", platform::RegistryValue::Dword(0xFFFFFFFE));
  put("binary", platform::RegistryValue::Binary("\x0A\xFF"));
  put("multi", platform::RegistryValue::MultiString({"a", "b"}));
  put("qword", platform::RegistryValue::Qword(1));
  // The expected answers: a dword reads as signed, binary as upper-case hex pairs, and
  // multi-strings joined by $NEWLINE$. A qword gives UNKNOWN$TYPE and a missing value NO$VALUE.
  const std::pair<const char*, const char*> cases[] = {
      {"sz", "text"},           {"dword", "-2"},           {"binary", "0AFF"},
      {"multi", "a$NEWLINE$b"}, {"qword", "UNKNOWN$TYPE"}, {"missing", "NO$VALUE"}};
  for (const auto& [name, answer] : cases) {
    EXPECT_EQ(Query("Check Registry", {"R", "1", key, name}), answer) << name;
  }
  // For a missing key, Check Registry answers NO$KEY and Read Registry an empty string.
  EXPECT_EQ(Query("Check Registry", {"R", "1", key + "\\Missing", "sz"}), "NO$KEY");
  EXPECT_EQ(Query("Read Registry", {"R", "1", key + "\\Missing", "sz"}), "");
  // The recursive delete removes the whole test tree, subkeys included.
  reg.DeleteKey(platform::RootKey::kCurrentUser, "Software\\QuillmarkTest",
                platform::RegistryView::kDefault, true);

  // A value the system itself keeps, in each view.
  const std::vector<std::string> systemRoot = {
      "R", "2", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot"};
  // Before 64-bit mode the read matches the 32-bit view. After it, the value equals the SystemRoot
  // environment variable.
  EXPECT_EQ(Query("Read Registry", systemRoot),
            RegistryText(KEY_WOW64_32KEY, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                         L"SystemRoot"));
  RunScriptLine(engine_, AddScriptLine(engine_.payload, "Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}));
  EXPECT_EQ(Query("Read Registry", systemRoot), Narrow(_wgetenv(L"SystemRoot")));
}

TEST_F(Win32QueryTest, FileVersionsThroughTheVersionApi) {
  std::string kernel = JoinPath(Narrow(_wgetenv(L"SystemRoot")), "system32\\kernel32.dll");
  std::string expected = VersionOf(kernel);
  // The reference must be a real version, not VersionOf's fallback.
  EXPECT_NE(expected, "0.0.0.0");
  EXPECT_EQ(Query("Get File Version", {kernel, "R"}), expected);
  // An image the sandbox machine writes is a real one for the system too.
  const std::string made = TempPath("quillmark-versioned.dll");
  // The PE image made here has to carry a version resource that the system's own version API reads
  // back as 1.2.3.4.
  ASSERT_TRUE(platform::WriteWholeFile(
      engine_.FileSystem(), made,
      platform::MakeVersionedPe(platform::VersionFromText("1.2.3.4", 0x04B00409), true)));
  EXPECT_EQ(Query("Get File Version", {made, "R"}), "1.2.3.4");
  EXPECT_EQ(Query("Check File Version", {"R", made, "FALSE", "", "1.2.3.3"}), "TRUE");
  EXPECT_EQ(Query("Check File Version", {"R", made, "TRUE", kernel, ""}), "FALSE");
  EXPECT_EQ(Query("Does File/Folder Exist", {"R", made, "TRUE"}), "TRUE");
  engine_.FileSystem().DeleteFile(made);
  EXPECT_EQ(Query("Get File Version", {made, "R"}), "0.0.0.0");
}

TEST_F(Win32QueryTest, DocumentsThroughTheSystemsFiles) {
  const std::string ini = TempPath("quillmark-test.ini");
  ASSERT_TRUE(platform::WriteWholeFile(engine_.FileSystem(), ini,
                                       "[Main]\r\nName = \"Acme Tools\"\r\nPath=C:\\a=b\r\n"));
  // Section and key match ignoring case, and the surrounding quotes are dropped from the value.
  EXPECT_EQ(Query("Get INI File Settings", {"R", ini, "main", "NAME"}), "Acme Tools");
  // Only the first '=' separates key from value, so "C:\a=b" stays whole.
  EXPECT_EQ(Query("Get INI File Settings", {"R", ini, "Main", "Path"}), "C:\\a=b");
  EXPECT_EQ(Query("Get INI File Settings", {"R", ini, "Main", "Missing"}), "");
  engine_.FileSystem().DeleteFile(ini);

  const std::string text = TempPath("quillmark-test.txt");
  // Deleted first so that the appends start from an empty file.
  engine_.FileSystem().DeleteFile(text);
  RunScriptLine(engine_, AddScriptLine(engine_.payload, "Write to Text File", {text, "one", "FALSE"}));
  RunScriptLine(engine_, AddScriptLine(engine_.payload, "Write to Text File", {text, "two", "FALSE"}));
  // Each write adds its text as one CRLF-ended line.
  EXPECT_EQ(platform::ReadWholeFile(engine_.FileSystem(), text), "one\r\ntwo\r\n");
  EXPECT_EQ(Query("Read from Text File", {"#READALL\\" + text, "R", ""}), "one$NEWLINE$two");
  engine_.FileSystem().DeleteFile(text);

  const std::string xml = TempPath("quillmark-test.xml");
  ASSERT_TRUE(platform::WriteWholeFile(
      engine_.FileSystem(), xml, "<c><s><add k=\"a\" v=\"1\"/><add k=\"b\" v=\"2\"/></s></c>"));
  // The v values of both add elements come back, the last one first.
  EXPECT_EQ(Query("Get XML File Settings", {"R", xml, "c\\s\\add", "v"}), "2$NEWLINE$1");
  EXPECT_EQ(Query("Evaluate XPath Query", {xml, "s + add[@k='b']/@v", "R", "2"}), "2");
  engine_.FileSystem().DeleteFile(xml);
}

TEST_F(Win32QueryTest, FindAllFilesThroughTheSystemsListings) {
  const std::string root = TempPath("quillmark find");
  // One folder per level: the system lists a folder in its own order.
  for (const char* folder : {"", "\\A", "\\A\\Sub"}) {
    ASSERT_TRUE(platform::ForceDirectories(engine_.FileSystem(), root + folder));
  }
  for (const char* file : {"\\f1.txt", "\\a.log", "\\A\\y.txt", "\\A\\Sub\\z.txt"}) {
    ASSERT_TRUE(platform::WriteWholeFile(engine_.FileSystem(), root + file, "x"));
  }
  // The search runs in silent mode with both variables preset to FALSE.
  engine_.startup.SilentMode = true;
  for (const char* name : {"ZELK_IsCancelled", "ABORTEDONERROR"}) {
    engine_.variables.DefineVariable(name, "FALSE", "Test");
  }
  const std::string q = "\"" + root;
  // In the recursive listing, deeper entries come first and each folder follows its own contents.
  // Every entry is quoted and entries are joined by '|'. a.log does not match *.txt.
  EXPECT_EQ(Query("Find All Files", {root + "\\*.txt", "TRUE", "TRUE", "R"}),
            q + "\\A\\Sub\\z.txt\"|" + q + "\\A\\Sub\"|" + q + "\\A\\y.txt\"|" + q + "\\A\"|" + q +
                "\\f1.txt\"");
  // The non-recursive form with *.log lists only the top-level log file.
  EXPECT_EQ(Query("Find All Files", {root + "\\*.log", "FALSE", "FALSE", "R"}), q + "\\a.log\"");
  // Files are deleted before folders, and folders deepest first, because RemoveDirectory only
  // removes empty folders.
  for (const char* file : {"\\f1.txt", "\\a.log", "\\A\\y.txt", "\\A\\Sub\\z.txt"}) {
    engine_.FileSystem().DeleteFile(root + file);
  }
  for (const char* folder : {"\\A\\Sub", "\\A", ""}) {
    engine_.FileSystem().RemoveDirectory(root + folder);
  }
}

}  // namespace
}  // namespace qm
