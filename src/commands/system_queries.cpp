/*
 * Answers the machine queries behind the script commands declared in the header. Each command
 * reads its arguments from a ScriptLine, asks the engine's machine (system information, registry,
 * shell folders, file system, programs, Windows Installer) and stores one text answer in a result
 * variable. A setting query first builds an OsRecord. It then tries the threshold families, where
 * a setting's distance from its family's first number indexes a table, and otherwise falls back to
 * a switch over single settings. Folder queries search a table of shell-folder identifiers before
 * a switch over folders found in the registry or elsewhere.
 */
#include "commands/system_queries.h"

#include <array>
#include <optional>
#include <utility>

#include "script/engine.h"
#include "engines/installer_cache.h"
#include "script/bitness.h"
#include "script/conditions.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryView;
using platform::RootKey;

// The Windows version record the commands reason about, read once per
// command.
struct OsRecord {
  // True only for the NT platform id; both flags stay false for any other id, and OsNameWord then
  // answers "UNKNOWN".
  bool nt = false;
  bool windows9x = false;
  // Compared as a pair by AtLeast; ReadOsRecord may raise minor to 11 for Windows 98 Second
  // Edition.
  uint32_t major = 0;
  uint32_t minor = 0;
  // 0 when the service-pack text holds no number from 1 to 10.
  int servicePack = 0;
  // True for any product type other than workstation.
  bool server = false;

  // Major is compared first, then minor: 6.1 is at least 6.0, and 5.2 is not at least 6.0.
  bool AtLeast(uint32_t maj, uint32_t min) const {
    return major > maj || (major == maj && minor >= min);
  }
};

// The largest n from 10 down to 1 whose decimal text occurs anywhere in the
// description: "Service Pack 2, v.3264" counts as 6.
int ServicePackNumber(const std::string& description) {
  // Counting down lets "10" win over the "1" inside it; "Service Pack 1" matches nothing from 10
  // to 2 and answers 1.
  for (int n = 10; n >= 1; --n) {
    if (description.find(std::to_string(n)) != std::string::npos) return n;
  }
  // A text with no digit from 1 to 9 answers 0.
  return 0;
}

// Builds the record from the platform's version report, and sets the two family flags from the
// platform id.
OsRecord ReadOsRecord(Engine& engine) {
  platform::WindowsVersion v = engine.Machine().SystemInfo().Version();
  OsRecord os;
  os.nt = v.platformId == platform::kPlatformNT;
  os.windows9x = v.platformId == platform::kPlatformWindows9x;
  os.major = v.major;
  os.minor = v.minor;
  // Windows 98 Second Edition reports 4.10 with a build above 4.10.2221.
  constexpr uint32_t kLastFirstEditionBuild = 0x040A08AD;
  // Raising minor to 11 ranks Second Edition above 98 (4.10) and below ME (4.90), as both the
  // version table in ThresholdSetting and OsNameWord's "98SE" expect.
  if (os.windows9x && v.major == 4 && v.minor == 10 && v.build > kLastFirstEditionBuild) {
    os.minor = 11;
  }
  os.servicePack = ServicePackNumber(v.servicePackText);
  os.server = v.productType != platform::kWorkstation;
  return os;
}

// ---- Registry and file facts ------------------------------------------------

std::optional<platform::RegistryValue> ReadValue(Engine& engine, RootKey root,
                                                 const std::string& key, const std::string& name) {
  // Every registry read of these commands goes through the view that CommandRegistryView chooses
  // for the engine.
  return engine.Machine().Registry().GetValue(root, key, name, CommandRegistryView(engine));
}

std::string ReadText(Engine& engine, RootKey root, const std::string& key,
                     const std::string& name) {
  auto value = ReadValue(engine, root, key, name);
  // A missing value and a value of a non-string type both read as the empty text.
  return value && value->IsString() ? value->data : std::string();
}

// MajorVersion * 10 + MinorVersion of IIS; nothing when either is missing
// or not a number.
std::optional<uint64_t> IisVersion(Engine& engine) {
  const std::string key = "SOFTWARE\\Microsoft\\INetStp";
  auto major = ReadValue(engine, RootKey::kLocalMachine, key, "MajorVersion");
  auto minor = ReadValue(engine, RootKey::kLocalMachine, key, "MinorVersion");
  auto number = [](const std::optional<platform::RegistryValue>& v) -> std::optional<uint64_t> {
    // Only a 4-byte DWORD counts; a value of any other type or size makes the whole version
    // unknown.
    if (!v || v->type != platform::kRegDword || v->data.size() != 4) return std::nullopt;
    return static_cast<uint32_t>(v->Number());
  };
  auto a = number(major), b = number(minor);
  if (!a || !b) return std::nullopt;
  // Version 7.5 becomes 75, and 8.0 becomes 80.
  return *a * 10 + *b;
}

bool IisAtLeast(Engine& engine, uint64_t major, uint64_t minor) {
  auto version = IisVersion(engine);
  // IisAtLeast(7, 5) compares with 75, so IIS 8.0 (80) passes and 7.0 (70) fails; an unreadable
  // version answers false.
  return version && *version >= major * 10 + minor;
}

using FourParts = std::array<uint32_t, 4>;

FourParts Parts(const platform::FileVersionInfo& info) {
  // Splits the two 32-bit halves into major, minor, build and revision. std::array compares them
  // left to right, so 6.0.2900.5512 is at least 6.0.2800.1106, because 2900 beats 2800 before the
  // revisions are looked at.
  return {info.fileVersionMs >> 16, info.fileVersionMs & 0xFFFF, info.fileVersionLs >> 16,
          info.fileVersionLs & 0xFFFF};
}

std::string SystemFile(Engine& engine, const char* name) {
  return JoinPath(engine.Machine().ShellFolders().SystemFolder(), name);
}

// The version resource of a file of the system folder, seen as the file
// commands see files.
std::optional<platform::FileVersionInfo> SystemFileVersion(Engine& engine, const char* name) {
  FileRedirectionGuard guard(engine);
  // The guard lives until the return, so both the path and the read happen under the same
  // redirection.
  return engine.FileSystem().VersionInfo(SystemFile(engine, name));
}

bool ShellVersionAtLeast(Engine& engine, FourParts wanted) {
  auto info = SystemFileVersion(engine, "shdocvw.dll");
  // A missing file or a missing version resource answers false.
  return info && Parts(*info) >= wanted;
}

// Internet Explorer's registry version read as four numbers; a version that
// cannot be read is not at least anything.
bool BrowserVersionAtLeast(Engine& engine, FourParts wanted) {
  std::string text =
      ReadText(engine, RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version");
  auto parts = ParseVersion(text);
  // When ParseVersion gives nothing, the answer is false.
  if (!parts) return false;
  FourParts version;
  // Each part is narrowed to 32 bits to match the wanted array before the left-to-right
  // comparison.
  for (size_t i = 0; i < 4; ++i) version[i] = static_cast<uint32_t>((*parts)[i]);
  return version >= wanted;
}

uint32_t SystemLanguage(Engine& engine) {
  auto info = SystemFileVersion(engine, "winver.exe");
  // The low 16 bits of the first translation entry are taken as the language number; no file or no
  // translations gives 0.
  return info && !info->translations.empty() ? info->translations[0] & 0xFFFF : 0;
}

std::string CurrentVersionKey(const OsRecord& os) {
  // Settings 35 and 36 read the Windows key on 9x and the Windows NT key otherwise.
  return os.windows9x ? "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                      : "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
}

// ---- Settings -------------------------------------------------------------

bool IsAdministrator(Engine& engine, const OsRecord& os) {
  // On 9x the token is not asked, and the answer is always true.
  return os.windows9x || engine.Machine().SystemInfo().TokenHasGroup(platform::kAdministratorsGroup);
}

std::string UserLevel(Engine& engine, const OsRecord& os) {
  // The groups are tried from most to least privileged and the first one found wins, so a member
  // of both Users and Guests answers "USER"; "ERROR" means none of the four groups was in the
  // token.
  if (IsAdministrator(engine, os)) return "ADMIN";
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  if (system.TokenHasGroup(platform::kPowerUsersGroup)) return "POWER";
  if (system.TokenHasGroup(platform::kUsersGroup)) return "USER";
  if (system.TokenHasGroup(platform::kGuestsGroup)) return "GUEST";
  return "ERROR";
}

bool ScreenAtLeast(const platform::ScreenInfo& screen, int w, int h) {
  // A 600x800 portrait screen passes the 800x600 test through the second clause.
  return (screen.width >= w && screen.height >= h) || (screen.height >= w && screen.width >= h);
}

const char* ArchitectureWord(std::optional<uint16_t> architecture) {
  // When no architecture is reported, the machine is treated as x86.
  if (!architecture) return "X86";
  switch (*architecture) {
    case platform::kArchitectureX86:
      return "X86";
    case platform::kArchitectureIa64:
      return "IA64";
    case platform::kArchitectureAmd64:
      return "AMD64";
    default:
      return "UNKNOWN";
  }
}

// Any base board of Microsoft's counts, so Microsoft's own hardware is
// taken for one of its virtual machines too; Virtual PC shows the same
// board and has a setting of its own.
bool InMicrosoftVirtualMachine(Engine& engine) {
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  return FindText(system.BaseBoard(), "microsoft", engine.Codes()) != std::string::npos &&
         !system.InVirtualPc();
}

std::string Bool(bool value) { return BoolText(value); }

// Bytes in a megabyte, 2 to the 20th.
constexpr uint64_t kMegabyte = 1048576;
// The memory thresholds allow for what the system keeps back.
constexpr uint64_t kMemoryAllowanceMb = 2;
// A computer's network name is cut to the length that network names have.
constexpr size_t kComputerNameLength = 15;

// The place of a setting in the family from `first` to `last`, counted
// from 0; nothing for a setting outside it.
std::optional<int> PlaceIn(SystemSetting setting, SystemSetting first, SystemSetting last) {
  // Relies on each family's enum numbers being consecutive: kScreenAtLeast1024x768 (9) in the
  // screen family that starts at 8 gives place 1.
  if (setting < first || setting > last) return std::nullopt;
  return static_cast<int>(setting) - static_cast<int>(first);
}

// The families of thresholds: each setting of a family compares with its
// own entry of the family's table.
std::optional<std::string> ThresholdSetting(Engine& engine, const OsRecord& os,
                                            SystemSetting setting) {
  using S = SystemSetting;
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  // Places 0 to 6 shift 32 to the left. Place 4 gives 512 MB, tested as (512 - 2) * 1048576 =
  // 534773760 bytes.
  if (auto n = PlaceIn(setting, S::kMemoryAtLeast32Mb, S::kMemoryAtLeast2Gb)) {
    uint64_t megabytes = uint64_t{32} << *n;
    return Bool(system.PhysicalMemory32() >= (megabytes - kMemoryAllowanceMb) * kMegabyte);
  }
  if (auto n = PlaceIn(setting, S::kScreenAtLeast800x600, S::kScreenAtLeast1920x1440)) {
    static constexpr std::pair<int, int> kSizes[] = {
        {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}};
    // kSizes follows the enum order, so a new screen setting needs its entry at the matching
    // place.
    auto [w, h] = kSizes[*n];
    return Bool(ScreenAtLeast(system.Screen(), w, h));
  }
  if (auto n = PlaceIn(setting, S::kColorsAtLeast8Bits, S::kColorsAtLeast32Bits)) {
    // Places 0 to 3 require 8, 16, 24 and 32 bits per pixel.
    return Bool(system.Screen().bitsPerPixel >= 8 * (*n + 1));
  }
  if (auto n = PlaceIn(setting, S::kWindows95OrLater, S::kWindows2003OrLater)) {
    // Only version numbers are compared, so XP (5.1) passes the Windows ME test too; NT 4 and
    // Windows 95 share 4.0.
    static constexpr std::pair<uint32_t, uint32_t> kVersions[] = {{4, 0}, {4, 10}, {4, 11}, {4, 90},
                                                                  {4, 0}, {5, 0},  {5, 1},  {5, 2}};
    auto [major, minor] = kVersions[*n];
    return Bool(os.AtLeast(major, minor));
  }
  if (auto n = PlaceIn(setting, S::kServicePack1OrLater, S::kServicePack6OrLater)) {
    // Places 0 to 5 require service pack 1 to 6.
    return Bool(os.servicePack >= *n + 1);
  }
  if (auto n = PlaceIn(setting, S::kShellAtLeast6_0_2800_1106, S::kShellAtLeast4_70_1155_0)) {
    // The table runs from the newest version down, matching the enum order from 37 to 52.
    static constexpr FourParts kShellVersions[] = {
        {6, 0, 2800, 1106}, {6, 0, 2600, 0},     {5, 5, 4807, 2300}, {5, 5, 4522, 1800},
        {5, 5, 4134, 100},  {5, 0, 3502, 5400},  {5, 0, 3314, 2100}, {5, 0, 2919, 6307},
        {5, 0, 2014, 213},  {4, 72, 3612, 1707}, {4, 72, 3110, 3},   {4, 72, 2106, 7},
        {4, 71, 1712, 5},   {4, 70, 1300, 0},    {4, 70, 1215, 0},   {4, 70, 1155, 0}};
    return Bool(ShellVersionAtLeast(engine, kShellVersions[*n]));
  }
  if (auto n = PlaceIn(setting, S::kIisAtLeast6_0, S::kIisAtLeast2_0)) {
    // Places 0 to 5 name IIS 6.0 down to 2.0; the later IIS settings are answered in
    // SingleSetting.
    static constexpr std::pair<uint64_t, uint64_t> kIis[] = {{6, 0}, {5, 1}, {5, 0},
                                                             {4, 0}, {3, 0}, {2, 0}};
    auto [major, minor] = kIis[*n];
    return Bool(IisAtLeast(engine, major, minor));
  }
  // Nothing here tells QuerySystemSetting to try the single settings.
  return std::nullopt;
}

// The settings that are not thresholds of a family.
std::string SingleSetting(Engine& engine, const OsRecord& os, SystemSetting setting) {
  using S = SystemSetting;
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  switch (setting) {
    case S::kAdministrator:
      return Bool(IsAdministrator(engine, os));
    case S::kWindows9x:
      return Bool(os.windows9x);
    case S::kWindowsNt:
      return Bool(os.nt);
    case S::kSystemLanguageId:
      return std::to_string(SystemLanguage(engine));
    case S::kSystemLanguageName:
      return system.LanguageName(SystemLanguage(engine));
    case S::kRegisteredOwner:
      return ReadText(engine, RootKey::kLocalMachine, CurrentVersionKey(os), "RegisteredOwner");
    case S::kRegisteredOrganization:
      return ReadText(engine, RootKey::kLocalMachine, CurrentVersionKey(os),
                      "RegisteredOrganization");
    case S::kIisAnonymousUser:
      // The IIS administration objects are not reachable from this engine
      // yet: the lookup fails, which answers the empty text.
      return std::string();
    case S::kUserName:
      // On 9x this is the logon user name; elsewhere it is the account of the process token.
      return os.windows9x ? system.UserName() : system.TokenAccount().name;
    case S::kComputerName:
      // Longer names are cut to 15 characters; shorter ones pass unchanged.
      return system.ComputerName().substr(0, kComputerNameLength);
    case S::kUserDomain:
      return os.windows9x ? std::string() : system.TokenAccount().domain;
    case S::kUserLevel:
      return UserLevel(engine, os);
    case S::kScreenDpi:
      return std::to_string(system.Screen().dpi);
    case S::kWow64Process:
      // True only for a 32-bit process on 64-bit Windows.
      return Bool(system.Is64BitWindows() && !system.Is64BitProcess());
    case S::kTabletPc:
      return Bool(system.IsTabletPc());
    case S::kMediaCenter:
      return Bool(system.IsMediaCenter());
    case S::kServer:
      return Bool(os.server);
    case S::kWindowsVistaOrLater:
      return Bool(os.AtLeast(6, 0));
    case S::kInVmware:
      return Bool(system.InVmware());
    case S::kInVirtualPc:
      return Bool(system.InVirtualPc());
    case S::kBrowserAtLeast7_0_5730_11:
      return Bool(BrowserVersionAtLeast(engine, {7, 0, 5730, 11}));
    case S::kIisAtLeast7_0:
      return Bool(IisAtLeast(engine, 7, 0));
    case S::kPhysicalMachine:
      return Bool(!system.InVmware() && !system.InVirtualPc() &&
                  !InMicrosoftVirtualMachine(engine));
    case S::kProcessorArchitecture:
      return ArchitectureWord(system.NativeProcessorArchitecture());
    case S::kServer2008OrLater:
      // 6.0 with service pack 1 counts as Server 2008, 6.0 without it does not, and 6.1 or later
      // needs no service pack.
      return Bool(os.server && (os.AtLeast(6, 1) || (os.AtLeast(6, 0) && os.servicePack >= 1)));
    case S::kElevated:
      return Bool(system.IsElevated());
    case S::kBrowserAtLeast8_0_6001_18702:
      return Bool(BrowserVersionAtLeast(engine, {8, 0, 6001, 18702}));
    case S::kWindows7OrLater:
      return Bool(os.AtLeast(6, 1));
    case S::kIisAtLeast7_5:
      return Bool(IisAtLeast(engine, 7, 5));
    case S::kServer2008R2OrLater:
      return Bool(os.server && os.AtLeast(6, 1));
    case S::kScreenWidth:
      return std::to_string(system.Screen().width);
    case S::kScreenHeight:
      return std::to_string(system.Screen().height);
    case S::kMemoryMegabytes: {
      // The 64-bit memory status is used when present, otherwise the 32-bit one.
      uint64_t bytes = system.PhysicalMemory().value_or(system.PhysicalMemory32());
      // Halves round up: 3670016 bytes (3.5 MB) gives (3670016 + 524288) / 1048576 = 4.
      return std::to_string((bytes + kMegabyte / 2) / kMegabyte);
    }
    case S::kBrowserAtLeast9_0_8112_16421:
      return Bool(BrowserVersionAtLeast(engine, {9, 0, 8112, 16421}));
    case S::kBrowserAtLeast9_10_8102_0:
      return Bool(BrowserVersionAtLeast(engine, {9, 10, 8102, 0}));
    case S::kWindows8OrLater:
      return Bool(os.AtLeast(6, 2));
    case S::kServer8OrLater:
      return Bool(os.server && os.AtLeast(6, 2));
    case S::kIisAtLeast8_0:
      return Bool(IisAtLeast(engine, 8, 0));
    case S::kInMicrosoftVirtualMachine:
      return Bool(InMicrosoftVirtualMachine(engine));
    // Any number that names no setting answers the empty text.
    default:
      return std::string();
  }
}

// ---- Names and folders ----------------------------------------------------

std::string OsNameWord(const OsRecord& os) {
  if (os.nt) {
    if (os.major == 4 && os.minor == 0) return "NT4";
    if (os.major == 5 && os.minor == 0) return "2000";
    if (os.major == 5 && os.minor == 1) return "XP";
    if (os.major == 5 && os.minor == 2) return "2003";
    // A 6.0 server with service pack 1 is named "2008"; every other 6.0 is "VISTA".
    if (os.major == 6 && os.minor == 0) return os.server && os.servicePack >= 1 ? "2008" : "VISTA";
    if (os.major == 6 && os.minor == 1) return os.server ? "2008R2" : "SEVEN";
    if (os.major == 6 && os.minor == 2) return os.server ? "SERVER8" : "METRO";
  } else if (os.windows9x && os.major == 4) {
    if (os.minor == 0) return "95";
    if (os.minor == 10) return "98";
    if (os.minor == 11) return "98SE";
    if (os.minor == 90) return "ME";
  }
  // Reached by any NT version outside the list, any 9x minor outside the list, and any other
  // platform.
  return "UNKNOWN";
}

// Folder numbers answered by a shell folder: all users first, then the
// current user; one identifier serves both when they are the same.
struct ShellPair {
  WellKnownFolder folder;
  int allUsers;
  int currentUser;
};

// FolderLocation searches this table in order, and a folder missing from it falls through to that
// method's switch; a pair with equal entries answers the same folder whatever the all-users flag
// says.
constexpr ShellPair kShellFolders[] = {
    {WellKnownFolder::kInternetCache, platform::kCsidlInternetCache, platform::kCsidlInternetCache},
    {WellKnownFolder::kCookies, platform::kCsidlCookies, platform::kCsidlCookies},
    {WellKnownFolder::kDocuments, platform::kCsidlCommonDocuments, platform::kCsidlPersonal},
    {WellKnownFolder::kFavorites, platform::kCsidlCommonFavorites, platform::kCsidlFavorites},
    {WellKnownFolder::kMusic, platform::kCsidlCommonMusic, platform::kCsidlMyMusic},
    {WellKnownFolder::kPictures, platform::kCsidlCommonPictures, platform::kCsidlMyPictures},
    {WellKnownFolder::kVideos, platform::kCsidlCommonVideo, platform::kCsidlMyVideo},
    {WellKnownFolder::kNetworkShortcuts, platform::kCsidlNetHood, platform::kCsidlNetHood},
    {WellKnownFolder::kPrinterShortcuts, platform::kCsidlPrintHood, platform::kCsidlPrintHood},
    {WellKnownFolder::kAdministrativeTools, platform::kCsidlCommonAdminTools,
     platform::kCsidlAdminTools},
    {WellKnownFolder::kStartMenu, platform::kCsidlCommonStartMenu, platform::kCsidlStartMenu},
    {WellKnownFolder::kStartup, platform::kCsidlCommonStartup, platform::kCsidlStartup},
    {WellKnownFolder::kPrograms, platform::kCsidlCommonPrograms, platform::kCsidlPrograms},
    {WellKnownFolder::kApplicationData, platform::kCsidlCommonAppData, platform::kCsidlAppData},
    {WellKnownFolder::kCdBurningArea, platform::kCsidlCdBurnArea, platform::kCsidlCdBurnArea},
    {WellKnownFolder::kDesktop, platform::kCsidlCommonDesktopDirectory, platform::kCsidlDesktop},
    {WellKnownFolder::kFonts, platform::kCsidlFonts, platform::kCsidlFonts},
    {WellKnownFolder::kProfiles, platform::kCsidlProfiles, platform::kCsidlProfile},
    {WellKnownFolder::kRecentDocuments, platform::kCsidlRecent, platform::kCsidlRecent},
    {WellKnownFolder::kSendTo, platform::kCsidlSendTo, platform::kCsidlSendTo},
    {WellKnownFolder::kTemplates, platform::kCsidlTemplates, platform::kCsidlTemplates},
    {WellKnownFolder::kLocalApplicationData, platform::kCsidlLocalAppData,
     platform::kCsidlLocalAppData},
};

std::string FirstCdRomDrive(Engine& engine) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = std::string(1, letter) + ":\\";
    // Drives A to Z are probed in order, so the lowest-lettered CD-ROM wins; the root already ends
    // in a backslash.
    if (engine.FileSystem().DriveType(root) == platform::kDriveCdRom) return root;
  }
  // With no CD-ROM drive, the answer is the empty text.
  return std::string();
}

std::string SystemFolderOf(Engine& engine) {
  platform::ShellFolders& shell = engine.Machine().ShellFolders();
  platform::SystemInfo& system = engine.Machine().SystemInfo();
  // A 32-bit process on 64-bit Windows answers the WOW64 system folder unless 64-bit mode is
  // active for the script.
  if (system.Is64BitWindows() && !system.Is64BitProcess() && !SixtyFourBitModeActive(engine)) {
    std::string wow64 = shell.SystemWow64Folder();
    // An empty WOW64 folder falls back to the ordinary system folder.
    if (!wow64.empty()) return wow64;
  }
  return shell.SystemFolder();
}

std::string QuickLaunchFolder(Engine& engine) {
  std::string appData = ReadText(
      engine, RootKey::kCurrentUser,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", "AppData");
  // Without AppData there is no Quick Launch answer at all.
  if (appData.empty()) return appData;
  return IncludeTrailingBackslash(appData) + "Microsoft\\Internet Explorer\\Quick Launch\\";
}

std::string WebRootFolder(Engine& engine) {
  // The value is expanded for environment references before use.
  std::string root = engine.Machine().Environment().ExpandStrings(
      ReadText(engine, RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot"));
  // Without it, the W3SVC virtual root of "/" (or of "/,") is read and cut at its first comma, so
  // "C:\Inetpub\wwwroot,,201" gives "C:\Inetpub\wwwroot".
  if (root.empty()) {
    const std::string key =
        "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
    root = ReadText(engine, RootKey::kLocalMachine, key, "/");
    if (root.empty()) root = ReadText(engine, RootKey::kLocalMachine, key, "/,");
    root = root.substr(0, root.find(','));
  }
  return root;
}

std::string WithBackslash(const std::string& folder) {
  // Keeps an empty answer empty rather than adding a backslash to it.
  return folder.empty() ? folder : IncludeTrailingBackslash(folder);
}

const char* ServiceStateWord(std::optional<uint32_t> state) {
  static constexpr const char* kWords[] = {
      "STOPPED", "STARTING", "STOPPING", "RUNNING", "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
  // States 1 to 7 index the words from 0, so 4 gives "RUNNING"; no state, or any other number,
  // answers "NOTINSTALLED".
  if (!state || *state < 1 || *state > 7) return "NOTINSTALLED";
  return kWords[*state - 1];
}

}  // namespace

std::string QuerySystemSetting(Engine& engine, SystemSetting setting) {
  // The version record is read once and shared by both lookups.
  const OsRecord os = ReadOsRecord(engine);
  // The threshold families come first; only a setting outside all of them reaches the switch.
  if (auto answer = ThresholdSetting(engine, os, setting)) return *answer;
  return SingleSetting(engine, os, setting);
}

std::string FolderLocation(Engine& engine, WellKnownFolder folder, bool allUsers) {
  for (const ShellPair& pair : kShellFolders) {
    if (pair.folder == folder) {
      return WithBackslash(
          engine.Machine().ShellFolders().FolderPath(allUsers ? pair.allUsers : pair.currentUser));
    }
  }
  const std::string currentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  switch (folder) {
    case WellKnownFolder::kBootFolder:
      return WithBackslash(
          ReadText(engine, RootKey::kLocalMachine, currentVersion + "\\Setup", "BootDir"));
    case WellKnownFolder::kCdRomDrive:
      // Not passed through WithBackslash, because FirstCdRomDrive's root already ends with one.
      return FirstCdRomDrive(engine);
    case WellKnownFolder::kProgramFiles:
      return WithBackslash(ReadText(engine, RootKey::kLocalMachine, currentVersion,
                                    allUsers ? "CommonFilesDir" : "ProgramFilesDir"));
    case WellKnownFolder::kSystemFolder:
      return WithBackslash(SystemFolderOf(engine));
    case WellKnownFolder::kWindowsFolder:
      return WithBackslash(engine.Machine().ShellFolders().WindowsFolder());
    case WellKnownFolder::kQuickLaunch:
      // QuickLaunchFolder answers with its own trailing backslash, or empty.
      return QuickLaunchFolder(engine);
    case WellKnownFolder::kWebRoot:
      return WithBackslash(WebRootFolder(engine));
    default:
      return std::string();
  }
}

void GetSystemSettingsCommand(ScriptLine& line) {
  // Numbers outside the enum reach the default branches and answer the empty text.
  line.SetResult(1, QuerySystemSetting(line.engine, static_cast<SystemSetting>(line.Integer(2))));
}

void GetOsOrSpLevelCommand(ScriptLine& line) {
  const OsRecord os = ReadOsRecord(line.engine);
  // With the flag set the answer is the name word, such as "XP"; otherwise it is the service-pack
  // number as decimal text.
  line.SetResult(1, line.Flag(2) ? OsNameWord(os) : std::to_string(os.servicePack));
}

void GetFolderLocationCommand(ScriptLine& line) {
  line.SetResult(
      1, FolderLocation(line.engine, static_cast<WellKnownFolder>(line.Integer(2)), line.Flag(3)));
}

void GetEnvironmentCommand(ScriptLine& line) {
  platform::Environment& env = line.engine.Machine().Environment();
  const std::string name = line.Expanded(1);
  std::string value;
  if (!name.empty()) {
    // A named variable is looked up by expanding "%name%".
    value = env.ExpandStrings("%" + name + "%");
  } else {
    for (const std::string& entry : env.Block()) {
      // With no name, the whole block is joined with $NEWLINE$ markers between its entries, with
      // none before the first.
      if (!value.empty()) value += "$NEWLINE$";
      value += entry;
    }
  }
  line.SetResult(2, value);
}

void CheckProcessCommand(ScriptLine& line) {
  const std::string wanted = line.Expanded(1);
  bool running = false;
  for (const platform::RunningProcess& process : line.engine.Machine().Programs().Processes()) {
    // Only the file-name part of each executable is compared, through SameText under the engine's
    // codes; the loop runs on after a match, but the answer stays true.
    running = running || SameText(ExtractFileName(process.exeName), wanted, line.engine.Codes());
  }
  line.SetResult(2, BoolText(running));
}

void CheckServiceCommand(ScriptLine& line) {
  // The computer name (argument 2) is passed before the service name (argument 1).
  auto state = line.engine.Machine().Programs().ServiceStateOf(line.Expanded(2), line.Expanded(1));
  line.SetResult(3, ServiceStateWord(state));
}

void CheckDiskSpaceCommand(ScriptLine& line) {
  const std::string path = line.Path(2);
  const std::string root = ExtractRoot(path);
  // The drive root is asked when the path has one, otherwise the path itself.
  auto space = line.engine.FileSystem().SpaceOf(root.empty() ? path : root);
  // A failed query gives a value-initialized record, so both figures read as 0.
  platform::DiskSpace answer = space.value_or(platform::DiskSpace{});
  // Flag 3 picks the bytes free to the caller, otherwise the drive's total.
  line.SetResult(1, std::to_string(line.Flag(3) ? answer.freeToCaller : answer.total));
}

void GetTemporaryFileCommand(ScriptLine& line) {
  // The file is made in the startup temporary folder with the prefix "tul"; a failure answers the
  // empty text.
  auto path = line.engine.FileSystem().CreateTempFile(line.engine.startup.TempFolder, "tul");
  line.SetResult(1, path.value_or(std::string()));
}

void IsMsiSetupInstalledCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  // The engine's own installation of this very product needs no question
  // to Windows Installer.
  bool installed =
      InstalledByNativeEngine(engine) ||
      engine.Machine().WindowsInstaller().ProductState(line.Path(1)) == platform::kProductInstalled;
  line.SetResult(2, BoolText(installed), "MsiQueryProductState");
}

}  // namespace qm
