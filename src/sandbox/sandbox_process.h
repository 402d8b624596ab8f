// The engine's own process on the sandbox machine.
#ifndef QUILLMARK_SANDBOX_SANDBOX_PROCESS_H
#define QUILLMARK_SANDBOX_SANDBOX_PROCESS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "sandbox/journal.h"
#include "sandbox/machine_paths.h"

namespace qm::platform::sandbox {

class SandboxProcess : public Process {
 public:
  // `flush` runs before the process ends itself, so that nothing the
  // machine keeps in memory is lost.
  SandboxProcess(const MachinePaths& paths, Journal& journal, std::function<void()> flush);
  std::string ModulePath() override;
  std::string CommandLine() override;
  std::vector<std::string> Arguments() override;
  [[noreturn]] void TerminateSelf(int exitCode) override;
  // Never: a POSIX thread cannot be ended from outside without leaving the
  // C library's locks and the thread's C++ objects in any state
  // (cancellation unwinds only at its cancellation points, and not through
  // code that catches everything). A worker given up here runs on, unable
  // to write a variable, until its body returns.
  bool EndThread(std::thread& thread, const std::function<bool()>& safeWhileHeld) override;
  void Note(std::string_view event, const NoteFields& fields) override;
  // A caught SIGINT or SIGTERM (exit code 128 + the signal), else the
  // run's time limit passed (exit code 124, as timeout(1) ends a program).
  std::optional<CloseRequest> CloseRequested() override;

  // The run's time limit in seconds from now; 0 for none.
  void SetTimeLimit(uint32_t seconds);

 private:
  std::vector<std::string> HostArguments();

  const MachinePaths& paths_;
  Journal& journal_;
  std::function<void()> flush_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// The exit code of a run ended by its time limit.
inline constexpr int kTimeLimitExitCode = 124;

// Builds a Windows command line: the program in quotes, each argument
// quoted when it is empty or holds blanks or quotes, as the C runtime reads
// it back.
std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace qm::platform::sandbox

#endif
