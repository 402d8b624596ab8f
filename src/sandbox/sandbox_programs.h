// The programs running on a sandbox machine: the [Processes] section of
// machine.ini, one line per window ("exe name = window title; window
// class"), a line without a window for a process that has none, and the
// word "protected" as a third field for a process the engine may not end.
// Ending a process or closing its last window removes its lines from the
// file, so the next run of the engine finds it gone; the restart request is
// journaled. The engine itself runs too, and the services are those of the
// profile's [Services].
#ifndef QUILLMARK_SANDBOX_SANDBOX_PROGRAMS_H
#define QUILLMARK_SANDBOX_SANDBOX_PROGRAMS_H

#include <mutex>
#include <string>
#include <vector>

#include "platform/programs.h"
#include "sandbox/ini_file.h"
#include "platform/process.h"
#include "sandbox/journal.h"
#include "sandbox/machine_profile.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxPrograms : public Programs {
 public:
  // `machineIni` is the profile's host path; `profile` its contents as read.
  SandboxPrograms(std::string machineIni, const MachineProfile& profile, Process& self,
                  const CodePage& cp, Journal& journal);

  std::vector<RunningProcess> Processes() override;
  bool EndProcess(uint32_t id, uint32_t waitMilliseconds) override;
  std::vector<TopLevelWindow> TopLevelWindows() override;
  void PostClose(WindowHandle window) override;
  // Only this computer's services can be asked: the sandbox has no network.
  std::optional<uint32_t> ServiceStateOf(const std::string& computer,
                                         const std::string& service) override;
  bool RequestRestart() override;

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
  void EndLocked(uint32_t process, const char* reason);
  // Rewrites machine.ini without the lines of what is gone; every other
  // line stays as written.
  void Save();

  std::string machineIni_;
  const MachineProfile& profile_;
  Process& self_;
  const CodePage& cp_;
  Journal& journal_;
  std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace qm::platform::sandbox

#endif
