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
        ini_(win32::MakeIniFiles()) {}

  FileSystem& Files() override { return *files_; }
  Registry& Reg() override { return *registry_; }
  SystemInfo& System() override { return *system_; }
  Environment& Env() override { return *environment_; }
  Clock& Time() override { return *clock_; }
  UserInterface& Ui() override { return *ui_; }
  Process& Self() override { return *process_; }
  Libraries& Libs() override { return *libraries_; }
  ShellFolders& Shell() override { return *shell_; }
  WindowsInstaller& Installer() override { return *installer_; }
  Programs& Apps() override { return *programs_; }
  IniFiles& Ini() override { return *ini_; }

 private:
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<SystemInfo> system_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<Environment> environment_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<UserInterface> ui_;
  std::unique_ptr<Process> process_;
  std::unique_ptr<Libraries> libraries_;
  std::unique_ptr<ShellFolders> shell_;
  std::unique_ptr<WindowsInstaller> installer_;
  std::unique_ptr<Programs> programs_;
  std::unique_ptr<IniFiles> ini_;
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace qm::platform
