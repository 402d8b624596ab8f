// Whole packages run by the Windows engine (under Wine in CI): the same
// packages the sandbox scenarios run, judged by exit code, trace log,
// registry and what is left in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "win32/windows_api.h"

#include <shlobj.h>

namespace {

using qm::platform::win32::testing::HostPath;
using qm::platform::win32::testing::SaveScreenshot;

// The packages folder as the test receives it: a host path, seen by Wine as
// drive Z:.
std::wstring PackagesFolder() { return HostPath(QM_WINE_PACKAGES) + L"\\"; }

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, length);
}

// A package's setup.exe started with these arguments; no process when it
// cannot be started.
PROCESS_INFORMATION StartPackage(const std::wstring& package, const std::wstring& arguments) {
  const std::wstring program = PackagesFolder() + package + L"\\setup.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &child)) {
    return {};
  }
  return child;
}

// Waits for a started package to end; its exit code, or -1.
int ExitCodeOf(PROCESS_INFORMATION& child) {
  if (!child.hProcess) return -1;
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(child.hProcess, &code);
  } else {
    TerminateProcess(child.hProcess, 1);
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  child = {};
  return static_cast<int>(code);
}

// Runs a program with this whole command line; its exit code, or -1.
int RunCommandLine(const std::wstring& program, std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &child)) {
    return -1;
  }
  return ExitCodeOf(child);
}

// Runs a package's setup.exe with these arguments; its exit code, or -1.
int RunPackage(const std::wstring& package, const std::wstring& arguments) {
  PROCESS_INFORMATION child = StartPackage(package, arguments);
  return ExitCodeOf(child);
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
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
  EXPECT_EQ(RegQueryValueExW(key, L"IsHostApp", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_SZ});
  RegCloseKey(key);
}

// A registry value as text, from the 32-bit view that the shipped 32-bit
// engine writes or else from the view of the build under test; nothing when
// the value is missing.
std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& key,
                                         const std::wstring& name) {
  for (REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{0}}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) {
      continue;
    }
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof data[0];
    DWORD type = 0;
    const LONG read = RegQueryValueExW(opened, name.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    if (read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) return data;
  }
  return std::nullopt;
}

// A number value of a key in either view.
std::optional<DWORD> RegistryNumber(HKEY root, const std::wstring& key, const std::wstring& name) {
  for (REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{0}}) {
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_DWORD | view, nullptr, &data,
                     &size) == ERROR_SUCCESS) {
      return data;
    }
  }
  return std::nullopt;
}

// Whether the key exists in either view.
bool KeyExists(HKEY root, const std::wstring& key) {
  for (REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{0}}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) == ERROR_SUCCESS) {
      RegCloseKey(opened);
      return true;
    }
  }
  return false;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ServiceExists(const wchar_t* name) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_CONFIG);
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return service != nullptr;
}

std::wstring CommonProgramsFolder() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, folder))) return L"";
  return folder;
}

// The native example installs files, registry values, a shortcut and a
// service with the engine's own install engine, and its second run removes
// them all through the undo logs.
TEST(WineScenario, NativeExampleInstallsAndRemovesEverything) {
  // The folder the example's script takes, with its fallback.
  const std::wstring programFiles =
      RegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   L"ProgramFilesDir")
          .value_or(L"C:\\Program Files");
  const std::wstring target = programFiles + L"\\Acme\\Native Demo";
  const std::wstring shortcut = CommonProgramsFolder() + L"\\Acme\\Native Demo.lnk";
  const std::wstring key = L"SOFTWARE\\Acme\\Native Demo";
  ASSERT_FALSE(PathExists(target));
  ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Acme"));

  ASSERT_EQ(RunPackage(L"native", L"/s"), 0);
  EXPECT_EQ(ReadBytes(target + L"\\demo.exe"), "MZ demo program stand-in\r\n");
  EXPECT_TRUE(PathExists(target + L"\\demo.dll"));
  EXPECT_TRUE(PathExists(target + L"\\demo-service.exe"));
  const DWORD readme = GetFileAttributesW((target + L"\\Docs\\readme.txt").c_str());
  ASSERT_NE(readme, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(readme & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, key, L"InstallDir"), target);
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, key, L"Version"), L"1.0.0");
  EXPECT_TRUE(PathExists(shortcut));
  EXPECT_TRUE(ServiceExists(L"AcmeDemoService"));

  // The list of installed programs runs the uninstall entry's command line,
  // which starts the engine's copy in the installer cache.
  const std::wstring entry =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Native Demo";
  const std::wstring uninstall = RegistryText(HKEY_LOCAL_MACHINE, entry, L"UninstallString")
                                     .value_or(L"");
  ASSERT_EQ(uninstall.rfind(L"\"", 0), 0u) << "the uninstall entry is missing";
  EXPECT_EQ(uninstall.substr(uninstall.size() - 25), L" REMOVE=TRUE MODIFY=FALSE");
  const std::wstring cached = uninstall.substr(1, uninstall.find(L'"', 1) - 1);
  EXPECT_TRUE(PathExists(cached));
  const std::wstring cacheFolder = cached.substr(0, cached.rfind(L'\\') + 1);
  const std::pair<const wchar_t*, std::wstring> texts[] = {{L"DisplayIcon", cached},
                                                           {L"DisplayName", L"Native Demo"},
                                                           {L"ModifyPath", cached},
                                                           {L"Publisher", L"Quillmark Examples"},
                                                           {L"Contact", L""},
                                                           {L"HelpLink", L""},
                                                           {L"URLUpdateInfo", L""},
                                                           {L"Comments", L""},
                                                           {L"DisplayVersion", L"1.0.0"},
                                                           {L"InstallLocation", target}};
  for (const auto& [name, value] : texts) {
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, entry, name), value) << name;
  }
  EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, entry, L"VersionMajor"), 1u);
  EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, entry, L"VersionMinor"), 0u);
  const std::wstring product = L"{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A51}";
  const std::wstring productEntry =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  const std::wstring ident = L"SOFTWARE\\Harrowgate\\Quillmark\\Ident.Cache\\" + product;
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, ident, L""), cacheFolder);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, productEntry));

  ASSERT_EQ(RunCommandLine(cached, uninstall + L" /s"), 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, productEntry));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ident));
  EXPECT_FALSE(PathExists(cached.substr(0, cached.rfind(L'\\'))));
  EXPECT_FALSE(PathExists(programFiles + L"\\Acme"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Acme"));
  EXPECT_FALSE(PathExists(CommonProgramsFolder() + L"\\Acme"));
  EXPECT_FALSE(ServiceExists(L"AcmeDemoService"));
}

// A user at the screen of a running package: finds its windows by what
// they show, presses their buttons and photographs them. The package runs in
// its own process, so everything goes through messages, as a user's input
// does.
class PackageUser {
 public:
  explicit PackageUser(DWORD process) : process_(process) {}

  // The visible top-level window of the package of this class whose
  // children show `marker`; waits up to 60 s for it.
  HWND WaitForWindow(const wchar_t* className, const std::wstring& marker) {
    for (int tries = 0; tries < 1200; ++tries) {
      if (HWND window = FindWindowShowing(className, marker)) return window;
      Sleep(50);
    }
    return nullptr;
  }

  static HWND Child(HWND window, const std::wstring& text) {
    struct Search {
      const std::wstring& text;
      HWND found = nullptr;
    } search{text};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (TextOf(child).find(s->text) == std::wstring::npos) return TRUE;
          s->found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  static std::wstring TextOf(HWND window) {
    // WM_GETTEXT reaches into the other process, which GetWindowText does
    // not for a control's text.
    std::wstring text(65536, L'\0');
    const LRESULT length =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
  }

  static void Click(HWND button) {
    RECT client;
    GetClientRect(button, &client);
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(button, WM_LBUTTONUP, 0, centre);
  }

  // Waits up to 10 s for the window to be enabled.
  static bool WaitEnabled(HWND window) {
    for (int tries = 0; tries < 200 && !IsWindowEnabled(window); ++tries) Sleep(50);
    return IsWindowEnabled(window);
  }

 private:
  HWND FindWindowShowing(const wchar_t* className, const std::wstring& marker) {
    struct Search {
      PackageUser* user;
      const wchar_t* className;
      const std::wstring& marker;
      HWND found = nullptr;
    } search{this, className, marker};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (process != s->user->process_ || !IsWindowVisible(window) ||
              std::wstring(name) != s->className || !Child(window, s->marker)) {
            return TRUE;
          }
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  DWORD process_;
};

std::wstring ScreenshotPath(const wchar_t* name) {
  const std::wstring folder = HostPath(QM_SCREENSHOT_DIR);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + name + L".png";
}

// The wizard example as its user sees it: real windows, clicked through
// Next, Next (once the licence was read to its end), Back, Next and Install,
// and the closing message answered.
TEST(WineScenario, WizardPackageShowsItsPagesAsRealWindows) {
  PROCESS_INFORMATION setup = StartPackage(L"wizard", L"");
  ASSERT_TRUE(setup.hProcess);
  PackageUser user(setup.dwProcessId);
  const wchar_t* kDialog = L"QuillmarkDialog";

  HWND welcome = user.WaitForWindow(kDialog, L"Welcome to the Wizard Demo Setup Wizard");
  ASSERT_TRUE(welcome);
  EXPECT_EQ(PackageUser::TextOf(welcome).find(L"Wizard Demo Setup"), 0u);
  EXPECT_TRUE(SaveScreenshot(welcome, ScreenshotPath(L"package-1-welcome")));
  PackageUser::Click(PackageUser::Child(welcome, L"&Next >"));

  HWND licence = user.WaitForWindow(kDialog, L"License Agreement");
  ASSERT_TRUE(licence);
  HWND next = PackageUser::Child(licence, L"&Next >");
  ASSERT_TRUE(next);
  EXPECT_FALSE(IsWindowEnabled(next)) << "Next waits until the licence was read";
  EXPECT_TRUE(SaveScreenshot(licence, ScreenshotPath(L"package-2-licence")));
  HWND text = PackageUser::Child(licence, L"LICENSE");
  ASSERT_TRUE(text);
  // Paging down to the end, as a reader does.
  for (int page = 0; page < 40 && !IsWindowEnabled(next); ++page) {
    PostMessageW(text, WM_KEYDOWN, VK_NEXT, 1);
    PostMessageW(text, WM_KEYUP, VK_NEXT, static_cast<LPARAM>(0xC0000001u));
    Sleep(100);
  }
  ASSERT_TRUE(PackageUser::WaitEnabled(next));
  PackageUser::Click(next);

  HWND folder = user.WaitForWindow(kDialog, L"Destination Folder");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(PackageUser::Child(folder, L"C:\\Program Files\\Acme\\Wizard Demo"));
  EXPECT_TRUE(SaveScreenshot(folder, ScreenshotPath(L"package-3-folder")));
  PackageUser::Click(PackageUser::Child(folder, L"< &Back"));
  licence = user.WaitForWindow(kDialog, L"License Agreement");
  ASSERT_TRUE(licence);
  next = PackageUser::Child(licence, L"&Next >");
  ASSERT_TRUE(PackageUser::WaitEnabled(next)) << "the licence stays read";
  PackageUser::Click(next);
  folder = user.WaitForWindow(kDialog, L"Destination Folder");
  ASSERT_TRUE(folder);
  PackageUser::Click(PackageUser::Child(folder, L"&Install"));

  HWND message = user.WaitForWindow(L"#32770", L"will be installed into");
  ASSERT_TRUE(message);
  EXPECT_TRUE(PackageUser::Child(message, L"C:\\Program Files\\Acme\\Wizard Demo"));
  PostMessageW(message, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(ExitCodeOf(setup), 0);
}

}  // namespace
