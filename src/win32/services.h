// The Windows implementations of the platform services, one per file; the
// classes themselves stay inside their files so that nothing outside this
// folder sees a Windows type.
#ifndef QUILLMARK_WIN32_SERVICES_H
#define QUILLMARK_WIN32_SERVICES_H

#include <memory>

#include "platform/platform.h"

namespace qm::platform::win32 {

std::unique_ptr<FileSystem> MakeFileSystem();
// The views only exist on a 64-bit Windows; a 32-bit one takes no view flag.
std::unique_ptr<Registry> MakeRegistry(bool is64BitWindows);
std::unique_ptr<SystemInfo> MakeSystemInfo();
std::unique_ptr<Environment> MakeEnvironment();
std::unique_ptr<Clock> MakeClock();
// The user interface answers every concern in one object: the dialogs, the
// notification icon and the timers all live on the message loop's thread
// and its hidden host window.
class UserInterface : public Questions,
                      public DialogWindows,
                      public MessageLoop,
                      public Notifications {};
std::unique_ptr<UserInterface> MakeUserInterface();
std::unique_ptr<Process> MakeProcess();
std::unique_ptr<Libraries> MakeLibraries();
std::unique_ptr<ShellFolders> MakeShellFolders();
// msi.dll is bound at run time, on first use.
std::unique_ptr<WindowsInstaller> MakeWindowsInstaller();
std::unique_ptr<Programs> MakePrograms();
std::unique_ptr<IniFiles> MakeIniFiles();
std::unique_ptr<ServiceManager> MakeServiceManager();
std::unique_ptr<ShellLinks> MakeShellLinks();
std::unique_ptr<OdbcInstaller> MakeOdbcInstaller();
std::unique_ptr<AssemblyCache> MakeAssemblyCache();

}  // namespace qm::platform::win32

#endif
