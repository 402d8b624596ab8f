// The shell's special folders, by the CSIDL numbers Windows gives them, and
// the system folders.
#ifndef QUILLMARK_PLATFORM_SHELL_FOLDERS_H
#define QUILLMARK_PLATFORM_SHELL_FOLDERS_H

#include <cstdint>
#include <string>

namespace qm::platform {

enum ShellFolderId : int {
  kCsidlDesktop = 0x0000,
  kCsidlPrograms = 0x0002,
  kCsidlPersonal = 0x0005,
  kCsidlFavorites = 0x0006,
  kCsidlStartup = 0x0007,
  kCsidlRecent = 0x0008,
  kCsidlSendTo = 0x0009,
  kCsidlStartMenu = 0x000B,
  kCsidlMyMusic = 0x000D,
  kCsidlMyVideo = 0x000E,
  kCsidlDesktopDirectory = 0x0010,
  kCsidlNetHood = 0x0013,
  kCsidlFonts = 0x0014,
  kCsidlTemplates = 0x0015,
  kCsidlCommonStartMenu = 0x0016,
  kCsidlCommonPrograms = 0x0017,
  kCsidlCommonStartup = 0x0018,
  kCsidlCommonDesktopDirectory = 0x0019,
  kCsidlAppData = 0x001A,
  kCsidlPrintHood = 0x001B,
  kCsidlLocalAppData = 0x001C,
  kCsidlCommonFavorites = 0x001F,
  kCsidlInternetCache = 0x0020,
  kCsidlCookies = 0x0021,
  kCsidlCommonAppData = 0x0023,
  kCsidlWindows = 0x0024,
  kCsidlSystem = 0x0025,
  kCsidlProgramFiles = 0x0026,
  kCsidlMyPictures = 0x0027,
  kCsidlProfile = 0x0028,
  kCsidlProgramFilesCommon = 0x002B,
  kCsidlCommonDocuments = 0x002E,
  kCsidlCommonAdminTools = 0x002F,
  kCsidlAdminTools = 0x0030,
  kCsidlCommonMusic = 0x0035,
  kCsidlCommonPictures = 0x0036,
  kCsidlCommonVideo = 0x0037,
  kCsidlCdBurnArea = 0x003B,
  kCsidlProfiles = 0x003E,
};

class ShellFolders {
 public:
  virtual ~ShellFolders() = default;
  // The folder as the running engine (a 32-bit program) sees it, without a
  // trailing backslash; empty when the machine has no such folder.
  virtual std::string FolderPath(int csidl) = 0;
  virtual std::string WindowsFolder() = 0;
  // The system folder as this process names it (System32 on NT).
  virtual std::string SystemFolder() = 0;
  // The 32-bit system folder of a 64-bit Windows; empty on a 32-bit one.
  virtual std::string SystemWow64Folder() = 0;
  // The start-pin option of a shortcut file (the shell link property
  // System.AppUserModel.StartPinOption): 1 keeps the system from pinning a
  // new shortcut to the start screen. False when the link cannot be changed.
  virtual bool SetStartPinOption(const std::string& linkPath, uint32_t option) = 0;
  // Pins a shortcut to the Start menu or the taskbar, or takes it off, as
  // the shell's own verbs on the link do. False where the shell does not
  // offer it.
  enum class PinPlace { kStartMenu, kTaskbar };
  virtual bool PinShortcut(const std::string& linkPath, PinPlace place, bool pin) = 0;
};

}  // namespace qm::platform

#endif
