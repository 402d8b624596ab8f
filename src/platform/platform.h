// The seam between the portable engine and the machine it runs on: one
// service per concern. The engine core reaches the operating system only
// through these.
#ifndef QUILLMARK_PLATFORM_PLATFORM_H
#define QUILLMARK_PLATFORM_PLATFORM_H

#include <memory>

#include "platform/assembly_cache.h"
#include "platform/clock.h"
#include "platform/dialog_windows.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/ini_files.h"
#include "platform/library.h"
#include "platform/message_loop.h"
#include "platform/notifications.h"
#include "platform/odbc_installer.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "platform/questions.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/shell_folders.h"
#include "platform/shell_links.h"
#include "platform/system_info.h"
#include "platform/windows_installer.h"

namespace qm::platform {

// Each accessor is named after the service it returns; inside this class
// the service types are therefore written with their namespace.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual platform::FileSystem& FileSystem() = 0;
  virtual platform::Registry& Registry() = 0;
  virtual platform::SystemInfo& SystemInfo() = 0;
  virtual platform::Environment& Environment() = 0;
  virtual platform::Clock& Clock() = 0;
  // The user interface, by concern.
  virtual platform::Questions& Questions() = 0;
  virtual platform::DialogWindows& DialogWindows() = 0;
  virtual platform::MessageLoop& MessageLoop() = 0;
  virtual platform::Notifications& Notifications() = 0;
  // The engine's own process.
  virtual platform::Process& Process() = 0;
  virtual platform::Libraries& Libraries() = 0;
  virtual platform::ShellFolders& ShellFolders() = 0;
  virtual platform::WindowsInstaller& WindowsInstaller() = 0;
  // The other programs on the machine.
  virtual platform::Programs& Programs() = 0;
  virtual platform::IniFiles& IniFiles() = 0;
  // What the install engine changes besides files and the registry.
  virtual platform::ServiceManager& ServiceManager() = 0;
  virtual platform::ShellLinks& ShellLinks() = 0;
  virtual platform::OdbcInstaller& OdbcInstaller() = 0;
  virtual platform::AssemblyCache& AssemblyCache() = 0;
};

// The machine of this build: the sandbox machine on POSIX, Windows itself on
// Windows. Each backend defines it.
std::unique_ptr<Platform> CreatePlatform();

}  // namespace qm::platform

#endif
