// INI files read through the system's profile-string rules.
#ifndef QUILLMARK_PLATFORM_INI_FILES_H
#define QUILLMARK_PLATFORM_INI_FILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace qm::platform {

class IniFiles {
 public:
  virtual ~IniFiles() = default;
  // The value of a key, as the system's profile-string reader returns it
  // into a buffer of `bufferSize` bytes (so at most bufferSize - 1
  // characters): section and key matched without regard to case, blanks
  // around the value removed, one pair of enclosing quotes removed. A file
  // name without a folder is looked for in the Windows folder. The default
  // when the file, the section or the key is missing.
  virtual std::string ReadString(const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& defaultValue,
                                 size_t bufferSize) = 0;
  // Writes a key, creating the file and the section when missing; the
  // file is written back as the system writes profile files.
  virtual Outcome WriteString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& value) = 0;
  // Removes a key; a missing file, section or key counts as removed.
  virtual Outcome DeleteKey(const std::string& file, const std::string& section,
                            const std::string& key) = 0;
  // The sections of a file, and the keys of a section, in file order; nothing
  // for a missing file or section.
  virtual std::vector<std::string> SectionNames(const std::string& file) = 0;
  virtual std::vector<std::string> KeyNames(const std::string& file,
                                            const std::string& section) = 0;
  // Removes a section with its keys; a missing one counts as removed.
  virtual Outcome DeleteSection(const std::string& file, const std::string& section) = 0;
};

}  // namespace qm::platform

#endif
