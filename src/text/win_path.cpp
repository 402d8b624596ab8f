#include "text/win_path.h"

namespace qm {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

namespace {

// Index just past the last separator or drive colon; 0 when there is none.
size_t NameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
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

std::string ExtractRoot(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    std::string root(path.substr(0, 2));
    return root + "\\";
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share\ : two components after the leading pair.
    size_t server_end = path.find_first_of("\\/", 2);
    if (server_end == std::string_view::npos) return IncludeTrailingBackslash(path);
    size_t share_end = path.find_first_of("\\/", server_end + 1);
    if (share_end == std::string_view::npos) return IncludeTrailingBackslash(path);
    return std::string(path.substr(0, share_end + 1));
  }
  return std::string();
}

std::string ParentFolder(std::string_view path) {
  std::string trimmed = ExcludeTrailingBackslash(path);
  std::string root = ExtractRoot(path);
  if (!root.empty() && IncludeTrailingBackslash(trimmed).size() <= root.size()) return "";
  std::string parent = ExtractFilePath(trimmed);
  return parent.empty() ? parent : IncludeTrailingBackslash(parent);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  size_t skip = 0;
  while (skip < name.size() && IsPathSeparator(name[skip])) ++skip;
  return IncludeTrailingBackslash(folder) + std::string(name.substr(skip));
}

}  // namespace qm
