/*
 * Fills a fresh machine from its MachineProfile: the profile's folders on the sandbox drives,
 * version-stamped system files, and the default registry of the release. Registry writes go
 * through Writer, which binds one RegistryView, so WriteVersionKeys can fill both the 64-bit and
 * the 32-bit view of a 64-bit machine. Every value write creates its key first. File work turns
 * the file system's redirection off and restores the earlier setting afterwards. Each shell folder
 * is written twice: as a full path under "Shell Folders", and under "User Shell Folders" with a
 * leading folder replaced by its environment variable.
 */
#include "sandbox/default_machine.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pe_version.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

namespace {

// Short names for the two roots that most writes use.
constexpr RootKey kHklm = RootKey::kLocalMachine;
constexpr RootKey kHkcu = RootKey::kCurrentUser;

// Binds a registry and one view, so the write functions pass only root, key, name and value, and
// the same function can serve either view.
class Writer {
 public:
  Writer(Registry& registry, RegistryView view) : registry_(registry), view_(view) {}

  // An empty key, for programs that open it and fail when it is absent.
  void Key(RootKey root, const std::string& key) { registry_.CreateKey(root, key, view_); }
  void Sz(RootKey root, const std::string& key, const std::string& name, const std::string& v) {
    Put(root, key, name, RegistryValue::String(v));
  }
  void Expand(RootKey root, const std::string& key, const std::string& name, const std::string& v) {
    Put(root, key, name, RegistryValue::String(v, kRegExpandSz));
  }
  void Dword(RootKey root, const std::string& key, const std::string& name, uint32_t v) {
    Put(root, key, name, RegistryValue::Dword(v));
  }

 private:
  // CreateKey comes before SetValue so that no caller ever creates a value's key itself.
  void Put(RootKey root, const std::string& key, const std::string& name,
           const RegistryValue& value) {
    registry_.CreateKey(root, key, view_);
    registry_.SetValue(root, key, name, value, view_);
  }

  Registry& registry_;
  RegistryView view_;
};

// A path written with the variable its registry entry is usually kept with
// ("%USERPROFILE%\Desktop").
std::string Unexpanded(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& prefixes,
                       const CodePage& cp) {
  // The first prefix that matches wins, so the order of `prefixes` matters. A prefix must cover a
  // whole folder: the path equals it or goes on with a backslash. "C:\Users\Ann" therefore turns
  // "C:\Users\Ann\Desktop" into "%USERPROFILE%\Desktop" but leaves "C:\Users\Anna" alone.
  for (const auto& [prefix, variable] : prefixes) {
    if (!prefix.empty() && StartsWithText(path, prefix, cp) &&
        (path.size() == prefix.size() || path[prefix.size()] == '\\')) {
      return "%" + variable + "%" + path.substr(prefix.size());
    }
  }
  // When no prefix matches, the path is kept as is; it is still stored as an expandable string.
  return path;
}

// Eight upper-case hex digits, zero-padded: 1033 gives "00000409"; Hex4 gives "0409".
std::string Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

std::string Hex4(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// `view32` selects the 32-bit program folders. FillDefaultRegistry passes true for a 32-bit
// machine's only view and for the 32-bit view of a 64-bit one.
void WriteVersionKeys(Writer& w, const MachineProfile& p, bool view32) {
  const WindowsVersion& v = p.version;
  bool nt = v.IsNT();
  // NT keeps its version data under "Windows NT\CurrentVersion", the 9x family under
  // "Windows\CurrentVersion".
  std::string product = nt ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                           : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  std::string windows = p.Folder("Windows");
  // Windows 8.1 and later keep "6.3" here for old programs' sake.
  bool newer = v.AtLeast(6, 3);
  // Version 6.1 gives "6.1", while 10.0 and any release from 6.3 up give "6.3".
  std::string versionText = newer ? "6.3" : std::to_string(v.major) + "." + std::to_string(v.minor);
  w.Sz(kHklm, product, "ProductName", p.productName);
  // NT gets versionText; 9x gets major.minor.build, so 4, 10 and 1998 give "4.10.1998".
  w.Sz(
      kHklm, product, "CurrentVersion",
      nt ? versionText
         : std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build));
  w.Sz(kHklm, product, "CurrentBuild", std::to_string(v.build));
  w.Sz(kHklm, product, "CurrentBuildNumber", std::to_string(v.build));
  if (v.major >= 10) {
    w.Dword(kHklm, product, "CurrentMajorVersionNumber", v.major);
    w.Dword(kHklm, product, "CurrentMinorVersionNumber", v.minor);
    w.Dword(kHklm, product, "UBR", 3803);
  }
  // The release strings are written only for major 10 with build 19045.
  if (v.major == 10 && v.build == 19045) {
    w.Sz(kHklm, product, "DisplayVersion", "22H2");
    w.Sz(kHklm, product, "ReleaseId", "2009");
  }
  if (!v.servicePackText.empty() && nt) w.Sz(kHklm, product, "CSDVersion", v.servicePackText);
  if (!nt) w.Sz(kHklm, product, "VersionNumber", versionText);
  // Every product type other than kWorkstation counts as a server here, domain controllers
  // included.
  bool server = v.productType != kWorkstation;
  if (v.AtLeast(6, 0)) {
    w.Sz(kHklm, product, "EditionID", server ? "ServerStandard" : "Professional");
    w.Sz(kHklm, product, "InstallationType", server ? "Server" : "Client");
  }
  w.Sz(kHklm, product, "RegisteredOwner", p.userName);
  w.Sz(kHklm, product, "RegisteredOrganization", p.organization);
  w.Sz(kHklm, product, "SystemRoot", windows);
  w.Sz(kHklm, product, "PathName", windows);
  w.Sz(kHklm, product, "ProductId", "00330-80000-00000-AA000");
  w.Sz(kHklm, product, "CurrentType", "Multiprocessor Free");
  w.Dword(kHklm, product, "InstallDate", 1700000000);

  std::string cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  std::string programFiles = p.Folder(view32 ? "ProgramFilesX86" : "ProgramFiles");
  std::string common = p.Folder(view32 ? "ProgramFilesCommonX86" : "ProgramFilesCommon");
  w.Sz(kHklm, cv, "ProgramFilesDir", programFiles);
  w.Sz(kHklm, cv, "CommonFilesDir", common);
  // The (x86) and W6432 names exist only on a 64-bit machine and go into both views, since both
  // calls reach this code.
  if (p.is64Bit) {
    w.Sz(kHklm, cv, "ProgramFilesDir (x86)", p.Folder("ProgramFilesX86"));
    w.Sz(kHklm, cv, "CommonFilesDir (x86)", p.Folder("ProgramFilesCommonX86"));
    w.Sz(kHklm, cv, "ProgramW6432Dir", p.Folder("ProgramFiles"));
    w.Sz(kHklm, cv, "CommonW6432Dir", p.Folder("ProgramFilesCommon"));
  }
  w.Expand(kHklm, cv, "ProgramFilesPath", "%ProgramFiles%");
  w.Expand(kHklm, cv, "DevicePath", "%SystemRoot%\\inf");
  w.Expand(kHklm, cv, "MediaPathUnexpanded", "%SystemRoot%\\Media");
  // Empty keys that installers expect to open or add entries to.
  for (const char* sub : {"App Paths", "Uninstall", "Run", "RunOnce", "SharedDLLs", "Installer",
                          "Explorer", "Policies"}) {
    w.Key(kHklm, cv + "\\" + sub);
  }
  if (v.AtLeast(6, 0)) {
    w.Dword(kHklm, cv + "\\Policies\\System", "EnableLUA", 1);
    w.Dword(kHklm, cv + "\\Policies\\System", "ConsentPromptBehaviorAdmin", 5);
  }

  // The shared folders, as the shell keeps them for old programs.
  bool vista = v.AtLeast(6, 0) && nt;
  // The parent of CommonAppData without its trailing backslash: "C:\Documents and Settings\All
  // Users\Application Data" gives "C:\Documents and Settings\All Users".
  std::string allUsers = ExcludeTrailingBackslash(ParentFolder(p.Folder("CommonAppData")));
  std::vector<std::pair<std::string, std::string>> prefixes;
  // From Vista on (NT 6.0 and up), the shared folders are written relative to ProgramData and
  // PUBLIC; earlier releases use ALLUSERSPROFILE.
  if (vista) {
    prefixes = {{p.Folder("CommonAppData"), "ProgramData"}, {p.Folder("Public"), "PUBLIC"}};
  } else {
    prefixes = {{allUsers, "ALLUSERSPROFILE"}};
  }
  const std::pair<const char*, const char*> kCommonFolders[] = {
      {"Common AppData", "CommonAppData"},      {"Common Desktop", "CommonDesktop"},
      {"Common Documents", "CommonDocuments"},  {"Common Programs", "CommonPrograms"},
      {"Common Start Menu", "CommonStartMenu"}, {"Common Startup", "CommonStartup"},
      {"Common Templates", "CommonTemplates"},  {"Common Administrative Tools", "CommonAdminTools"},
      {"CommonMusic", "CommonMusic"},           {"CommonPictures", "CommonPictures"},
      {"CommonVideo", "CommonVideo"},
  };
  // Each common folder appears as a full path and as an unexpanded one, converted through the
  // machine's ANSI code page.
  for (const auto& [name, folder] : kCommonFolders) {
    w.Sz(kHklm, cv + "\\Explorer\\Shell Folders", name, p.Folder(folder));
    w.Expand(kHklm, cv + "\\Explorer\\User Shell Folders", name,
             Unexpanded(p.Folder(folder), prefixes, CodePage::ForNumber(p.ansiCodePage)));
  }

  // Major 10 and up gets the v4 Full key, 6.1 up to 10 the v3.5 key, and older releases neither.
  // The 64-bit framework folder is named only in the native view of a 64-bit machine.
  if (v.major >= 10) {
    std::string full = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    w.Dword(kHklm, full, "Release", 528372);
    w.Sz(kHklm, full, "Version", "4.8.04084");
    w.Dword(kHklm, full, "Install", 1);
    w.Sz(kHklm, full, "InstallPath",
         windows + "\\Microsoft.NET\\Framework" + (view32 || !p.is64Bit ? "" : "64") +
             "\\v4.0.30319\\");
  } else if (v.AtLeast(6, 1)) {
    std::string v35 = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";
    w.Dword(kHklm, v35, "Install", 1);
    w.Dword(kHklm, v35, "SP", 1);
    w.Sz(kHklm, v35, "Version", "3.5.30729.5420");
  }
  std::string ie = "SOFTWARE\\Microsoft\\Internet Explorer";
  // The browser's values are written only when the profile names a version.
  if (!p.internetExplorer.empty()) {
    w.Sz(kHklm, ie, "Version", p.internetExplorer);
    if (v.major >= 10) w.Sz(kHklm, ie, "svcVersion", "11.0.19041.1566");
  }
  w.Key(kHklm, "SOFTWARE\\Classes");
  w.Key(kHklm, "SOFTWARE\\Policies");
}

// Called only for NT releases; a 9x machine gets none of these keys.
void WriteSystemKeys(Writer& w, const MachineProfile& p) {
  const WindowsVersion& v = p.version;
  std::string control = "SYSTEM\\CurrentControlSet\\Control";
  std::string env = control + "\\Session Manager\\Environment";
  w.Expand(kHklm, env, "ComSpec", "%SystemRoot%\\system32\\cmd.exe");
  w.Sz(kHklm, env, "OS", "Windows_NT");
  w.Expand(kHklm, env, "Path", "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem");
  w.Sz(kHklm, env, "PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC");
  w.Sz(kHklm, env, "PROCESSOR_ARCHITECTURE", p.is64Bit ? "AMD64" : "x86");
  w.Sz(kHklm, env, "NUMBER_OF_PROCESSORS", std::to_string(p.processors));
  w.Expand(kHklm, env, "TEMP", "%SystemRoot%\\TEMP");
  w.Expand(kHklm, env, "TMP", "%SystemRoot%\\TEMP");
  w.Expand(kHklm, env, "windir", "%SystemRoot%");
  w.Sz(kHklm, env, "USERNAME", "SYSTEM");

  w.Sz(kHklm, control + "\\ComputerName\\ComputerName", "ComputerName", p.computerName);
  w.Sz(kHklm, control + "\\ComputerName\\ActiveComputerName", "ComputerName", p.computerName);
  w.Sz(kHklm, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "Hostname", p.computerName);
  // kServer maps to "ServerNT", kDomainController to "LanmanNT", and anything else to "WinNT".
  const char* productType = v.productType == kServer             ? "ServerNT"
                            : v.productType == kDomainController ? "LanmanNT"
                                                                 : "WinNT";
  w.Sz(kHklm, control + "\\ProductOptions", "ProductType", productType);
  // The service pack's major number goes in the high byte: service pack 3.0 gives 0x300.
  w.Dword(kHklm, control + "\\Windows", "CSDVersion",
          static_cast<uint32_t>(v.servicePackMajor) << 8 | v.servicePackMinor);
  w.Sz(kHklm, control + "\\Nls\\CodePage", "ACP", std::to_string(p.ansiCodePage));
  w.Sz(kHklm, control + "\\Nls\\CodePage", "OEMCP", std::to_string(p.oemCodePage));
  // Four hex digits of the locale, so 1033 gives "0409".
  std::string language = Hex4(static_cast<uint32_t>(p.localeId));
  w.Sz(kHklm, control + "\\Nls\\Language", "Default", language);
  w.Sz(kHklm, control + "\\Nls\\Language", "InstallLanguage", language);
  w.Key(kHklm, control + "\\Session Manager");
  w.Dword(kHklm, "SYSTEM\\Setup", "SystemSetupInProgress", 0);

  // The services of the profile, so that engines reading their keys find
  // them.
  for (const ServiceProfile& service : p.services) {
    std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + service.name;
    w.Sz(kHklm, key, "DisplayName", service.displayName);
    w.Dword(kHklm, key, "Start", service.startType);
    w.Dword(kHklm, key, "Type", 0x10);
  }

  std::string cpu = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  w.Sz(kHklm, cpu, "ProcessorNameString", "Sandbox Virtual Processor");
  w.Sz(kHklm, cpu, "Identifier",
       p.is64Bit ? "Intel64 Family 6 Model 158 Stepping 10" : "x86 Family 6 Model 158 Stepping 10");
  w.Sz(kHklm, cpu, "VendorIdentifier", "GenuineIntel");
  w.Dword(kHklm, cpu, "~MHz", 3000);
}

// Writes the current user's shell folders, environment, regional settings and volatile
// environment, all in the native view.
void WriteUserKeys(Writer& w, const MachineProfile& p) {
  std::string cv = "Software\\Microsoft\\Windows\\CurrentVersion";
  std::vector<std::pair<std::string, std::string>> prefixes = {
      {p.Folder("Profile"), "USERPROFILE"}};
  const std::pair<const char*, const char*> kUserFolders[] = {
      {"AppData", "AppData"},
      {"Cache", "InternetCache"},
      {"Cookies", "Cookies"},
      {"Desktop", "Desktop"},
      {"Favorites", "Favorites"},
      {"History", "History"},
      {"Local AppData", "LocalAppData"},
      {"My Music", "MyMusic"},
      {"My Pictures", "MyPictures"},
      {"My Video", "MyVideo"},
      {"NetHood", "NetHood"},
      {"Personal", "Personal"},
      {"PrintHood", "PrintHood"},
      {"Programs", "Programs"},
      {"Recent", "Recent"},
      {"SendTo", "SendTo"},
      {"Start Menu", "StartMenu"},
      {"Startup", "Startup"},
      {"Templates", "Templates"},
      {"Administrative Tools", "AdminTools"},
  };
  for (const auto& [name, folder] : kUserFolders) {
    w.Sz(kHkcu, cv + "\\Explorer\\Shell Folders", name, p.Folder(folder));
    w.Expand(kHkcu, cv + "\\Explorer\\User Shell Folders", name,
             Unexpanded(p.Folder(folder), prefixes, CodePage::ForNumber(p.ansiCodePage)));
  }
  for (const char* sub : {"Run", "RunOnce", "Uninstall"}) w.Key(kHkcu, cv + "\\" + sub);
  w.Key(kHkcu, "Software\\Classes");
  // With profile "C:\Users\Ann", "C:\Users\Ann\AppData\Local\Temp" becomes
  // "%USERPROFILE%\AppData\Local\Temp".
  std::string temp = Unexpanded(p.Folder("Temp"), prefixes, CodePage::ForNumber(p.ansiCodePage));
  w.Expand(kHkcu, "Environment", "TEMP", temp);
  w.Expand(kHkcu, "Environment", "TMP", temp);

  std::string intl = "Control Panel\\International";
  w.Sz(kHkcu, intl, "Locale", Hex8(static_cast<uint32_t>(p.localeId)));
  // Only locale 1033 gets its formats; other locales get the Locale value alone.
  if (p.localeId == 1033) {
    w.Sz(kHkcu, intl, "LocaleName", "en-US");
    w.Sz(kHkcu, intl, "sLanguage", "ENU");
    w.Sz(kHkcu, intl, "sCountry", "United States");
    w.Sz(kHkcu, intl, "sDecimal", ".");
    w.Sz(kHkcu, intl, "sThousand", ",");
    w.Sz(kHkcu, intl, "sShortDate", "M/d/yyyy");
    w.Sz(kHkcu, intl, "sLongDate", "dddd, MMMM d, yyyy");
    w.Sz(kHkcu, intl, "sTimeFormat", "h:mm:ss tt");
    w.Sz(kHkcu, intl, "s1159", "AM");
    w.Sz(kHkcu, intl, "s2359", "PM");
  }
  w.Dword(kHkcu, "Control Panel\\Desktop", "LogPixels", static_cast<uint32_t>(p.dpi));

  std::string profile = p.Folder("Profile");
  std::string volatileEnv = "Volatile Environment";
  w.Sz(kHkcu, volatileEnv, "USERNAME", p.userName);
  w.Sz(kHkcu, volatileEnv, "USERDOMAIN", p.computerName);
  w.Sz(kHkcu, volatileEnv, "USERPROFILE", profile);
  // Assumes a profile path starting with a drive letter: "C:\Users\Ann" gives "C:" and
  // "\Users\Ann". A bare drive gives "\".
  w.Sz(kHkcu, volatileEnv, "HOMEDRIVE", profile.substr(0, 2));
  w.Sz(kHkcu, volatileEnv, "HOMEPATH", profile.size() > 2 ? profile.substr(2) : "\\");
  w.Sz(kHkcu, volatileEnv, "APPDATA", p.Folder("AppData"));
  w.Sz(kHkcu, volatileEnv, "LOGONSERVER", "\\\\" + p.computerName);
}

// Fills the classes, users and current-config roots in the native view with file associations and
// empty keys.
void WriteOtherRoots(Writer& w, const MachineProfile& p) {
  constexpr RootKey kHkcr = RootKey::kClassesRoot;
  w.Sz(kHkcr, ".exe", "", "exefile");
  w.Sz(kHkcr, "exefile\\shell\\open\\command", "", "\"%1\" %*");
  w.Sz(kHkcr, ".txt", "", "txtfile");
  w.Expand(kHkcr, "txtfile\\shell\\open\\command", "", "%SystemRoot%\\system32\\NOTEPAD.EXE %1");
  w.Sz(kHkcr, ".lnk", "", "lnkfile");
  for (const char* key : {"CLSID", "Interface", "TypeLib", "Installer\\Products"}) {
    w.Key(kHkcr, key);
  }
  for (const char* key : {".DEFAULT\\Software", "S-1-5-18", "S-1-5-19", "S-1-5-20"}) {
    w.Key(RootKey::kUsers, key);
  }
  w.Key(RootKey::kCurrentConfig, "System\\CurrentControlSet\\Control\\Print\\Printers");
  w.Dword(RootKey::kCurrentConfig, "Software\\Fonts", "LogPixels", static_cast<uint32_t>(p.dpi));
}

}  // namespace

// Collects the profile's folders plus the Windows subfolders listed below, then creates each one
// with its parents.
void CreateDefaultFolders(FileSystem& files, const MachineProfile& profile) {
  std::vector<std::string> folders;
  for (const auto& [name, path] : profile.folders) folders.push_back(path);
  // Folders of the Windows folder that every installation has and setups
  // use: the system's temporary folder, the installer cache, driver files.
  std::string windows = profile.Folder("Windows");
  for (const char* sub : {"Temp", "Installer", "inf", "System32\\drivers\\etc"}) {
    folders.push_back(windows + "\\" + sub);
  }
  if (profile.version.major >= 10) {
    folders.push_back(windows + "\\Microsoft.NET\\Framework\\v4.0.30319");
    if (profile.is64Bit) folders.push_back(windows + "\\Microsoft.NET\\Framework64\\v4.0.30319");
  }
  // SetRedirection returns the earlier setting, which is restored after the loop so that callers
  // keep their own mode.
  bool previous = files.SetRedirection(false);
  for (const auto& path : folders) {
    // Z: is the host itself; the machine creates nothing outside its folder.
    if (SameAscii(ParseRoot(path).drive, "Z:")) continue;
    ForceDirectories(files, path);
  }
  files.SetRedirection(previous);
}

// Writes the version-stamped system files, skipping any that already exist.
void CreateVersionedSystemFiles(FileSystem& files, const MachineProfile& profile) {
  const WindowsVersion& v = profile.version;
  // For 10.0 build 19045 this gives "10.0.19045.0".
  std::string windowsVersion = std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                               std::to_string(v.build) + ".0";
  // NT's resources are Unicode; the 9x family's carry the ANSI code page.
  uint32_t codePage = v.IsNT() ? 1200 : static_cast<uint32_t>(profile.ansiCodePage);
  // The code page goes in the high 16 bits and the locale in the low 16: NT with 1033 gives 1200
  // << 16 | 1033 = 0x04B00409.
  uint32_t translation = codePage << 16 | (static_cast<uint32_t>(profile.localeId) & 0xFFFF);
  std::vector<std::pair<std::string, std::string>> versioned = {
      {"winver.exe", MakeVersionedPe(VersionFromText(windowsVersion, translation), false)}};
  if (!profile.internetExplorer.empty()) {
    // From Vista on the browser's libraries carry the Windows version.
    const std::string& shellVersion =
        v.AtLeast(6, 0) && v.IsNT() ? windowsVersion : profile.internetExplorer;
    versioned.emplace_back("shdocvw.dll",
                           MakeVersionedPe(VersionFromText(shellVersion, translation), true));
  }
  std::vector<std::string> folders = {profile.Folder("System")};
  if (profile.is64Bit) folders.push_back(profile.Folder("SystemX86"));
  bool previous = files.SetRedirection(false);
  for (const std::string& folder : folders) {
    // A folder that the profile leaves empty or that does not exist is skipped, so this depends on
    // CreateDefaultFolders having run first.
    if (folder.empty() || !DirectoryExists(files, folder)) continue;
    for (const auto& [name, image] : versioned) {
      std::string path = JoinPath(folder, name);
      // A file that is already present is left alone, so a second call changes nothing.
      if (!files.GetAttributes(path)) WriteWholeFile(files, path, image);
    }
  }
  files.SetRedirection(previous);
}

// The native view always comes first. A 64-bit machine then gets its 32-bit view's version keys,
// and only NT machines get the SYSTEM keys.
void FillDefaultRegistry(Registry& registry, const MachineProfile& profile) {
  Writer native(registry, RegistryView::k64);
  WriteVersionKeys(native, profile, !profile.is64Bit);
  if (profile.is64Bit) {
    Writer wow(registry, RegistryView::k32);
    WriteVersionKeys(wow, profile, true);
  }
  if (profile.version.IsNT()) WriteSystemKeys(native, profile);
  WriteUserKeys(native, profile);
  WriteOtherRoots(native, profile);
}

}  // namespace qm::platform::sandbox
