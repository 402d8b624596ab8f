/*
 * Builds a MachineProfile from a parsed INI file: the Windows release and version, user, locale,
 * hardware, disks, services, clock, shell folders, writable host folders and environment the
 * sandbox presents. LoadProfile() takes every default from the chosen release's row of kReleases
 * or from fixed values, and lets the file override them through ProfileReader. The reader records
 * each unreadable value in the profile's problems and keeps the default. Folder paths are checked
 * by FolderProblem(), so only paths on the machine's drives replace the layout from
 * DefaultFolders(). DefaultProfileText() writes a commented profile whose values mirror these same
 * defaults. Most texts are converted from UTF-8 to the profile's ANSI code page.
 */
#include "sandbox/machine_profile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/file_system.h"
#include "text/code_page.h"
#include "text/text.h"

namespace qm::platform::sandbox {

namespace {

// The three shapes DefaultFolders() builds: a Users and ProgramData tree, a Documents and Settings
// tree, or everything under the Windows folder.
enum class FolderLayout { kModern, kLegacyNT, kWindows9x };

// One release row. Its version, service pack, product type, suite, 64-bit and browser version
// fields become LoadProfile()'s defaults. windowsFolder and layout drive DefaultFolders().
struct Release {
  const char* name;
  const char* productName;
  uint32_t major, minor, build;
  uint32_t platformId;
  const char* servicePack;
  uint16_t spMajor;
  uint8_t productType;
  uint16_t suiteMask;
  bool is64Bit;
  const char* windowsFolder;
  FolderLayout layout;
  const char* internetExplorer;  // the registry's Version of the browser
};

// Releases as a fresh, fully updated installation of each reports itself.
constexpr Release kReleases[] = {
    {"Windows 95", "Microsoft Windows 95", 4, 0, 950, kPlatformWindows9x, "", 0, kWorkstation, 0,
     false, "C:\\WINDOWS", FolderLayout::kWindows9x, "4.70.1155.0"},
    {"Windows 98", "Microsoft Windows 98", 4, 10, 1998, kPlatformWindows9x, "", 0, kWorkstation, 0,
     false, "C:\\WINDOWS", FolderLayout::kWindows9x, "4.72.3110.8"},
    {"Windows 98 SE", "Microsoft Windows 98", 4, 10, 2222, kPlatformWindows9x, " A ", 0,
     kWorkstation, 0, false, "C:\\WINDOWS", FolderLayout::kWindows9x, "5.0.2614.3500"},
    {"Windows ME", "Microsoft Windows ME", 4, 90, 3000, kPlatformWindows9x, " ", 0, kWorkstation, 0,
     false, "C:\\WINDOWS", FolderLayout::kWindows9x, "5.50.4134.600"},
    {"Windows 2000", "Microsoft Windows 2000", 5, 0, 2195, kPlatformNT, "Service Pack 4", 4,
     kWorkstation, 0, false, "C:\\WINNT", FolderLayout::kLegacyNT, "5.0.3700.6668"},
    {"Windows XP", "Microsoft Windows XP", 5, 1, 2600, kPlatformNT, "Service Pack 3", 3,
     kWorkstation, 0x0100, false, "C:\\WINDOWS", FolderLayout::kLegacyNT, "6.0.2900.5512"},
    {"Windows Server 2003", "Microsoft Windows Server 2003", 5, 2, 3790, kPlatformNT,
     "Service Pack 2", 2, kServer, 0x0110, false, "C:\\WINDOWS", FolderLayout::kLegacyNT,
     "6.0.3790.3959"},
    {"Windows Vista", "Windows Vista (TM) Business", 6, 0, 6002, kPlatformNT, "Service Pack 2", 2,
     kWorkstation, 0x0100, true, "C:\\Windows", FolderLayout::kModern, "7.0.6002.18005"},
    {"Windows Server 2008", "Windows Server (R) 2008 Standard", 6, 0, 6002, kPlatformNT,
     "Service Pack 2", 2, kServer, 0x0110, true, "C:\\Windows", FolderLayout::kModern,
     "7.0.6002.18005"},
    {"Windows 7", "Windows 7 Professional", 6, 1, 7601, kPlatformNT, "Service Pack 1", 1,
     kWorkstation, 0x0100, true, "C:\\Windows", FolderLayout::kModern, "8.0.7601.17514"},
    {"Windows Server 2008 R2", "Windows Server 2008 R2 Standard", 6, 1, 7601, kPlatformNT,
     "Service Pack 1", 1, kServer, 0x0110, true, "C:\\Windows", FolderLayout::kModern,
     "8.0.7601.17514"},
    {"Windows 8", "Windows 8 Pro", 6, 2, 9200, kPlatformNT, "", 0, kWorkstation, 0x0100, true,
     "C:\\Windows", FolderLayout::kModern, "9.10.9200.16384"},
    {"Windows Server 2012", "Windows Server 2012 Standard", 6, 2, 9200, kPlatformNT, "", 0, kServer,
     0x0110, true, "C:\\Windows", FolderLayout::kModern, "9.10.9200.16384"},
    {"Windows 8.1", "Windows 8.1 Pro", 6, 3, 9600, kPlatformNT, "", 0, kWorkstation, 0x0100, true,
     "C:\\Windows", FolderLayout::kModern, "9.11.9600.16384"},
    {"Windows Server 2012 R2", "Windows Server 2012 R2 Standard", 6, 3, 9600, kPlatformNT, "", 0,
     kServer, 0x0110, true, "C:\\Windows", FolderLayout::kModern, "9.11.9600.16384"},
    {"Windows 10", "Windows 10 Pro", 10, 0, 19045, kPlatformNT, "", 0, kWorkstation, 0x0100, true,
     "C:\\Windows", FolderLayout::kModern, "9.11.19041.0"},
    {"Windows Server 2016", "Windows Server 2016 Standard", 10, 0, 14393, kPlatformNT, "", 0,
     kServer, 0x0110, true, "C:\\Windows", FolderLayout::kModern, "9.11.14393.0"},
    {"Windows Server 2019", "Windows Server 2019 Standard", 10, 0, 17763, kPlatformNT, "", 0,
     kServer, 0x0110, true, "C:\\Windows", FolderLayout::kModern, "9.11.17763.0"},
    {"Windows Server 2022", "Windows Server 2022 Standard", 10, 0, 20348, kPlatformNT, "", 0,
     kServer, 0x0110, true, "C:\\Windows", FolderLayout::kModern, "9.11.20348.0"},
    {"Windows 11", "Windows 10 Pro", 10, 0, 22631, kPlatformNT, "", 0, kWorkstation, 0x0100, true,
     "C:\\Windows", FolderLayout::kModern, "9.11.22621.0"},
};

// The default is found by name. If no row carries that name, the first row is used.
const Release& DefaultRelease() {
  for (const auto& r : kReleases) {
    if (std::string_view(r.name) == "Windows 10") return r;
  }
  return kReleases[0];
}

// Compares ignoring ASCII case. An unknown name gives the default release, and no problem is
// recorded for it.
const Release& FindRelease(const std::string& name) {
  for (const auto& r : kReleases) {
    if (SameAscii(r.name, name)) return r;
  }
  return DefaultRelease();
}

// Accepts yes, true or 1 and no, false or 0, the words ignoring case. Any other text yields
// nothing, so the caller can report it.
std::optional<bool> ParseBool(const std::string& text) {
  if (SameAscii(text, "yes") || SameAscii(text, "true") || text == "1") return true;
  if (SameAscii(text, "no") || SameAscii(text, "false") || text == "0") return false;
  return std::nullopt;
}

// Writes the names ParseProductType() reads back. Every other value is written as "Workstation".
const char* ProductTypeName(uint8_t type) {
  switch (type) {
    case kServer:
      return "Server";
    case kDomainController:
      return "DomainController";
    default:
      return "Workstation";
  }
}

// Besides the names, a bare number from 1 to 3 is taken as it stands. Any other text yields
// nothing.
std::optional<uint8_t> ParseProductType(const std::string& text) {
  if (SameAscii(text, "Workstation")) return kWorkstation;
  if (SameAscii(text, "Server")) return kServer;
  if (SameAscii(text, "DomainController") || SameAscii(text, "Domain Controller")) {
    return kDomainController;
  }
  auto n = ParseInteger(text);
  if (n && *n >= 1 && *n <= 3) return static_cast<uint8_t>(*n);
  return std::nullopt;
}

// "Administrators, Users" -> the groups; unknown names are skipped.
std::vector<BuiltinGroup> ParseGroups(const std::string& text) {
  // Each comma-separated item is trimmed and compared ignoring case. Groups come out in text
  // order, and a name given twice is added twice.
  static constexpr std::pair<const char*, BuiltinGroup> kNames[] = {
      {"Administrators", kAdministratorsGroup},
      {"Users", kUsersGroup},
      {"Guests", kGuestsGroup},
      {"Power Users", kPowerUsersGroup},
  };
  std::vector<BuiltinGroup> groups;
  for (const std::string& item : Split(text, ",")) {
    for (const auto& [name, group] : kNames) {
      if (SameAscii(Trim(item), name)) groups.push_back(group);
    }
  }
  return groups;
}

// Known names, or any number from 0 to 0xFFFF taken as it stands. Any other text yields nothing,
// and the caller then uses the native architecture.
std::optional<uint16_t> ParseArchitecture(const std::string& text) {
  if (SameAscii(text, "X86")) return kArchitectureX86;
  if (SameAscii(text, "AMD64") || SameAscii(text, "x64")) return kArchitectureAmd64;
  if (SameAscii(text, "IA64")) return kArchitectureIa64;
  if (SameAscii(text, "ARM64")) return kArchitectureArm64;
  auto n = ParseInteger(text);
  if (n && *n >= 0 && *n <= 0xFFFF) return static_cast<uint16_t>(*n);
  return std::nullopt;
}

// The base board a virtual machine of that make shows its guests.
std::string DefaultBaseBoard(const std::string& virtualMachine) {
  // Compares ignoring case. An empty or unrecognised make gives the generic board.
  if (SameAscii(virtualMachine, "VMware"))
    return "Intel Corporation 440BX Desktop Reference Platform";
  if (SameAscii(virtualMachine, "VirtualBox")) return "Oracle Corporation VirtualBox";
  if (SameAscii(virtualMachine, "Hyper-V") || SameAscii(virtualMachine, "VirtualPC")) {
    return "Microsoft Corporation Virtual Machine";
  }
  if (SameAscii(virtualMachine, "QEMU")) return "QEMU Standard PC";
  return "Sandbox Mainboard";
}

// The fields of a "a; b; c" value, trimmed; missing ones are empty.
std::vector<std::string> Fields(const std::string& value, size_t count) {
  // resize() only grows the list, so extra fields stay and missing ones become empty. Example:
  // "Spooler; running" with count 3 gives {"Spooler","running",""}.
  std::vector<std::string> fields = Split(value, ";");
  for (auto& f : fields) f = Trim(f);
  fields.resize(std::max(fields.size(), count));
  return fields;
}

// Without a [Disks] section, a fixed C: and a CD drive D: stand, with the same sizes
// DefaultProfileText() writes. With a section, only single-letter keys count, so a section without
// such keys gives no disks. A letter given twice yields two disks.
std::vector<DiskProfile> ParseDisks(const IniSection* section) {
  std::vector<DiskProfile> disks;
  if (!section) {
    disks.push_back({'C', kDriveFixed, 274877906944ULL, 137438953472ULL});
    disks.push_back({'D', kDriveCdRom, 0, 0});
    return disks;
  }
  for (const auto& e : section->entries) {
    // Lower-case letters are accepted and upper-cased below.
    if (e.key.size() != 1 || !std::isalpha(static_cast<unsigned char>(e.key[0]))) continue;
    std::vector<std::string> f = Split(e.value, ",");
    for (auto& part : f) part = Trim(part);
    // Padding to three fields lets missing fields read as empty, which gives a fixed drive of size
    // 0.
    f.resize(std::max<size_t>(f.size(), 3));
    DiskProfile d;
    d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(e.key[0])));
    // An unrecognised type, including an empty one, means a fixed drive.
    d.kind = SameAscii(f[0], "removable") ? kDriveRemovable
             : SameAscii(f[0], "cdrom")   ? kDriveCdRom
             : SameAscii(f[0], "network") ? kDriveRemote
             : SameAscii(f[0], "ramdisk") ? kDriveRamDisk
                                          : kDriveFixed;
    // A negative or unreadable size becomes 0. Free space is capped at the total, so "E=removable,
    // 1000, 5000" gives total 1000 and free 1000.
    d.total = static_cast<uint64_t>(std::max<int64_t>(ParseInteger(f[1]).value_or(0), 0));
    d.free = std::min(d.total,
                      static_cast<uint64_t>(std::max<int64_t>(ParseInteger(f[2]).value_or(0), 0)));
    disks.push_back(d);
  }
  return disks;
}

// Names compared ignoring case; several spellings share one number. Anything unrecognised,
// including empty text, gives 1, the same as "stopped".
uint32_t ParseServiceState(const std::string& text) {
  static constexpr std::pair<const char*, uint32_t> kStates[] = {
      {"stopped", 1},          {"starting", 2},      {"start_pending", 2},
      {"stopping", 3},         {"stop_pending", 3},  {"running", 4},
      {"continue_pending", 5}, {"pause_pending", 6}, {"paused", 7},
  };
  for (const auto& [name, state] : kStates) {
    if (SameAscii(text, name)) return state;
  }
  return 1;
}

// Anything unrecognised, including "manual" and empty text, gives 3.
uint32_t ParseStartType(const std::string& text) {
  if (SameAscii(text, "boot")) return 0;
  if (SameAscii(text, "system")) return 1;
  if (SameAscii(text, "auto")) return 2;
  if (SameAscii(text, "disabled")) return 4;
  return 3;
}

// Tries a date with a time first, then a date alone, which gets a time of midnight. Text after the
// parsed fields is ignored. The day is checked only against 31, whatever the month, and a second
// of 60 passes.
std::optional<LocalTime> ParseDateTime(const std::string& text) {
  LocalTime t;
  int n = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &n) < 6) {
    // The failed first scan may have filled some fields, so the time is reset before the date-only
    // scan.
    n = 0;
    t.hour = t.minute = t.second = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%n", &t.year, &t.month, &t.day, &n) < 3) {
      return std::nullopt;
    }
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 60 || t.year < 1601 || t.year > 30827) {
    return std::nullopt;
  }
  return t;
}

// The shell folders of a release's standard installation.
FolderList DefaultFolders(const Release& r, const std::string& user, bool is64) {
  std::string win = r.windowsFolder;
  FolderList f;
  // Entries are appended in order. That is the order DefaultProfileText() lists them in, and the
  // order Folder() searches.
  auto add = [&f](const char* name, std::string path) { f.emplace_back(name, std::move(path)); };
  add("Windows", win);
  // A 9x release has one system folder, so System and SystemX86 both name it.
  if (r.layout == FolderLayout::kWindows9x) {
    add("System", win + "\\SYSTEM");
    add("SystemX86", win + "\\SYSTEM");
  } else {
    add("System", win + "\\System32");
    // On a 64-bit release the x86 system and program folders are the separate ones the 32-bit
    // engine sees.
    add("SystemX86", win + (is64 ? "\\SysWOW64" : "\\System32"));
  }
  add("Fonts", win + "\\Fonts");
  add("Resources", win + "\\Resources");
  add("ProgramFiles", "C:\\Program Files");
  add("ProgramFilesX86", is64 ? "C:\\Program Files (x86)" : "C:\\Program Files");
  add("ProgramFilesCommon", "C:\\Program Files\\Common Files");
  add("ProgramFilesCommonX86",
      is64 ? "C:\\Program Files (x86)\\Common Files" : "C:\\Program Files\\Common Files");

  std::string profiles, profile, all, appData, localAppData;
  switch (r.layout) {
    case FolderLayout::kModern: {
      profiles = "C:\\Users";
      profile = profiles + "\\" + user;
      appData = profile + "\\AppData\\Roaming";
      localAppData = profile + "\\AppData\\Local";
      std::string data = "C:\\ProgramData";
      std::string menu = data + "\\Microsoft\\Windows\\Start Menu";
      std::string pub = profiles + "\\Public";
      add("Profiles", profiles);
      add("Profile", profile);
      add("Desktop", profile + "\\Desktop");
      add("Personal", profile + "\\Documents");
      add("MyMusic", profile + "\\Music");
      add("MyPictures", profile + "\\Pictures");
      add("MyVideo", profile + "\\Videos");
      add("Favorites", profile + "\\Favorites");
      add("AppData", appData);
      add("LocalAppData", localAppData);
      add("Temp", localAppData + "\\Temp");
      std::string win_user = appData + "\\Microsoft\\Windows";
      add("StartMenu", win_user + "\\Start Menu");
      add("Programs", win_user + "\\Start Menu\\Programs");
      add("Startup", win_user + "\\Start Menu\\Programs\\Startup");
      add("AdminTools", win_user + "\\Start Menu\\Programs\\Administrative Tools");
      add("Recent", win_user + "\\Recent");
      add("SendTo", win_user + "\\SendTo");
      add("NetHood", win_user + "\\Network Shortcuts");
      add("PrintHood", win_user + "\\Printer Shortcuts");
      add("Templates", win_user + "\\Templates");
      add("Cookies", localAppData + "\\Microsoft\\Windows\\INetCookies");
      add("InternetCache", localAppData + "\\Microsoft\\Windows\\INetCache");
      add("History", localAppData + "\\Microsoft\\Windows\\History");
      add("CDBurnArea", localAppData + "\\Microsoft\\Windows\\Burn\\Burn");
      add("CommonAppData", data);
      add("CommonStartMenu", menu);
      add("CommonPrograms", menu + "\\Programs");
      add("CommonStartup", menu + "\\Programs\\Startup");
      add("CommonAdminTools", menu + "\\Programs\\Administrative Tools");
      add("CommonTemplates", data + "\\Microsoft\\Windows\\Templates");
      add("Public", pub);
      add("CommonDesktop", pub + "\\Desktop");
      add("CommonDocuments", pub + "\\Documents");
      add("CommonMusic", pub + "\\Music");
      add("CommonPictures", pub + "\\Pictures");
      add("CommonVideo", pub + "\\Videos");
      add("CommonFavorites", profile + "\\Favorites");
      break;
    }
    case FolderLayout::kLegacyNT: {
      profiles = "C:\\Documents and Settings";
      profile = profiles + "\\" + user;
      all = profiles + "\\All Users";
      appData = profile + "\\Application Data";
      localAppData = profile + "\\Local Settings\\Application Data";
      add("Profiles", profiles);
      add("Profile", profile);
      add("Desktop", profile + "\\Desktop");
      add("Personal", profile + "\\My Documents");
      add("MyMusic", profile + "\\My Documents\\My Music");
      add("MyPictures", profile + "\\My Documents\\My Pictures");
      add("MyVideo", profile + "\\My Documents\\My Videos");
      add("Favorites", profile + "\\Favorites");
      add("AppData", appData);
      add("LocalAppData", localAppData);
      add("Temp", profile + "\\Local Settings\\Temp");
      add("StartMenu", profile + "\\Start Menu");
      add("Programs", profile + "\\Start Menu\\Programs");
      add("Startup", profile + "\\Start Menu\\Programs\\Startup");
      add("AdminTools", profile + "\\Start Menu\\Programs\\Administrative Tools");
      add("Recent", profile + "\\Recent");
      add("SendTo", profile + "\\SendTo");
      add("NetHood", profile + "\\NetHood");
      add("PrintHood", profile + "\\PrintHood");
      add("Templates", profile + "\\Templates");
      add("Cookies", profile + "\\Cookies");
      add("InternetCache", profile + "\\Local Settings\\Temporary Internet Files");
      add("History", profile + "\\Local Settings\\History");
      add("CDBurnArea", localAppData + "\\Microsoft\\CD Burning");
      add("CommonAppData", all + "\\Application Data");
      add("CommonStartMenu", all + "\\Start Menu");
      add("CommonPrograms", all + "\\Start Menu\\Programs");
      add("CommonStartup", all + "\\Start Menu\\Programs\\Startup");
      add("CommonAdminTools", all + "\\Start Menu\\Programs\\Administrative Tools");
      add("CommonTemplates", all + "\\Templates");
      add("Public", all);
      add("CommonDesktop", all + "\\Desktop");
      add("CommonDocuments", all + "\\Documents");
      add("CommonMusic", all + "\\Documents\\My Music");
      add("CommonPictures", all + "\\Documents\\My Pictures");
      add("CommonVideo", all + "\\Documents\\My Videos");
      add("CommonFavorites", all + "\\Favorites");
      break;
    }
    case FolderLayout::kWindows9x: {
      // One user, no profiles: everything lives in the Windows folder.
      add("Profiles", win + "\\Profiles");
      add("Profile", win);
      add("Desktop", win + "\\Desktop");
      add("Personal", "C:\\My Documents");
      add("MyMusic", "C:\\My Documents\\My Music");
      add("MyPictures", "C:\\My Documents\\My Pictures");
      add("MyVideo", "C:\\My Documents\\My Videos");
      add("Favorites", win + "\\Favorites");
      add("AppData", win + "\\Application Data");
      add("LocalAppData", win + "\\Local Settings\\Application Data");
      add("Temp", win + "\\TEMP");
      add("StartMenu", win + "\\Start Menu");
      add("Programs", win + "\\Start Menu\\Programs");
      add("Startup", win + "\\Start Menu\\Programs\\StartUp");
      add("AdminTools", win + "\\Start Menu\\Programs\\Administrative Tools");
      add("Recent", win + "\\Recent");
      add("SendTo", win + "\\SendTo");
      add("NetHood", win + "\\NetHood");
      add("PrintHood", win + "\\PrintHood");
      add("Templates", win + "\\ShellNew");
      add("Cookies", win + "\\Cookies");
      add("InternetCache", win + "\\Temporary Internet Files");
      add("History", win + "\\History");
      add("CommonAppData", win + "\\All Users\\Application Data");
      add("CommonStartMenu", win + "\\All Users\\Start Menu");
      add("CommonPrograms", win + "\\All Users\\Start Menu\\Programs");
      add("CommonStartup", win + "\\All Users\\Start Menu\\Programs\\StartUp");
      add("CommonAdminTools", win + "\\All Users\\Start Menu\\Programs\\Administrative Tools");
      add("CommonTemplates", win + "\\ShellNew");
      add("Public", win + "\\All Users");
      add("CommonDesktop", win + "\\All Users\\Desktop");
      add("CommonDocuments", "C:\\My Documents");
      add("CommonMusic", "C:\\My Documents\\My Music");
      add("CommonPictures", "C:\\My Documents\\My Pictures");
      add("CommonVideo", "C:\\My Documents\\My Videos");
      add("CommonFavorites", win + "\\Favorites");
      break;
    }
  }
  return f;
}

// Reads typed keys with a fallback, so a profile states only what differs.
class ProfileReader {
 public:
  // Values that cannot be read go to `problems`, with the default taken.
  ProfileReader(const IniFile& ini, std::vector<ProfileProblem>& problems)
      : ini_(ini), problems_(problems) {}

  // A key that is present is used as it stands, even when its value is empty.
  std::string Text(const char* section, const char* key, const std::string& fallback) const {
    auto v = ini_.Get(section, key);
    return v ? *v : fallback;
  }
  // A key that is present but not a number is reported together with the default that replaces it.
  int64_t Number(const char* section, const char* key, int64_t fallback) const {
    auto v = ini_.Get(section, key);
    if (!v) return fallback;
    auto n = ParseInteger(*v);
    if (!n) problems_.push_back({section, key, *v, "not a number", std::to_string(fallback)});
    return n ? *n : fallback;
  }
  // Same pattern as Number(): a present but unreadable flag is reported with "yes" or "no" as the
  // default taken.
  bool Flag(const char* section, const char* key, bool fallback) const {
    auto v = ini_.Get(section, key);
    if (!v) return fallback;
    auto b = ParseBool(*v);
    if (!b) problems_.push_back({section, key, *v, "not yes or no", fallback ? "yes" : "no"});
    return b ? *b : fallback;
  }

 private:
  // Both references are held, not copied, so the reader must not outlive the INI file or the
  // problem list it writes to.
  const IniFile& ini_;
  std::vector<ProfileProblem>& problems_;
};

// At least four upper-case hexadecimal digits. Example: 256 gives "0x0100".
std::string Hex4(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

// Why a [Folders] path is no folder of the machine's drives, or nothing: it
// must be absolute ("C:\\..." on a drive C to Y, or "\\\\server\\share\\...").
std::optional<std::string> FolderProblem(const std::string& path) {
  // Text that is empty after trimming is reported as "empty".
  if (Trim(path).empty()) return "empty";
  // A drive path needs a separator right after the colon, so "C:foo" counts as relative.
  const bool separator1 = path.size() > 2 && (path[2] == '\\' || path[2] == '/');
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter < 'A' || letter > 'Z' || !separator1) return "relative";
    // Z: is the host's own root in MachinePaths, so a folder there is refused.
    if (letter == 'Z') return "outside the machine's drives";
    return std::nullopt;
  }
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() > 2 && separator(path[0]) && separator(path[1])) {
    // A share needs its server and its name; the prefixes of the device
    // and long-path namespaces name no share.
    std::string rest = path.substr(2);
    for (char& c : rest) c = c == '/' ? '\\' : c;
    const size_t server = rest.find('\\');
    // Example: "\\srv" and "\\srv\" are refused, "\\srv\pub" passes, and "\\?\C:\x" or "\\.\x" are
    // refused.
    if (server == std::string::npos || server == 0 || rest.size() == server + 1 ||
        rest.rfind("?\\", 0) == 0 || rest.rfind(".\\", 0) == 0) {
      return "outside the machine's drives";
    }
    return std::nullopt;
  }
  // Anything else, such as "\x" or "x", has no drive or share.
  return "relative";
}

}  // namespace

// Names in table order, which DefaultProfileText() lists in the same order.
std::vector<std::string> KnownReleases() {
  std::vector<std::string> names;
  for (const auto& r : kReleases) names.emplace_back(r.name);
  return names;
}

bool MachineProfile::HasGroup(BuiltinGroup group) const {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Compares names ignoring ASCII case. An unknown name gives an empty string.
std::string MachineProfile::Folder(const std::string& name) const {
  for (const auto& [key, path] : folders) {
    if (SameAscii(key, name)) return path;
  }
  return "";
}

MachineProfile LoadProfile(const IniFile& ini) {
  MachineProfile p;
  // The reader writes into p.problems, so problems from every section collect in the returned
  // profile.
  ProfileReader in(ini, p.problems);
  p.ini = ini;

  // The release is read first because every [Windows] default comes from its row. p.release keeps
  // the table's spelling, not the file's text.
  const Release& r = FindRelease(in.Text("Windows", "Release", DefaultRelease().name));
  p.release = r.name;
  p.productName = in.Text("Windows", "ProductName", r.productName);
  WindowsVersion& v = p.version;
  v.major = static_cast<uint32_t>(in.Number("Windows", "Major", r.major));
  v.minor = static_cast<uint32_t>(in.Number("Windows", "Minor", r.minor));
  v.build = static_cast<uint32_t>(in.Number("Windows", "Build", r.build));
  // Any value other than "9x" (ignoring case) means NT.
  std::string platform = in.Text("Windows", "Platform", r.platformId == kPlatformNT ? "NT" : "9x");
  v.platformId = SameAscii(platform, "9x") ? kPlatformWindows9x : kPlatformNT;
  v.servicePackText = in.Text("Windows", "ServicePack", r.servicePack);
  v.servicePackMajor = static_cast<uint16_t>(in.Number("Windows", "ServicePackMajor", r.spMajor));
  v.servicePackMinor = static_cast<uint16_t>(in.Number("Windows", "ServicePackMinor", 0));
  v.suiteMask = static_cast<uint16_t>(in.Number("Windows", "SuiteMask", r.suiteMask));
  // An unreadable product type falls back to the release's type without recording a problem.
  auto type = ParseProductType(in.Text("Windows", "ProductType", ""));
  v.productType = type ? *type : r.productType;
  p.is64Bit = in.Flag("Windows", "64Bit", r.is64Bit);

  // The number is reported as given; texts use the nearest table the text
  // layer has (Windows-1252 for pages it lacks).
  p.ansiCodePage = static_cast<int>(in.Number("Locale", "AnsiCodePage", 1252));
  // The table chosen here converts every later text from UTF-8.
  const CodePage& cp = CodePage::ForNumber(p.ansiCodePage);
  p.oemCodePage = static_cast<int>(in.Number("Locale", "OemCodePage", 437));
  p.localeId = static_cast<int>(in.Number("Locale", "LocaleId", 1033));
  p.languageName = cp.FromUtf8(in.Text("Locale", "Language", "English (United States)"));

  p.userName = cp.FromUtf8(in.Text("User", "Name", "User"));
  p.organization = cp.FromUtf8(in.Text("User", "Organization", ""));
  p.computerName = cp.FromUtf8(in.Text("User", "Computer", "SANDBOX"));
  // The domain defaults to the computer name after its conversion.
  p.domain = cp.FromUtf8(in.Text("User", "Domain", p.computerName));
  p.administrator = in.Flag("User", "Administrator", true);
  p.elevated = in.Flag("User", "Elevated", true);
  // A Groups key that is present, even if empty, replaces the default list. Unknown names are
  // dropped without a problem being recorded.
  if (auto groups = ini.Get("User", "Groups")) {
    p.groups = ParseGroups(*groups);
  } else {
    if (p.administrator) p.groups.push_back(kAdministratorsGroup);
    p.groups.push_back(kUsersGroup);
  }

  p.processors = static_cast<int>(in.Number("Hardware", "Processors", 2));
  p.memoryBytes = static_cast<uint64_t>(in.Number("Hardware", "MemoryBytes", 8589934592LL));
  p.screenWidth = static_cast<int>(in.Number("Hardware", "ScreenWidth", 1920));
  p.screenHeight = static_cast<int>(in.Number("Hardware", "ScreenHeight", 1080));
  p.colorDepth = static_cast<int>(in.Number("Hardware", "ColorDepth", 32));
  p.dpi = static_cast<int>(in.Number("Hardware", "Dpi", 96));
  // These defaults use the version just read, so overriding Major or Minor changes them too.
  p.visualStyles = in.Flag("Hardware", "VisualStyles", p.version.AtLeast(5, 1));
  p.composition = in.Flag("Hardware", "DesktopComposition", p.version.AtLeast(6, 0));
  p.tabletPc = in.Flag("Hardware", "TabletPC", false);
  p.mediaCenter = in.Flag("Hardware", "MediaCenter", false);
  p.virtualMachine = in.Text("Hardware", "VirtualMachine", "");
  p.baseBoard = cp.FromUtf8(in.Text("Hardware", "BaseBoard", DefaultBaseBoard(p.virtualMachine)));
  auto architecture = ParseArchitecture(in.Text("Hardware", "ProcessorArchitecture", ""));
  uint16_t nativeArchitecture = p.is64Bit ? kArchitectureAmd64 : kArchitectureX86;
  // An unreadable architecture falls back to the native one without recording a problem.
  p.processorArchitecture = architecture.value_or(nativeArchitecture);
  p.internetExplorer = in.Text("Windows", "InternetExplorer", r.internetExplorer);

  p.disks = ParseDisks(ini.Section("Disks"));
  const IniSection* services = ini.Section("Services");
  // The built-in list, the same as DefaultProfileText()'s [Services] lines, is used only when the
  // file has no [Services] section. `defaults` lives to the end of the function because `services`
  // may point into it.
  IniFile defaults = IniFile::Parse(
      "[Services]\nMSIServer=Windows Installer; stopped; manual\n"
      "Spooler=Print Spooler; running; auto\nEventLog=Windows Event Log; running; auto\n"
      "wuauserv=Windows Update; stopped; manual\n");
  if (!services) services = defaults.Section("Services");
  for (const auto& e : services->entries) {
    // The value is converted before it is split. A missing state or start type reads as empty,
    // which gives stopped and manual.
    auto f = Fields(cp.FromUtf8(e.value), 3);
    p.services.push_back({cp.FromUtf8(e.key), f[0], ParseServiceState(f[1]), ParseStartType(f[2])});
  }

  // An empty Start means the host's local time. A Start that cannot be parsed also leaves
  // clockStart empty, and no problem is recorded.
  if (auto start = ini.Get("Clock", "Start"); start && !start->empty()) {
    p.clockStart = ParseDateTime(*start);
  }

  // The layout uses the converted user name and the final 64-bit flag, so overriding 64Bit also
  // changes the folders.
  p.folders = DefaultFolders(r, p.userName, p.is64Bit);
  if (const IniSection* s = ini.Section("Folders")) {
    for (const auto& e : s->entries) {
      std::string path = cp.FromUtf8(e.value);
      // Names are matched ignoring ASCII case. A known folder keeps the layout's spelling of its
      // name.
      auto known = std::find_if(p.folders.begin(), p.folders.end(),
                                [&e](const auto& folder) { return SameAscii(folder.first, e.key); });
      if (auto problem = FolderProblem(path)) {
        // A folder off the machine's drives would make the engine write on
        // the host: the release's default stands (a further folder goes).
        p.problems.push_back({"Folders", e.key, e.value, *problem,
                              known == p.folders.end() ? "" : cp.ToUtf8(known->second)});
        continue;
      }
      // A known folder is replaced in place, keeping the layout's order. A new name is appended
      // after it.
      if (known != p.folders.end()) {
        known->second = path;
      } else {
        p.folders.emplace_back(e.key, path);
      }
    }
  }
  // Only Writable keys are read, and each must be an absolute host path starting with '/'. The
  // values are kept unconverted because they are host paths.
  if (const IniSection* s = ini.Section("Host")) {
    for (const auto& e : s->entries) {
      if (!SameAscii(e.key, "Writable")) continue;
      if (e.value.empty() || e.value[0] != '/') {
        p.problems.push_back({"Host", e.key, e.value, e.value.empty() ? "empty" : "relative", ""});
        continue;
      }
      p.writableHostFolders.push_back(e.value);
    }
  }
  if (const IniSection* s = ini.Section("Environment")) {
    for (const auto& e : s->entries) {
      // Pairs are kept in file order, duplicates included.
      p.environment.emplace_back(cp.FromUtf8(e.key), cp.FromUtf8(e.value));
    }
  }
  return p;
}

// Only Release is active in [Windows]; the other keys are written commented out with the release's
// values, so the defaults show without being fixed. The values written elsewhere match
// LoadProfile()'s fallbacks.
std::string DefaultProfileText() {
  const Release& r = DefaultRelease();
  std::string t;
  auto line = [&t](const std::string& s) { t += s + "\n"; };
  line("; The profile of a sandbox machine: what Windows this folder pretends to be.");
  line("; Every key is described in docs/sandbox.md. A key that is missing or commented");
  line("; out takes its default; the keys commented out below show those defaults.");
  line("");
  line("[Windows]");
  line("; A known release sets every key of this section and the [Folders] layout:");
  // Wraps the release names into comment lines that break before any item that would push a line
  // past 80 characters. Items are separated by commas, and the last ends with a period.
  std::string names = ";";
  std::vector<std::string> releases = KnownReleases();
  for (size_t i = 0; i < releases.size(); ++i) {
    std::string item = " " + releases[i] + (i + 1 < releases.size() ? "," : ".");
    if (names.size() + item.size() > 80) {
      line(names);
      names = ";";
    }
    names += item;
  }
  line(names);
  line(std::string("Release=") + r.name);
  line(std::string(";ProductName=") + r.productName);
  line(";Major=" + std::to_string(r.major));
  line(";Minor=" + std::to_string(r.minor));
  line(";Build=" + std::to_string(r.build));
  line("; NT or 9x");
  line(";Platform=NT");
  line("; Service pack text (\"Service Pack 3\") and numbers");
  line(std::string(";ServicePack=") + r.servicePack);
  line(";ServicePackMajor=" + std::to_string(r.spMajor));
  line(";ServicePackMinor=0");
  line("; Suite bits as Windows reports them (0x0100 single user, 0x0010 terminal server)");
  line(";SuiteMask=" + Hex4(r.suiteMask));
  line("; Workstation, Server or DomainController");
  line(std::string(";ProductType=") + ProductTypeName(r.productType));
  line("; yes: a 64-bit Windows, on which the engine runs as a 32-bit program");
  line(std::string(";64Bit=") + (r.is64Bit ? "yes" : "no"));
  line("; Internet Explorer's version (its registry Version); empty for none");
  line(std::string(";InternetExplorer=") + r.internetExplorer);
  line("");
  line("[User]");
  line("Name=User");
  line("Organization=");
  line("Computer=SANDBOX");
  line("; The account's domain (a local account's is the computer name)");
  line(";Domain=SANDBOX");
  line("; Member of the Administrators group; Elevated: running elevated (Vista and later)");
  line("Administrator=yes");
  line("Elevated=yes");
  line("; The token's groups: Administrators, Power Users, Users, Guests.");
  line("; Default: Administrators (when Administrator=yes) and Users");
  line(";Groups=Administrators, Users");
  line("");
  line("[Locale]");
  line("LocaleId=1033");
  line("Language=English (United States)");
  line("AnsiCodePage=1252");
  line("OemCodePage=437");
  line("");
  line("[Hardware]");
  line("Processors=2");
  line("; X86, AMD64, IA64 or ARM64; default AMD64 on a 64-bit Windows, else X86");
  line(";ProcessorArchitecture=AMD64");
  line("MemoryBytes=8589934592");
  line("ScreenWidth=1920");
  line("ScreenHeight=1080");
  line("ColorDepth=32");
  line("Dpi=96");
  line("; Visual styles (themes) and desktop composition (glass). Default: on where the");
  line("; release has them (styles from Windows XP, composition from Windows Vista).");
  line("; VisualStyles=yes");
  line("; DesktopComposition=yes");
  line("TabletPC=no");
  line("MediaCenter=no");
  line("; Empty for a physical machine, else VMware, VirtualPC, VirtualBox, Hyper-V or QEMU");
  line("VirtualMachine=");
  line("; Base board manufacturer and product; default: the virtual machine's board");
  line(";BaseBoard=Sandbox Mainboard");
  line("");
  line("[Clock]");
  line("; Pins the local time at start (\"2026-01-15 09:30:00\"); the clock runs on from");
  line("; there. Empty: the host's local time.");
  line("Start=");
  line("");
  line("[Folders]");
  line("; The shell folders as a 64-bit program sees them. Default: the release's layout.");
  // Built with user "User" and the release's own 64-bit flag, matching the Name=User line above.
  for (const auto& [name, path] : DefaultFolders(r, "User", r.is64Bit)) {
    line(";" + name + "=" + path);
  }
  line("");
  line("[Environment]");
  line("; Variables added to or changed in the engine's environment; NAME= removes one.");
  line(";ACME_LICENSE=C:\\licence.txt");
  line("");
  line("[Disks]");
  line("; Letter = type, total bytes, free bytes. Type: fixed, removable, cdrom, network.");
  // The same two disks ParseDisks() uses when there is no [Disks] section.
  line("C=fixed, 274877906944, 137438953472");
  line("D=cdrom, 0, 0");
  line("");
  line("[Products]");
  line("; Installed Windows Installer products:");
  line("; {product code} = name; version; package code; state (installed, advertised, absent)");
  line(
      ";{11111111-2222-3333-4444-555555555555}=Acme Tools; 1.2.3; "
      "{66666666-7777-8888-9999-000000000000}; installed");
  line("");
  line("[Services]");
  line("; name = display name; state (running, stopped, paused); start (auto, manual,");
  line("; disabled, boot, system)");
  // The same four services as the built-in list in LoadProfile(); the two lists must be changed
  // together.
  line("MSIServer=Windows Installer; stopped; manual");
  line("Spooler=Print Spooler; running; auto");
  line("EventLog=Windows Event Log; running; auto");
  line("wuauserv=Windows Update; stopped; manual");
  line("");
  line("[Processes]");
  line("; exe name = window title; window class (one line per window)");
  line("explorer.exe=Program Manager; Progman");
  return t;
}

}  // namespace qm::platform::sandbox
