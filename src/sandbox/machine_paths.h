// Where a Windows path lives on the host: drive_c/ is C:\, unc/SERVER/SHARE/
// is \\SERVER\SHARE\, and Z:\ is the host's own root. Components are matched
// against the host folder's entries without regard to letter case, as
// Windows does, and new names keep the case they are given.
#ifndef QUILLMARK_SANDBOX_MACHINE_PATHS_H
#define QUILLMARK_SANDBOX_MACHINE_PATHS_H

#include <optional>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace qm::platform::sandbox {

// Name of the per-folder file that keeps Windows attributes; never shown.
inline constexpr const char* kAttributeFileName = ".quillmark-attributes";

// An absolute Windows path taken apart: root "C:\" or "\\server\share\" and
// the components below it, "." and ".." already applied.
struct WinPath {
  std::string root;
  std::vector<std::string> parts;
  std::string Text() const;  // "C:\a\b"; a bare root keeps its backslash
};

class MachinePaths {
 public:
  // `machineFolder` is a host path; `windowsFolder` the profile's "C:\Windows".
  MachinePaths(const std::string& machineFolder, const CodePage& cp, bool is64BitMachine,
               const std::string& windowsFolder);

  const std::string& MachineFolder() const { return machine_; }
  const CodePage& Cp() const { return cp_; }

  // The absolute form of a Windows path: separators made '\', "\\?\"
  // prefixes dropped, relative paths taken from the current directory, "."
  // and ".." applied ("..' never climbs above the root, as on Windows), and
  // trailing dots and blanks of each component dropped. Nothing for a text
  // that is no path (empty, a bad drive, "\\server" without share).
  std::optional<WinPath> Absolute(const std::string& path) const;

  // The path the 32-bit engine reaches on a 64-bit machine: System32 becomes
  // SysWOW64 except for its exempt folders, Sysnative becomes System32.
  WinPath Redirect(const WinPath& path) const;

  // The host path of a Windows path, components matched ignoring case
  // (also by their generated 8.3 names); the unmatched rest is appended as
  // given. Nothing when the path is no path or names the attribute file.
  std::optional<std::string> HostPath(const std::string& path, bool redirect) const;
  std::optional<std::string> HostPath(const WinPath& path) const;

  // The Windows path of a host path ("/m/drive_c/x" -> "C:\x", "/etc" ->
  // "Z:\etc").
  std::string WindowsPath(const std::string& hostPath) const;

  // The host folder's entries (without ".", ".." and the attribute file), in
  // the order Windows lists them: sorted by upper-case name.
  std::vector<std::string> SortedEntries(const std::string& hostFolder) const;

  // The generated 8.3 name of each entry of a host folder, parallel to
  // SortedEntries(); entries that are valid 8.3 names keep their own.
  std::vector<std::string> ShortNames(const std::vector<std::string>& entries) const;

  // The 8-bit name of a host entry name (UTF-8).
  std::string WindowsName(const std::string& hostName) const { return cp_.FromUtf8(hostName); }

 private:
  std::optional<std::string> RootFolder(const std::string& root) const;
  // The host entry of a folder that a Windows name (long or short) names.
  std::optional<std::string> FindEntry(const std::string& hostFolder,
                                       const std::string& name) const;
  std::optional<WinPath> CurrentDirectory() const;

  std::string machine_;
  const CodePage& cp_;
  bool is64_;
  std::optional<WinPath> windows_;
};

// FindFirstFile's wildcard match: '*' any run, '?' one character, letter
// case ignored; "*.*" matches every name.
bool MatchesWildcard(const std::string& name, const std::string& pattern, const CodePage& cp);
// The same on a name and a pattern already in upper case.
bool MatchesUpperWildcard(std::string_view upperName, std::string_view upperPattern);

// Whether a name is a valid 8.3 name as it stands.
bool IsShortName(const std::string& name);

}  // namespace qm::platform::sandbox

#endif
