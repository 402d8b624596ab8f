#ifndef QUILLMARK_PLATFORM_PROCESS_H
#define QUILLMARK_PLATFORM_PROCESS_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qm::platform {

// The engine's own process.
class Process {
 public:
  virtual ~Process() = default;
  // The module file name of the running program as 8-bit text; where the
  // code page cannot hold a character, the short form of the wide path.
  virtual std::string ModulePath() = 0;
  // The raw command line, and the arguments with quotes removed (program
  // name not included).
  virtual std::string CommandLine() = 0;
  virtual std::vector<std::string> Arguments() = 0;
  // Ends the process at once with this code: no cleanup, no destructors.
  [[noreturn]] virtual void TerminateSelf(int exitCode) = 0;
  // Ends another thread of this process at once, where the machine can do
  // so without leaving the process hung: `safeWhileHeld` is asked while the
  // thread is held still, and must take no memory and no lock. True when
  // the thread is gone (nothing of it unwinds: it frees nothing it held);
  // false when it runs on.
  virtual bool EndThread(std::thread& thread, const std::function<bool()>& safeWhileHeld) = 0;

  // The user closing the program from outside while it runs: why, and the
  // exit code the process then ends with.
  struct CloseRequest {
    std::string reason;
    int exitCode = 0;
  };
  // The close asked for, from then on; nothing while no one asked. Safe
  // from any thread. The sandbox answers for SIGINT, SIGTERM and the run's
  // time limit; Windows ends a setup's session by its own messages.
  virtual std::optional<CloseRequest> CloseRequested() { return std::nullopt; }

  using NoteFields = std::vector<std::pair<std::string, std::string>>;
  // An event of the run for whoever examines the machine afterwards (a
  // command that did not run, why a script was refused, the exit code): the
  // sandbox writes it to its journal; Windows keeps no such record.
  virtual void Note(std::string_view event, const NoteFields& fields) = 0;
};

}  // namespace qm::platform

#endif
