#ifndef QUILLMARK_PLATFORM_PROCESS_H
#define QUILLMARK_PLATFORM_PROCESS_H

#include <string>
#include <string_view>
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

  using NoteFields = std::vector<std::pair<std::string, std::string>>;
  // An event of the run for whoever examines the machine afterwards (a
  // command that did not run, why a script was refused, the exit code): the
  // sandbox writes it to its journal; Windows keeps no such record.
  virtual void Note(std::string_view event, const NoteFields& fields) = 0;
};

}  // namespace qm::platform

#endif
