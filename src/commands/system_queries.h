// The commands that ask the machine what it is: settings and versions,
// well-known folders, the environment, processes, services, disks,
// temporary files and installed Windows Installer products. None of them
// changes the machine except "Get Temporary File", which makes an empty file;
// a failed query gives the documented empty, zero, "FALSE" or word answer.
#ifndef QUILLMARK_COMMANDS_SYSTEM_QUERIES_H
#define QUILLMARK_COMMANDS_SYSTEM_QUERIES_H

#include <string>

#include "script/script_line.h"

namespace qm {

// 1 result variable, 2 setting number 0-90 (a number above 90, or below 0,
// answers the empty text).
void GetSystemSettingsCommand(ScriptLine& line);
// 1 result variable, 2 flag: the Windows name word, else the service-pack
// number.
void GetOsOrSpLevelCommand(ScriptLine& line);
// 1 result variable, 2 folder number 0-29 (others answer the empty text),
// 3 all-users flag.
void GetFolderLocationCommand(ScriptLine& line);
// 1 variable name (empty: the whole environment), 2 result variable.
void GetEnvironmentCommand(ScriptLine& line);
// 1 executable file name, 2 result variable.
void CheckProcessCommand(ScriptLine& line);
// 1 service name, 2 computer name, 3 result variable: the state word.
void CheckServiceCommand(ScriptLine& line);
// 1 result variable, 2 a path on the drive, 3 flag: free bytes, else total.
void CheckDiskSpaceCommand(ScriptLine& line);
// 1 result variable: the path of a new empty file.
void GetTemporaryFileCommand(ScriptLine& line);
// 1 product code, 2 result variable.
void IsMsiSetupInstalledCommand(ScriptLine& line);

// The settings "Get System Settings" answers, by the number a script passes.
// Boolean settings answer "TRUE" or "FALSE".
enum class SystemSetting : int {
  kAdministrator = 0,  // the Administrators group is in the token; always on 9x
  // Physical memory (32-bit status) at least the size less 2 MB.
  kMemoryAtLeast32Mb = 1,
  kMemoryAtLeast64Mb = 2,
  kMemoryAtLeast128Mb = 3,
  kMemoryAtLeast256Mb = 4,
  kMemoryAtLeast512Mb = 5,
  kMemoryAtLeast1Gb = 6,
  kMemoryAtLeast2Gb = 7,
  // The screen at least this size, in either orientation.
  kScreenAtLeast800x600 = 8,
  kScreenAtLeast1024x768 = 9,
  kScreenAtLeast1280x1024 = 10,
  kScreenAtLeast1600x1200 = 11,
  kScreenAtLeast1920x1440 = 12,
  // The colour depth at least this many bits per pixel.
  kColorsAtLeast8Bits = 13,
  kColorsAtLeast16Bits = 14,
  kColorsAtLeast24Bits = 15,
  kColorsAtLeast32Bits = 16,
  kWindows9x = 17,
  kWindowsNt = 18,
  // The Windows version at least this one; the family plays no part.
  kWindows95OrLater = 19,     // 4.0
  kWindows98OrLater = 20,     // 4.10
  kWindows98SeOrLater = 21,   // 4.11
  kWindowsMeOrLater = 22,     // 4.90
  kWindowsNt4OrLater = 23,    // 4.0
  kWindows2000OrLater = 24,   // 5.0
  kWindowsXpOrLater = 25,     // 5.1
  kWindows2003OrLater = 26,   // 5.2
  kServicePack1OrLater = 27,  // and so on to 6
  kServicePack2OrLater = 28,
  kServicePack3OrLater = 29,
  kServicePack4OrLater = 30,
  kServicePack5OrLater = 31,
  kServicePack6OrLater = 32,
  kSystemLanguageId = 33,    // decimal, from the version resource of winver.exe
  kSystemLanguageName = 34,  // the system's name for that language
  kRegisteredOwner = 35,
  kRegisteredOrganization = 36,
  // The file version of shdocvw.dll at least this one.
  kShellAtLeast6_0_2800_1106 = 37,
  kShellAtLeast6_0_2600_0 = 38,
  kShellAtLeast5_5_4807_2300 = 39,
  kShellAtLeast5_5_4522_1800 = 40,
  kShellAtLeast5_5_4134_100 = 41,
  kShellAtLeast5_0_3502_5400 = 42,
  kShellAtLeast5_0_3314_2100 = 43,
  kShellAtLeast5_0_2919_6307 = 44,
  kShellAtLeast5_0_2014_213 = 45,
  kShellAtLeast4_72_3612_1707 = 46,
  kShellAtLeast4_72_3110_3 = 47,
  kShellAtLeast4_72_2106_7 = 48,
  kShellAtLeast4_71_1712_5 = 49,
  kShellAtLeast4_70_1300_0 = 50,
  kShellAtLeast4_70_1215_0 = 51,
  kShellAtLeast4_70_1155_0 = 52,
  // The IIS version in the registry at least this one.
  kIisAtLeast6_0 = 53,
  kIisAtLeast5_1 = 54,
  kIisAtLeast5_0 = 55,
  kIisAtLeast4_0 = 56,
  kIisAtLeast3_0 = 57,
  kIisAtLeast2_0 = 58,
  kIisAnonymousUser = 59,
  kUserName = 60,      // of the process token's account (9x: the logon user)
  kComputerName = 61,  // at most 15 characters
  kUserDomain = 62,    // of the process token's account; empty on 9x
  kUserLevel = 63,     // "ADMIN", "POWER", "USER", "GUEST" or "ERROR"
  kScreenDpi = 64,
  kWow64Process = 65,  // a 32-bit process on 64-bit Windows
  kTabletPc = 66,
  kMediaCenter = 67,
  kServer = 68,
  kWindowsVistaOrLater = 69,  // 6.0
  kInVmware = 70,
  kInVirtualPc = 71,
  kBrowserAtLeast7_0_5730_11 = 72,  // Internet Explorer's registry version
  kIisAtLeast7_0 = 73,
  kPhysicalMachine = 74,        // none of the three virtual machines
  kProcessorArchitecture = 75,  // "X86", "IA64", "AMD64" or "UNKNOWN"
  kServer2008OrLater = 76,      // a server of 6.0 with service pack 1 or later, or later
  kElevated = 77,
  kBrowserAtLeast8_0_6001_18702 = 78,
  kWindows7OrLater = 79,  // 6.1
  kIisAtLeast7_5 = 80,
  kServer2008R2OrLater = 81,  // a server of 6.1 or later
  kScreenWidth = 82,
  kScreenHeight = 83,
  kMemoryMegabytes = 84,  // rounded; from the 64-bit status where there is one
  kBrowserAtLeast9_0_8112_16421 = 85,
  kBrowserAtLeast9_10_8102_0 = 86,
  kWindows8OrLater = 87,  // 6.2
  kServer8OrLater = 88,   // a server of 6.2 or later
  kIisAtLeast8_0 = 89,
  kInMicrosoftVirtualMachine = 90,
};

// The folders "Get Folder Location" finds, by the number a script passes.
// Where a folder exists for all users and per user, the all-users flag
// chooses.
enum class WellKnownFolder : int {
  kInternetCache = 0,
  kCookies = 1,
  kDocuments = 2,
  kFavorites = 3,
  kMusic = 4,
  kPictures = 5,
  kVideos = 6,
  kNetworkShortcuts = 7,
  kPrinterShortcuts = 8,
  kBootFolder = 9,   // BootDir of the Windows setup key
  kCdRomDrive = 10,  // the first one, as "X:\"
  kAdministrativeTools = 11,
  kStartMenu = 12,
  kStartup = 13,
  kPrograms = 14,
  kApplicationData = 15,
  kCdBurningArea = 16,
  kDesktop = 17,
  kFonts = 18,
  kProfiles = 19,      // all users: the profiles folder; per user: the profile
  kProgramFiles = 20,  // all users: the common files folder
  kRecentDocuments = 21,
  kSendTo = 22,
  kSystemFolder = 23,  // the 32-bit one for a 32-bit run on 64-bit Windows
  kTemplates = 24,
  kWindowsFolder = 25,
  kQuickLaunch = 26,
  kWebRoot = 27,
  kLocalApplicationData = 28,
  kNone = 29,  // always empty
};

// The answer of one "Get System Settings" setting on the engine's machine;
// a number that names no setting answers the empty text.
std::string QuerySystemSetting(Engine& engine, SystemSetting setting);
// The "Get Folder Location" folder of a number, with a trailing backslash;
// empty when it cannot be determined.
std::string FolderLocation(Engine& engine, WellKnownFolder folder, bool allUsers);

}  // namespace qm

#endif
