// INI files on the sandbox machine, read and written with the rules of the
// system's profile-string functions.
#ifndef QUILLMARK_SANDBOX_SANDBOX_INI_FILES_H
#define QUILLMARK_SANDBOX_SANDBOX_INI_FILES_H

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The bytes of an INI file after the system's profile-string writer set
// `key` of `section` to `value`: the key's line the reader finds rewritten
// (its name kept as written), else a line added after the section's last
// line, else the section and the key added at the end. Every other byte
// stays, new lines end in CR LF, and the file keeps its encoding. Nothing
// for a text holding a line break, which the file could not give back.
std::optional<std::string> ProfileFileWithKey(std::string_view fileBytes, std::string_view section,
                                              std::string_view key, std::string_view value,
                                              const CodePage& cp);

// The bytes of an INI file without the key's line (and its line end);
// nothing when the reader finds no such key.
std::optional<std::string> ProfileFileWithoutKey(std::string_view fileBytes,
                                                 std::string_view section, std::string_view key,
                                                 const CodePage& cp);

// A file's sections in order, each with its keys' names as written (the
// first section of a name gathers the keys, as the reader searches only it).
struct ProfileSection {
  std::string name;
  std::vector<std::string> keys;
};
std::vector<ProfileSection> ProfileSections(std::string_view fileBytes, const CodePage& cp);

// The bytes of an INI file without the first section of a name, from its
// line to the next section's; nothing when there is none.
std::optional<std::string> ProfileFileWithoutSection(std::string_view fileBytes,
                                                     std::string_view section,
                                                     const CodePage& cp);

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
  // The file is read whole, changed and written back; a missing folder is
  // not made.
  Outcome WriteString(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) override;
  Outcome DeleteKey(const std::string& file, const std::string& section,
                    const std::string& key) override;
  std::vector<std::string> SectionNames(const std::string& file) override;
  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override;
  Outcome DeleteSection(const std::string& file, const std::string& section) override;

 private:
  std::string PathOf(const std::string& file) const;

  FileSystem& files_;
  std::string windowsFolder_;
  const CodePage& cp_;
  // A write reads and rewrites the whole file.
  std::mutex mutex_;
};

}  // namespace qm::platform::sandbox

#endif
