// The shell's special folders, by the CSIDL numbers Windows gives them.
#ifndef QUILLMARK_PLATFORM_SHELL_FOLDERS_H
#define QUILLMARK_PLATFORM_SHELL_FOLDERS_H

#include <cstdint>
#include <string>

namespace qm::platform {

enum ShellFolderId : int {
  kCsidlDesktop = 0x0000,
  kCsidlPrograms = 0x0002,
  kCsidlPersonal = 0x0005,
  kCsidlStartMenu = 0x000B,
  kCsidlDesktopDirectory = 0x0010,
  kCsidlAppData = 0x001A,
  kCsidlLocalAppData = 0x001C,
  kCsidlCommonAppData = 0x0023,
  kCsidlWindows = 0x0024,
  kCsidlSystem = 0x0025,
  kCsidlProgramFiles = 0x0026,
  kCsidlProgramFilesCommon = 0x002B,
};

class ShellFolders {
 public:
  virtual ~ShellFolders() = default;
  // The folder as the running engine (a 32-bit program) sees it, without a
  // trailing backslash; empty when the machine has no such folder.
  virtual std::string FolderPath(int csidl) = 0;
  // The start-pin option of a shortcut file (the shell link property
  // System.AppUserModel.StartPinOption): 1 keeps the system from pinning a
  // new shortcut to the start screen. False when the link cannot be changed.
  virtual bool SetStartPinOption(const std::string& linkPath, uint32_t option) = 0;
};

}  // namespace qm::platform

#endif
