// What the sandbox may change on the host: the machine folder (its drives
// and shares), and the host folders the profile names as writable. Every
// path the machine is asked to write, create, move or delete is checked here
// after its symbolic links and ".." segments are resolved, so that no link
// inside the machine folder and no spelling of a path reaches the host.
#ifndef QUILLMARK_SANDBOX_CONTAINMENT_H
#define QUILLMARK_SANDBOX_CONTAINMENT_H

#include <optional>
#include <string>
#include <vector>

namespace qm::platform::sandbox {

// The host path with every symbolic link and every "." and ".." resolved,
// as the host would reach it; the part below the first missing component is
// appended as given (it cannot hold a link). Nothing when links nest too
// deep (a loop). `path` is absolute. A path below `knownFolder` starts from
// `knownResolved`, that folder resolved before.
std::optional<std::string> ResolveHostPath(const std::string& path,
                                           const std::string& knownFolder = "",
                                           const std::string& knownResolved = "");

// Whether a Windows name is one of the system's device names (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, CLOCK$), with or without
// an extension: Windows opens the device, whatever folder it is in.
bool IsDeviceName(const std::string& name);

class Containment {
 public:
  // `machineFolder` is the machine's host folder; `writableHostFolders` are
  // absolute host folders outside it that may be changed too.
  explicit Containment(const std::string& machineFolder,
                       const std::vector<std::string>& writableHostFolders = {});

  // Why a change of this host path is refused, or nothing when it may be
  // made: "outside the machine" (the resolved path lies outside the machine
  // folder and every writable host folder), "machine file" (machine.ini,
  // the journal or the registry files, which only the machine itself
  // writes). `followLast`: a final symbolic link counts as what it points
  // to (a write through it), or as the entry itself (deleting or renaming
  // it).
  std::optional<std::string> Refusal(const std::string& hostPath, bool followLast = true) const;

  const std::vector<std::string>& WritableHostFolders() const { return writable_; }

 private:
  std::optional<std::string> Resolve(const std::string& hostPath) const;

  std::string given_;                  // the machine folder as the machine names it
  std::string machine_;                // resolved
  std::vector<std::string> writable_;  // resolved
};

}  // namespace qm::platform::sandbox

#endif
