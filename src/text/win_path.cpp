/*
 * Splits Windows path texts into root, folder, name and extension by scanning for separators,
 * drive colons and dots. ParseRoot recognizes drive, share and device roots, including those
 * behind a "\\?\" or "\\.\" prefix. ExtractRoot builds on ParseRoot, and ParentFolder uses
 * ExtractRoot to return nothing for a path that is only its root.
 */
#include "text/win_path.h"

namespace qm {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

namespace {

// The end of the path component starting at `from`.
size_t ComponentEnd(std::string_view path, size_t from) {
  size_t end = from;
  while (end < path.size() && !IsPathSeparator(path[end])) ++end;
  return end;
}

// "server\share" from `from` on.
PathRoot ShareRoot(std::string_view path, size_t from) {
  PathRoot root;
  root.kind = PathRoot::Kind::kShare;
  const size_t serverEnd = ComponentEnd(path, from);
  root.server = path.substr(from, serverEnd - from);
  root.end = serverEnd;
  // Without a separator after the server, the share stays empty and the root ends at the server,
  // so "\\srv" gives the server "srv".
  if (serverEnd < path.size()) {
    const size_t shareEnd = ComponentEnd(path, serverEnd + 1);
    root.share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
    root.end = shareEnd;
  }
  return root;
}

// Index just past the last separator or drive colon; 0 when there is none.
size_t NameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    // The colon counts here so that "C:b.txt" splits into "C:" and "b.txt".
    if (IsPathSeparator(c) || c == ':') return i;
  }
  return 0;
}

}  // namespace

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ExtractBaseName(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t start = NameStart(path);
  // A dot before the start of the name belongs to a folder, as in "C:\a.d\b", so in that case the
  // extension is appended to the whole path.
  size_t dot = path.rfind('.');
  std::string out(dot == std::string_view::npos || dot < start ? path : path.substr(0, dot));
  out.append(ext);
  return out;
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string out(path);
  if (out.empty() || !IsPathSeparator(out.back())) out += '\\';
  return out;
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string out(path);
  while (!out.empty() && IsPathSeparator(out.back())) out.pop_back();
  return out;
}

PathRoot ParseRoot(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    // Any character followed by a colon counts as a drive here, not only a letter.
    return {.kind = PathRoot::Kind::kDrive, .drive = path.substr(0, 2), .end = 2};
  }
  if (path.size() < 2 || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1])) return {};
  const bool prefixed =
      path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsPathSeparator(path[3]);
  if (!prefixed) return ShareRoot(path, 2);
  // After the prefix: "C:", "UNC\server\share", or a device.
  const std::string_view rest = path.substr(4);
  if (rest.size() >= 2 && rest[1] == ':') {
    // The root length is 6: the four prefix characters and the two of the drive.
    return {.kind = PathRoot::Kind::kDrive, .drive = rest.substr(0, 2), .end = 6};
  }
  const size_t first = ComponentEnd(rest, 0);
  const std::string_view name = rest.substr(0, first);
  // Only a first component of exactly "UNC", in any case and followed by a separator, makes a
  // share, and the server is read from just past "UNC\".
  if (first < rest.size() && name.size() == 3 && (name[0] | 0x20) == 'u' &&
      (name[1] | 0x20) == 'n' && (name[2] | 0x20) == 'c') {
    return ShareRoot(path, 4 + first + 1);
  }
  return {.kind = PathRoot::Kind::kDevice, .end = 4 + first};
}

std::string ExtractRoot(std::string_view path) {
  const PathRoot root = ParseRoot(path);
  if (root.kind == PathRoot::Kind::kNone) return std::string();
  return IncludeTrailingBackslash(path.substr(0, root.end));
}

std::string ParentFolder(std::string_view path) {
  std::string trimmed = ExcludeTrailingBackslash(path);
  std::string root = ExtractRoot(path);
  // A folder that is only its root has no parent: "C:\" is trimmed to "C:", and with its backslash
  // given back it is no longer than the root "C:\".
  if (!root.empty() && IncludeTrailingBackslash(trimmed).size() <= root.size()) return "";
  std::string parent = ExtractFilePath(trimmed);
  // Taking the folder path of the trimmed text drops its last component, so "C:\a\b\" gives
  // "C:\a\".
  return parent.empty() ? parent : IncludeTrailingBackslash(parent);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  size_t skip = 0;
  while (skip < name.size() && IsPathSeparator(name[skip])) ++skip;
  return IncludeTrailingBackslash(folder) + std::string(name.substr(skip));
}

}  // namespace qm
