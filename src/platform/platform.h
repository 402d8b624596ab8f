// The seam between the portable engine and the machine it runs on: one
// service per concern. The engine core reaches the operating system only
// through these.
#ifndef QUILLMARK_PLATFORM_PLATFORM_H
#define QUILLMARK_PLATFORM_PLATFORM_H

#include <memory>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/ini_files.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/system_info.h"
#include "platform/user_interface.h"
#include "platform/windows_installer.h"

namespace qm::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual FileSystem& Files() = 0;
  virtual Registry& Reg() = 0;
  virtual SystemInfo& System() = 0;
  virtual Environment& Env() = 0;
  virtual Clock& Time() = 0;
  virtual UserInterface& Ui() = 0;
  virtual Process& Self() = 0;
  virtual Libraries& Libs() = 0;
  virtual ShellFolders& Shell() = 0;
  virtual WindowsInstaller& Installer() = 0;
  // The other programs on the machine.
  virtual Programs& Apps() = 0;
  virtual IniFiles& Ini() = 0;
};

// The machine of this build: the sandbox machine on POSIX, Windows itself on
// Windows. Each backend defines it.
std::unique_ptr<Platform> CreatePlatform();

}  // namespace qm::platform

#endif
