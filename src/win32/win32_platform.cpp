#include "win32/services.h"

namespace qm::platform {
namespace {

class Win32Platform : public Platform {
 public:
  Win32Platform()
      : files_(win32::MakeFileSystem()),
        system_(win32::MakeSystemInfo()),
        registry_(win32::MakeRegistry(system_->Is64BitWindows())),
        environment_(win32::MakeEnvironment()),
        clock_(win32::MakeClock()),
        ui_(win32::MakeUserInterface()),
        process_(win32::MakeProcess()),
        libraries_(win32::MakeLibraries()),
        shell_(win32::MakeShellFolders()),
        installer_(win32::MakeWindowsInstaller()),
        programs_(win32::MakePrograms()),
        ini_(win32::MakeIniFiles()),
        services_(win32::MakeServiceManager()),
        links_(win32::MakeShellLinks()),
        odbc_(win32::MakeOdbcInstaller()),
        assemblies_(win32::MakeAssemblyCache()) {}

  platform::FileSystem& FileSystem() override { return *files_; }
  platform::Registry& Registry() override { return *registry_; }
  platform::SystemInfo& SystemInfo() override { return *system_; }
  platform::Environment& Environment() override { return *environment_; }
  platform::Clock& Clock() override { return *clock_; }
  platform::Questions& Questions() override { return *ui_; }
  platform::DialogWindows& DialogWindows() override { return *ui_; }
  platform::MessageLoop& MessageLoop() override { return *ui_; }
  platform::Notifications& Notifications() override { return *ui_; }
  platform::Process& Process() override { return *process_; }
  platform::Libraries& Libraries() override { return *libraries_; }
  platform::ShellFolders& ShellFolders() override { return *shell_; }
  platform::WindowsInstaller& WindowsInstaller() override { return *installer_; }
  platform::Programs& Programs() override { return *programs_; }
  platform::IniFiles& IniFiles() override { return *ini_; }
  platform::ServiceManager& ServiceManager() override { return *services_; }
  platform::ShellLinks& ShellLinks() override { return *links_; }
  platform::OdbcInstaller& OdbcInstaller() override { return *odbc_; }
  platform::AssemblyCache& AssemblyCache() override { return *assemblies_; }

 private:
  std::unique_ptr<platform::FileSystem> files_;
  std::unique_ptr<platform::SystemInfo> system_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<platform::Environment> environment_;
  std::unique_ptr<platform::Clock> clock_;
  std::unique_ptr<win32::UserInterface> ui_;
  std::unique_ptr<platform::Process> process_;
  std::unique_ptr<platform::Libraries> libraries_;
  std::unique_ptr<platform::ShellFolders> shell_;
  std::unique_ptr<platform::WindowsInstaller> installer_;
  std::unique_ptr<platform::Programs> programs_;
  std::unique_ptr<platform::IniFiles> ini_;
  std::unique_ptr<platform::ServiceManager> services_;
  std::unique_ptr<platform::ShellLinks> links_;
  std::unique_ptr<platform::OdbcInstaller> odbc_;
  std::unique_ptr<platform::AssemblyCache> assemblies_;
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace qm::platform
