#ifndef QUILLMARK_SCRIPT_SCRIPT_ERROR_H
#define QUILLMARK_SCRIPT_SCRIPT_ERROR_H

#include <stdexcept>
#include <string>

namespace qm {

// An error raised while a line executes; it ends the run through the
// runtime-error report, which names the script's source file and line.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qm

#endif
