// The sandbox machine: a simulated Windows kept in a host folder, for
// running packages on Linux (see docs/sandbox.md for the folder's layout).
#ifndef QUILLMARK_SANDBOX_SANDBOX_PLATFORM_H
#define QUILLMARK_SANDBOX_SANDBOX_PLATFORM_H

#include <string>

#include "platform/platform.h"
#include "sandbox/change_faults.h"
#include "sandbox/gated_services.h"
#include "sandbox/journal.h"
#include "sandbox/machine_paths.h"
#include "sandbox/machine_profile.h"
#include "sandbox/profile_file.h"
#include "sandbox/sandbox_assembly_cache.h"
#include "sandbox/sandbox_file_system.h"
#include "sandbox/sandbox_odbc_installer.h"
#include "sandbox/sandbox_programs.h"
#include "sandbox/sandbox_ini_files.h"
#include "sandbox/sandbox_registry.h"
#include "sandbox/sandbox_service_manager.h"
#include "sandbox/sandbox_shell_links.h"
#include "sandbox/sandbox_clock.h"
#include "sandbox/sandbox_environment.h"
#include "sandbox/sandbox_libraries.h"
#include "sandbox/sandbox_process.h"
#include "sandbox/sandbox_system_info.h"
#include "sandbox/sandbox_shell.h"
#include "sandbox/sandbox_user_interface.h"
#include "sandbox/sandbox_windows_installer.h"

namespace qm::platform::sandbox {

class SandboxPlatform : public Platform {
 public:
  // Opens the machine in `machineFolder` (a host path). A machine lacking
  // machine.ini, registry/ or drive_c/ is first completed: the missing ones
  // get their defaults and the profile's missing folders are made. An empty
  // `answersFile` lets every question take its default answer.
  explicit SandboxPlatform(const std::string& machineFolder, const std::string& answersFile = "");
  ~SandboxPlatform() override;
  SandboxPlatform(const SandboxPlatform&) = delete;
  SandboxPlatform& operator=(const SandboxPlatform&) = delete;

  platform::FileSystem& FileSystem() override { return gatedFiles_; }
  platform::Registry& Registry() override { return gatedRegistry_; }
  platform::SystemInfo& SystemInfo() override { return system_; }
  platform::Environment& Environment() override { return environment_; }
  platform::Clock& Clock() override { return clock_; }
  platform::Questions& Questions() override { return ui_; }
  platform::DialogWindows& DialogWindows() override { return ui_; }
  platform::MessageLoop& MessageLoop() override { return ui_; }
  platform::Notifications& Notifications() override { return ui_; }
  platform::Process& Process() override { return process_; }
  platform::Libraries& Libraries() override { return libraries_; }
  platform::ShellFolders& ShellFolders() override { return shell_; }
  platform::WindowsInstaller& WindowsInstaller() override { return installer_; }
  platform::Programs& Programs() override { return programs_; }
  platform::IniFiles& IniFiles() override { return gatedIni_; }
  platform::ServiceManager& ServiceManager() override { return gatedServices_; }
  platform::ShellLinks& ShellLinks() override { return gatedLinks_; }
  platform::OdbcInstaller& OdbcInstaller() override { return gatedOdbc_; }
  platform::AssemblyCache& AssemblyCache() override { return gatedAssemblies_; }

  // For the other parts of the sandbox backend.
  Journal& MachineJournal() { return journal_; }
  SandboxClock& MachineClock() { return clock_; }
  SandboxRegistry& MachineRegistry() { return registry_; }
  SandboxServiceManager& MachineServices() { return services_; }
  SandboxProcess& MachineProcess() { return process_; }
  // The faults the machine shows the engine (docs/sandbox.md, "Faults").
  ChangeFaults& Faults() { return faults_; }
  const MachineProfile& Profile() const { return profile_; }
  const MachinePaths& Paths() const { return paths_; }
  const std::string& Folder() const { return folder_; }

  // Everything kept in memory to the disk (before the process ends itself).
  void Flush();
  // A restart ends every program: the files they held are let go, for this
  // run and in machine.ini.
  void ReleaseFilesInUse();

 private:
  std::string folder_;
  bool freshProfile_;
  bool freshRegistry_;
  bool freshDrive_;
  MachineProfile profile_;
  ProfileFile profile_file_;
  const CodePage& cp_;
  SandboxClock clock_;
  Journal journal_;
  MachinePaths paths_;
  SandboxFileSystem files_;
  SandboxRegistry registry_;
  SandboxSystemInfo system_;
  SandboxEnvironment environment_;
  Answers answers_;
  SandboxUserInterface ui_;
  SandboxProcess process_;
  SandboxLibraries libraries_;
  SandboxShellFolders shell_;
  SandboxWindowsInstaller installer_;
  SandboxServiceManager services_;
  SandboxPrograms programs_;
  SandboxIniFiles ini_;
  SandboxShellLinks links_;
  SandboxOdbcInstaller odbc_;
  SandboxAssemblyCache assemblies_;
  // What the engine is handed: the services above behind the faults.
  ChangeFaults faults_;
  GatedFileSystem gatedFiles_;
  GatedRegistry gatedRegistry_;
  GatedIniFiles gatedIni_;
  GatedServiceManager gatedServices_;
  GatedShellLinks gatedLinks_;
  GatedOdbcInstaller gatedOdbc_;
  GatedAssemblyCache gatedAssemblies_;
};

// "3,7,12": line numbers as the journal lists them.
std::string JoinNumbers(const std::vector<int>& numbers);

// The machine folder CreatePlatform() opens: $QUILLMARK_MACHINE, else
// $HOME/.quillmark/machine.
std::string MachineFolderFromEnvironment();

}  // namespace qm::platform::sandbox

#endif
