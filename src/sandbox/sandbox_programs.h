// The programs running on a sandbox machine: the [Processes] section of
// machine.ini, one line per window ("exe name = window title; window
// class"), a line without a window for a process that has none, and the
// word "protected" as a third field for a process the engine may not end.
// Ending a process or closing its last window removes its lines from the
// file, so the next run of the engine finds it gone; the restart request is
// journaled. The engine itself runs too, and the services' states are the
// service manager's. Of the programs a setup runs and waits for, only the
// system's registration tool and a program's own registration switches are
// answered as done (and journaled); nothing else can start.
#ifndef QUILLMARK_SANDBOX_SANDBOX_PROGRAMS_H
#define QUILLMARK_SANDBOX_SANDBOX_PROGRAMS_H

#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "platform/service_manager.h"
#include "sandbox/ini_file.h"
#include "sandbox/journal.h"
#include "sandbox/machine_profile.h"
#include "sandbox/profile_file.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxPrograms : public Programs {
 public:
  // `profileFile` is machine.ini; `profile` its contents as read.
  SandboxPrograms(ProfileFile& profileFile, const MachineProfile& profile, Process& self,
                  ServiceManager& services, FileSystem& files, const CodePage& cp,
                  Journal& journal);

  std::vector<RunningProcess> Processes() override;
  bool EndProcess(uint32_t id, uint32_t waitMilliseconds) override;
  std::vector<TopLevelWindow> TopLevelWindows() override;
  void PostClose(WindowHandle window) override;
  // Only this computer's services can be asked: the sandbox has no network.
  std::optional<uint32_t> ServiceStateOf(const std::string& computer,
                                         const std::string& service) override;
  bool RequestRestart() override;
  // "regsvr32.exe /s FILE" (also with /u) of the system folder, and
  // "PROGRAM.exe /regserver" or "/unregserver", are journaled and answered
  // as done: 0, or regsvr32's 3 when the file to register is missing. Any
  // other command line is journaled and cannot start.
  std::optional<uint32_t> RunAndWait(const std::string& commandLine) override;
  void BroadcastSettingChange(const std::string& setting) override;

 private:
  // One data line of [Processes], in file order.
  struct Line {
    std::string key, value;  // as in the file, to find the line again
    uint32_t process = 0;    // id, shared by the lines of one executable
    std::string exeName;     // as the executable's first line spells it
    bool hasWindow = false;
    TopLevelWindow window;
    bool isProtected = false;
    bool gone = false;
  };

  bool Running(uint32_t process) const;
  // The exit code of a registration the machine answers for, or nothing
  // when the command line is none.
  std::optional<uint32_t> RegistrationExitCode(const std::string& commandLine);
  bool IsSystemFolder(const std::string& folder) const;
  void EndLocked(uint32_t process, const char* reason);
  // Rewrites [Processes] of machine.ini without the lines of what is gone.
  void Save();

  ProfileFile& profile_file_;
  const MachineProfile& profile_;
  Process& self_;
  ServiceManager& services_;
  FileSystem& files_;
  const CodePage& cp_;
  Journal& journal_;
  std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace qm::platform::sandbox

#endif
