/*
 * Maps the sandboxed engine's Windows paths to host paths below the machine folder, and host paths
 * back to Windows paths. Absolute() turns a text into a WinPath, a root plus components with "."
 * and ".." applied; a relative path is resolved against the host's working directory, which
 * WindowsPath() maps back first. Redirect() can swap System32 for SysWOW64. HostPath() then picks
 * the host folder for the root and matches each component against the real entries ignoring case,
 * falling back to generated 8.3 names from SortedEntries() and ShortNames(). The code page passed
 * to the constructor is held by reference, so it must outlive the object.
 */
#include "sandbox/machine_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

namespace {

// Folders of System32 that the 32-bit redirection leaves alone.
constexpr const char* kExemptFromRedirection[] = {"catroot", "catroot2", "driverstore", "logfiles",
                                                  "spool"};

// Control characters and the seven reserved punctuation marks. HostPath() refuses any component
// holding one, so such a name never reaches the host file system. Separators need no test here
// because they were already split off.
bool InvalidInName(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
         c == '*';
}

// Windows ignores trailing dots and blanks, so "a. " names the same entry as "a". A part made only
// of dots and blanks comes back empty, and AppendParts() then drops it.
std::string TrimTrailingDotsAndBlanks(const std::string& part) {
  size_t end = part.size();
  while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' ')) --end;
  return part.substr(0, end);
}

// Splits `rest` at backslashes and applies each part to `parts`. Empty parts from doubled
// separators and "." vanish, and ".." pops the last part but never goes below the root. Example:
// parts {"a","b"} with rest "..\c.\.\d" gives {"a","c","d"}.
void AppendParts(std::vector<std::string>& parts, std::string_view rest) {
  size_t pos = 0;
  // The `<=` takes the text after the last separator, or the whole text when there is none. An
  // empty rest yields one empty part, which is skipped.
  while (pos <= rest.size()) {
    size_t end = rest.find('\\', pos);
    if (end == std::string_view::npos) end = rest.size();
    std::string part(rest.substr(pos, end - pos));
    // Moves past the separator. After the last part, pos becomes size()+1, which ends the loop.
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Trimming comes after the ".." test, because trimming first would reduce ".." to nothing. A
    // part such as "..." trims to empty and is dropped instead of climbing.
    part = TrimTrailingDotsAndBlanks(part);
    if (!part.empty()) parts.push_back(part);
  }
}

// lstat looks at the entry itself without following a final symbolic link, so a dangling link
// still counts as existing.
bool Exists(const std::string& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0;
}

// The host folder `base` with the first `count` names below it.
std::string Joined(const std::string& base, const std::vector<std::string>& names, size_t count) {
  // With count 0 the result is base alone. For the Z: root the base is empty, so every joined path
  // starts with "/".
  std::string path = base;
  for (size_t i = 0; i < count; ++i) path += "/" + names[i];
  return path;
}

// True when `path` is `folder` itself (rest cleared) or lies below it. The check on the following
// character keeps "/m/drive_cx" from counting as inside "/m/drive_c". An empty folder never
// matches.
bool StartsWithFolder(const std::string& path, const std::string& folder, std::string* rest) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  if (path.size() == folder.size()) {
    rest->clear();
    return true;
  }
  if (path[folder.size()] != '/') return false;
  *rest = path.substr(folder.size() + 1);
  return true;
}

// The attribute file and its temporary twin while it is rewritten.
bool IsAttributeFile(const std::string& hostName) {
  // A prefix comparison, so every host name that begins with the attribute file's name is hidden
  // from listings.
  return hostName.compare(0, std::string_view(kAttributeFileName).size(), kAttributeFileName) == 0;
}

// Makes a host path absolute against the process's working directory and lexically normal, without
// resolving links. It strips trailing slashes, except that a lone "/" stays. If the working
// directory cannot be read, a relative path stays relative.
std::string Normalised(const std::string& hostPath) {
  std::filesystem::path p(hostPath);
  if (p.is_relative()) {
    std::error_code ec;
    p = std::filesystem::current_path(ec) / p;
  }
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// ASCII letters and digits, the listed punctuation, and every byte from 0x80 up. ShortNamePart()
// upper-cases the high bytes through the code page.
bool ShortNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The characters a short name keeps of a long name part.
std::string ShortNamePart(std::string_view part, const CodePage& cp, size_t limit) {
  std::string out;
  for (char ch : part) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '.') continue;
    out += ShortNameChar(c) ? static_cast<char>(cp.Upper(c)) : '_';
    if (out.size() == limit) break;
  }
  return out;
}

}  // namespace

// The root already ends in a backslash, so separators go only between parts. An empty parts list
// yields the bare root, such as "C:\".
std::string WinPath::Text() const {
  std::string text = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += parts[i];
  }
  return text;
}

// windows_ is set in the body because Absolute() reads cp_ and, for a relative folder, machine_
// through WindowsPath(). If the folder is no path, windows_ stays empty and Redirect() changes
// nothing.
MachinePaths::MachinePaths(const std::string& machineFolder, const CodePage& cp,
                           bool is64BitMachine, const std::string& windowsFolder)
    : machine_(Normalised(machineFolder)), cp_(cp), is64_(is64BitMachine) {
  windows_ = Absolute(windowsFolder);
}

// WindowsPath() always returns a rooted text starting with a backslash after the root, so
// Absolute() does not call back into this method. When the working directory cannot be read, the
// result is the bare root "C:\".
std::optional<WinPath> MachinePaths::CurrentDirectory() const {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return WinPath{"C:\\", {}};
  return Absolute(WindowsPath(cwd.string()));
}

std::optional<WinPath> MachinePaths::Absolute(const std::string& path) const {
  std::string s = path;
  // Slashes become backslashes first, so ParseRoot() and AppendParts() deal with a single
  // separator.
  std::replace(s.begin(), s.end(), '/', '\\');
  if (s.empty()) return std::nullopt;

  WinPath out;
  const PathRoot root = ParseRoot(s);
  std::string_view rest = std::string_view(s).substr(root.end);
  if (root.kind == PathRoot::Kind::kDevice) return std::nullopt;
  if (root.kind == PathRoot::Kind::kShare) {
    if (root.server.empty() || root.share.empty()) return std::nullopt;
    out.root = "\\\\" + std::string(root.server) + "\\" + std::string(root.share) + "\\";
  } else if (root.kind == PathRoot::Kind::kDrive) {
    // The drive letter is upper-cased through the code page. Anything outside A to Z makes the
    // text no path.
    auto letter = static_cast<unsigned char>(cp_.Upper(static_cast<unsigned char>(root.drive[0])));
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    out.root = std::string(1, static_cast<char>(letter)) + ":\\";
    if (rest.empty() || rest[0] != '\\') {
      // "C:name" is relative to the drive's current folder, which is only
      // known for the drive of the current directory.
      auto cwd = CurrentDirectory();
      // Another drive's current folder is unknown, so "D:x" resolves from D:'s root unless D:
      // holds the current directory.
      if (cwd && SameText(cwd->root, out.root, cp_)) out.parts = cwd->parts;
    }
  } else {
    // With no root, a leading backslash means the current drive's root and anything else means the
    // current folder. Example: with the current directory at C:\a, "\b" gives C:\b and "b" gives
    // C:\a\b.
    auto cwd = CurrentDirectory();
    if (!cwd) return std::nullopt;
    out.root = cwd->root;
    if (s[0] != '\\') out.parts = cwd->parts;
    // No root text was consumed, so the whole text is parsed. A leading backslash yields an empty
    // first part, which AppendParts() skips.
    rest = s;
  }
  AppendParts(out.parts, rest);
  return out;
}

// Acts only on a 64-bit machine with a known Windows folder, for paths strictly below it on the
// same root, compared ignoring case. With C:\Windows (k = 1), C:\Windows\System32\x.dll becomes
// C:\Windows\SysWOW64\x.dll and Sysnative\x becomes System32\x. System32\drivers\etc\hosts is left
// alone.
WinPath MachinePaths::Redirect(const WinPath& path) const {
  if (!is64_ || !windows_ || !SameText(path.root, windows_->root, cp_)) return path;
  size_t k = windows_->parts.size();
  if (path.parts.size() <= k) return path;
  for (size_t i = 0; i < k; ++i) {
    if (!SameText(path.parts[i], windows_->parts[i], cp_)) return path;
  }
  WinPath out = path;
  // Sysnative is rewritten with no exemption checks.
  if (SameText(path.parts[k], "Sysnative", cp_)) {
    out.parts[k] = "System32";
    return out;
  }
  if (!SameText(path.parts[k], "System32", cp_)) return path;
  // Exemptions apply only below System32. "drivers" is exempt only together with "etc", so the
  // rest of drivers is redirected.
  if (path.parts.size() > k + 1) {
    const std::string& sub = path.parts[k + 1];
    for (const char* exempt : kExemptFromRedirection) {
      if (SameText(sub, exempt, cp_)) return path;
    }
    if (SameText(sub, "drivers", cp_) && path.parts.size() > k + 2 &&
        SameText(path.parts[k + 2], "etc", cp_)) {
      return path;
    }
  }
  out.parts[k] = "SysWOW64";
  return out;
}

// Every share maps to the one unc folder, and HostPath() adds the server and share names below it.
// Z: maps to an empty base, so Z:\x becomes "/x". Example: "C:\" gives machine_ + "/drive_c".
std::optional<std::string> MachinePaths::RootFolder(const std::string& root) const {
  if (StartsWith(root, "\\\\")) return machine_ + "/unc";
  if (root.size() < 2) return std::nullopt;
  char letter = static_cast<char>(cp_.Lower(static_cast<unsigned char>(root[0])));
  if (letter == 'z') return std::string();
  return machine_ + "/drive_" + letter;
}

std::optional<std::string> MachinePaths::HostPath(const std::string& path, bool redirect) const {
  auto win = Absolute(path);
  if (!win) return std::nullopt;
  // Redirection is applied before mapping, and only when the caller asks for it.
  return HostPath(redirect ? Redirect(*win) : *win);
}

std::optional<std::string> MachinePaths::HostPath(const WinPath& path) const {
  auto base = RootFolder(path.root);
  if (!base) return std::nullopt;
  std::vector<std::string> parts;
  if (StartsWith(path.root, "\\\\")) {
    // Takes "server\share" out of "\\server\share\"; the two names become the first components
    // under unc.
    std::string inner = path.root.substr(2, path.root.size() - 3);
    size_t sep = inner.find('\\');
    parts.push_back(inner.substr(0, sep));
    parts.push_back(inner.substr(sep + 1));
  }
  parts.insert(parts.end(), path.parts.begin(), path.parts.end());

  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const auto& part : parts) {
    for (char c : part) {
      // Any reserved character, or a component named as the attribute file (ignoring case), makes
      // the whole path no path.
      if (InvalidInName(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (SameText(part, kAttributeFileName, cp_)) return std::nullopt;
    names.push_back(cp_.ToUtf8(part));
  }
  // What exists as spelled needs no matching: a path that exists as given
  // costs one look-up, a new name in an existing folder two. Every folder
  // above an entry that exists exists too, so the search from the end
  // stops where a walk from the root would start matching.
  size_t spelled = names.size();
  while (spelled > 0 && !Exists(Joined(*base, names, spelled))) --spelled;
  std::string current = Joined(*base, names, spelled);
  // Components after the spelled prefix are resolved one by one, each against the folder found so
  // far.
  for (size_t i = spelled; i < parts.size(); ++i) {
    std::string candidate = current + "/" + names[i];
    // At i == spelled the spelled name is known to be missing, so it goes straight to matching;
    // later names are first tried as spelled. Example: names {"Program Files","foo"} with host
    // "program files/Foo" match as "program files", then "Foo".
    if (i == spelled || !Exists(candidate)) {
      // An empty `current` is the Z: root, which is listed as "/".
      auto match = FindEntry(current.empty() ? "/" : current, parts[i]);
      if (!match) {
        // Nothing below a missing folder can exist: the rest is taken as
        // given, which is the name a create call will use.
        for (size_t k = i; k < names.size(); ++k) current += "/" + names[k];
        break;
      }
      // The host's spelling replaces the given one, so later components are looked up in the real
      // folder.
      candidate = current + "/" + *match;
    }
    current = std::move(candidate);
  }
  return current.empty() ? "/" : current;
}

// Two passes. The first compares each entry's 8-bit name in host order and stops at the first
// match. The second, only for names containing '~', compares the generated 8.3 names.
std::optional<std::string> MachinePaths::FindEntry(const std::string& hostFolder,
                                                   const std::string& name) const {
  // In host order first: the first of several spellings that differ only in
  // case is as good as any, and most look-ups end here.
  if (DIR* dir = ::opendir(hostFolder.c_str())) {
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
      std::string entry = e->d_name;
      if (entry == "." || entry == ".." || IsAttributeFile(entry)) continue;
      if (SameText(WindowsName(entry), name, cp_)) {
        found = entry;
        break;
      }
    }
    ::closedir(dir);
    if (found) return found;
  }
  if (name.find('~') == std::string::npos) return std::nullopt;
  // Short names depend on the listing order.
  auto entries = SortedEntries(hostFolder);
  // shorts is parallel to entries, so index i leads from a matched short name back to its host
  // entry.
  auto shorts = ShortNames(entries);
  for (size_t i = 0; i < shorts.size(); ++i) {
    if (SameText(shorts[i], name, cp_)) return entries[i];
  }
  return std::nullopt;
}

std::string MachinePaths::WindowsPath(const std::string& hostPath) const {
  std::string host = Normalised(hostPath);
  std::string root;
  std::string rest;
  std::string drives = machine_ + "/drive_";
  if (host.compare(0, drives.size(), drives) == 0 && host.size() > drives.size()) {
    char letter = host[drives.size()];
    std::string driveFolder = drives + letter;
    // StartsWithFolder() makes sure "drive_c" is a whole name, so "drive_cx" falls through to Z:.
    if (letter >= 'a' && letter <= 'y' && StartsWithFolder(host, driveFolder, &rest)) {
      root = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
    }
  }
  std::string uncRest;
  if (root.empty() && StartsWithFolder(host, machine_ + "/unc", &uncRest)) {
    // Only a path with both server and share is a share path.
    auto server = uncRest.find('/');
    // server > 0 rules out an empty server name.
    if (server != std::string::npos && server > 0) {
      auto share = uncRest.find('/', server + 1);
      std::string shareName = uncRest.substr(
          server + 1, share == std::string::npos ? std::string::npos : share - server - 1);
      if (!shareName.empty()) {
        root = "\\\\" + cp_.FromUtf8(uncRest.substr(0, server)) + "\\" + cp_.FromUtf8(shareName) +
               "\\";
        rest = share == std::string::npos ? "" : uncRest.substr(share + 1);
      }
    }
  }
  if (root.empty()) {
    root = "Z:\\";
    // The leading slash is dropped because the root supplies the backslash, so "/" becomes "Z:\".
    rest = host.size() > 1 ? host.substr(1) : "";
  }
  std::string text = root + cp_.FromUtf8(rest);
  // Only the text after the root is converted, turning host separators into backslashes.
  std::replace(text.begin() + static_cast<std::ptrdiff_t>(root.size()), text.end(), '/', '\\');
  return text;
}

// Pairs each host name with its upper-case 8-bit name as key. Sorting the pairs orders by key,
// then by host name on ties, which fixes the order that ShortNames() numbers by.
std::vector<std::string> MachinePaths::SortedEntries(const std::string& hostFolder) const {
  std::vector<std::pair<std::string, std::string>> keyed;
  if (DIR* dir = ::opendir(hostFolder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || IsAttributeFile(name)) continue;
      keyed.emplace_back(UpperCase(WindowsName(name), cp_), name);
    }
    ::closedir(dir);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

// Valid 8.3 names are kept and record an empty stem. Any other name loses its leading dots and
// takes its extension from after the last dot. It is then numbered by how many earlier generated
// names share its stem. Example: sorted "Program Data" and "Program Files" give "PROGRA~1" and
// "PROGRA~2".
std::vector<std::string> MachinePaths::ShortNames(const std::vector<std::string>& entries) const {
  std::vector<std::string> shorts;
  std::vector<std::string> stems;  // "PROGRA" + ".EXT" of each generated name
  for (const auto& entry : entries) {
    std::string name = WindowsName(entry);
    if (IsShortName(name)) {
      shorts.push_back(name);
      stems.emplace_back();
      continue;
    }
    std::string body = name;
    size_t firstChar = body.find_first_not_of('.');
    // A name made only of dots leaves an empty body, which ends up as base "_".
    body = firstChar == std::string::npos ? std::string() : body.substr(firstChar);
    size_t dot = body.rfind('.');
    std::string ext = dot == std::string::npos ? "" : ShortNamePart(body.substr(dot + 1), cp_, 3);
    std::string base = ShortNamePart(body.substr(0, dot), cp_, 6);
    if (base.empty()) base = "_";
    std::string stem = base + (ext.empty() ? "" : "." + ext);
    int n = 1 + static_cast<int>(std::count(stems.begin(), stems.end(), stem));
    stems.push_back(stem);
    std::string tail = "~" + std::to_string(n);
    // From n = 10 the tail takes three characters, so the prefix shrinks to keep eight, as in
    // "PROGR~10".
    std::string prefix = base.substr(0, std::min(base.size(), 8 - tail.size()));
    shorts.push_back(prefix + tail + (ext.empty() ? "" : "." + ext));
  }
  return shorts;
}

// The base runs to the first dot and must be 1 to 8 characters; the extension after it may be at
// most 3 characters and may not be empty. A second dot fails because ShortNameChar() rejects '.'.
// Example: "readme.txt" is valid, while "a.b.c" and "file." are not.
bool IsShortName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext) {
    if (!ShortNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool MatchesWildcard(const std::string& name, const std::string& pattern, const CodePage& cp) {
  // "*" and "*.*" match every name, including names without a dot.
  if (pattern == "*" || pattern == "*.*") return true;
  return MatchesUpperWildcard(UpperCase(name, cp), UpperCase(pattern, cp));
}

bool MatchesUpperWildcard(std::string_view n, std::string_view p) {
  if (p == "*" || p == "*.*") return true;
  // "*." asks for names without an extension: such a name is matched as if
  // it ended in a dot.
  std::string dotted;
  // Example: "*." matches "README" because it is compared as "README.", but it does not match
  // "A.TXT".
  if (!p.empty() && p.back() == '.' && n.find('.') == std::string_view::npos) {
    dotted = std::string(n) + '.';
    n = dotted;
  }
  // Greedy match with backtracking: starP is the last '*' seen and starN the name position it
  // currently covers up to. On a mismatch the star swallows one more character. Example: "A?C*"
  // matches "ABCDE".
  size_t ni = 0, pi = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++ni;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace qm::platform::sandbox
