#ifndef QUILLMARK_PLATFORM_PROCESS_H
#define QUILLMARK_PLATFORM_PROCESS_H

#include <string>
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
};

}  // namespace qm::platform

#endif
