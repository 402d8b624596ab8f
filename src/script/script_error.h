#ifndef QUILLMARK_SCRIPT_SCRIPT_ERROR_H
#define QUILLMARK_SCRIPT_SCRIPT_ERROR_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace qm {

// An error raised while a line executes; it ends the run through the
// runtime-error report, which names the script's source file and line.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// The conversion error of a text that should have been an integer.
inline ScriptError NotAnInteger(std::string_view text) {
  return ScriptError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace qm

#endif
