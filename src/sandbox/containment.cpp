#include "sandbox/containment.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

namespace qm::platform::sandbox {

namespace {

// As many links as the host's own path walk follows (Linux: 40).
constexpr int kMaxLinks = 40;

// The components of a host path, in order.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string Parent(const std::string& resolved) {
  size_t slash = resolved.rfind('/');
  return slash == std::string::npos ? std::string() : resolved.substr(0, slash);
}

// `path` is `folder` or lies below it.
bool Inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ResolvedFolder(const std::string& folder) {
  auto resolved = ResolveHostPath(folder);
  std::string text = resolved ? *resolved : folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// 0 when the host reaches the path without following a symbolic link on
// the way (the path's own name included), else the host's error: ELOOP for
// a link, ENOSYS for a host without the call.
int LinkFreeError(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd < 0) return errno;
  ::close(static_cast<int>(fd));
  return 0;
}

// The resolved form of a path that holds no link, told by one call to the
// host for an existing path and two for a new name in an existing folder;
// nothing when the walk of ResolveHostPath is needed (a link, a "." or
// "..", a missing folder, or a host without the call).
std::optional<std::string> ResolvedWithoutLinks(const std::string& path) {
  std::vector<std::string> parts = Components(path);
  if (path.empty() || path[0] != '/' || parts.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& part : parts) {
    if (part == "." || part == "..") return std::nullopt;
    joined += "/" + part;
  }
  const int error = LinkFreeError(joined);
  if (error == 0) return joined;
  if (error != ENOENT) return std::nullopt;
  // A missing last name is taken as given, as the walk takes it.
  const std::string folder = Parent(joined);
  if (LinkFreeError(folder.empty() ? "/" : folder) != 0) return std::nullopt;
  return joined;
}

}  // namespace

std::optional<std::string> ResolveHostPath(const std::string& path, const std::string& knownFolder,
                                           const std::string& knownResolved) {
  // A path below a folder resolved before starts there: the walk from the
  // root to it would find what it found then.
  std::string_view rest = path;
  std::string resolved;  // "" is the root
  if (!knownFolder.empty() && Inside(path, knownFolder)) {
    rest.remove_prefix(knownFolder.size());
    resolved = knownResolved == "/" ? std::string() : knownResolved;
  }
  // What is left to walk, last component first.
  std::vector<std::string> pending = Components(rest);
  std::reverse(pending.begin(), pending.end());
  bool missing = false;
  int links = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      resolved = Parent(resolved);
      continue;
    }
    std::string next = resolved + "/" + part;
    if (!missing) {
      struct stat st;
      if (::lstat(next.c_str(), &st) != 0) {
        missing = true;
      } else if (S_ISLNK(st.st_mode)) {
        if (++links > kMaxLinks) return std::nullopt;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n < 0) return std::nullopt;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] == '/') resolved.clear();
        std::vector<std::string> linked = Components(target);
        for (auto it = linked.rbegin(); it != linked.rend(); ++it) pending.push_back(*it);
        continue;
      }
    }
    resolved = std::move(next);
  }
  return resolved.empty() ? std::string("/") : resolved;
}

bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$",
                                                  "CONOUT$", "CLOCK$"};
  for (std::string_view device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

Containment::Containment(const std::string& machineFolder,
                         const std::vector<std::string>& writableHostFolders)
    : given_(WithoutTrailingSlash(machineFolder)), machine_(ResolvedFolder(machineFolder)) {
  for (const std::string& folder : writableHostFolders) {
    if (!folder.empty() && folder[0] == '/') writable_.push_back(ResolvedFolder(folder));
  }
}

std::optional<std::string> Containment::Resolve(const std::string& hostPath) const {
  // Below the machine folder the path is taken from the folder's resolved
  // form, as the walk takes it.
  std::string below = hostPath;
  if (Inside(hostPath, given_)) below = machine_ + hostPath.substr(given_.size());
  if (auto plain = ResolvedWithoutLinks(below)) return plain;
  return ResolveHostPath(hostPath, given_, machine_);
}

std::optional<std::string> Containment::Refusal(const std::string& hostPath,
                                                bool followLast) const {
  std::optional<std::string> resolved;
  const size_t slash = hostPath.rfind('/');
  if (followLast || slash == std::string::npos || slash + 1 == hostPath.size()) {
    resolved = Resolve(hostPath);
  } else if (auto folder = Resolve(slash == 0 ? "/" : hostPath.substr(0, slash))) {
    const std::string name = hostPath.substr(slash + 1);
    if (name == "." || name == "..") {
      resolved = Resolve(hostPath);
    } else {
      resolved = (*folder == "/" ? "" : *folder) + "/" + name;
    }
  }
  if (!resolved) return "outside the machine";
  if (Inside(*resolved, machine_)) {
    // The machine's own files are written by the machine alone.
    const std::string rest = resolved->substr(std::min(resolved->size(), machine_.size() + 1));
    const std::string first = rest.substr(0, rest.find('/'));
    if (first.empty() || first == "registry" || first.rfind("machine.ini", 0) == 0 ||
        first.rfind("journal.log", 0) == 0) {
      return "machine file";
    }
    return std::nullopt;
  }
  for (const std::string& folder : writable_) {
    if (Inside(*resolved, folder)) return std::nullopt;
  }
  return "outside the machine";
}

}  // namespace qm::platform::sandbox
