// INI files on the sandbox machine, read with the rules of the system's
// profile-string reader.
#ifndef QUILLMARK_SANDBOX_SANDBOX_INI_FILES_H
#define QUILLMARK_SANDBOX_SANDBOX_INI_FILES_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/ini_files.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// The value of `key` in `section` of an INI file's bytes, or nothing when the
// section, the key or its value is missing. The bytes are UTF-16 or UTF-8
// with a byte-order mark, else 8-bit text in `cp`. Lines are trimmed; a
// section line is "[name]" up to its last ']'; a key line is "name=value",
// the name ending at the first '='; a line starting with ';' is a comment.
// The first section of a name counts, and in it the first key of a name,
// both matched without regard to case after trimming.
std::optional<std::string> FindProfileValue(std::string_view fileBytes, std::string_view section,
                                            std::string_view key, const CodePage& cp);

// A value as the system's reader copies it into a buffer of `bufferSize`
// bytes: cut to bufferSize - 1 characters, and one pair of enclosing quotes
// (single or double) removed when the closing one survived the cut.
std::string CopyProfileValue(std::string_view value, size_t bufferSize);

class SandboxIniFiles : public IniFiles {
 public:
  SandboxIniFiles(FileSystem& files, std::string windowsFolder, const CodePage& cp)
      : files_(files), windowsFolder_(std::move(windowsFolder)), cp_(cp) {}
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& defaultValue,
                         size_t bufferSize) override;
  // Not yet written: the machine refuses the change.
  Outcome WriteString(const std::string&, const std::string&, const std::string&,
                      const std::string&) override {
    return Outcome(kErrorInvalidFunction);
  }
  Outcome DeleteKey(const std::string&, const std::string&, const std::string&) override {
    return Outcome(kErrorInvalidFunction);
  }

 private:
  FileSystem& files_;
  std::string windowsFolder_;
  const CodePage& cp_;
};

}  // namespace qm::platform::sandbox

#endif
