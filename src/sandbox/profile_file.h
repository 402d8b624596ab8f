// machine.ini as the machine's parts change it while the engine runs: the
// programs that end and the services that start, stop or go. Each change
// rewrites the lines of one section and keeps every other line as written,
// so an author's comments and order survive.
#ifndef QUILLMARK_SANDBOX_PROFILE_FILE_H
#define QUILLMARK_SANDBOX_PROFILE_FILE_H

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/ini_file.h"

namespace qm::platform::sandbox {

class ProfileFile {
 public:
  explicit ProfileFile(std::string hostPath) : path_(std::move(hostPath)) {}

  const std::string& Path() const { return path_; }

  // What becomes of an entry line: nothing keeps it, an empty text drops
  // it, another text replaces it (without line end).
  using LineEdit = std::function<std::optional<std::string>(const IniEntry& entry)>;

  // Edits the entry lines of the first section named `section` (letter
  // case ignored) and adds `appended` after its last line; a missing
  // section is added at the end of the file when there is something to
  // append. False when the file could not be read or written.
  bool EditSection(std::string_view section, const LineEdit& edit,
                   const std::vector<std::string>& appended = {});

 private:
  std::string path_;
  // Every part of the machine rewrites the same file.
  std::mutex mutex_;
};

}  // namespace qm::platform::sandbox

#endif
