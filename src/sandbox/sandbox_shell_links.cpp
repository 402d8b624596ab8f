/*
 * Builds the facts that the shell link encoder needs about a target, and reads links back. Save
 * gathers the target's root, drive type, path relative to the link's folder, and one item per path
 * component from the sandbox file system, then encodes and writes the bytes. Load decodes a file
 * and, when it holds no absolute target, rebuilds one from the relative path.
 */
#include "sandbox/sandbox_shell_links.h"

#include "sandbox/file_bytes.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

// The components of a path below its root.
std::vector<std::string> Components(const std::string& path, const std::string& root) {
  std::vector<std::string> parts;
  for (std::string& part : Split(path.substr(root.size()), "\\")) {
    // Empty pieces are dropped, so doubled or trailing backslashes add no components.
    if (!part.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace

std::string RelativeLinkPath(const std::string& folder, const std::string& target,
                             const CodePage& cp) {
  const std::string root = ExtractRoot(target);
  // A target with no root, or one on a different root from the folder, gives "".
  if (root.empty() || !SameText(root, ExtractRoot(folder), cp)) return "";
  const std::vector<std::string> from = Components(folder, root);
  const std::vector<std::string> to = Components(target, root);
  size_t common = 0;
  // The test common + 1 < to.size() keeps the target's last component out of the shared part. For
  // example, folder C:\a\b and target C:\a\x.exe give from=[a,b], to=[a,x.exe] and common=1, which
  // yields "..\x.exe".
  while (common < from.size() && common + 1 < to.size() && SameText(from[common], to[common], cp)) {
    ++common;
  }
  // When the whole folder is shared, the result starts with ".\". For example, folder C:\a and
  // target C:\a\x.exe give ".\x.exe".
  std::string relative = common == from.size() ? ".\\" : "";
  for (size_t i = common; i < from.size(); ++i) relative += "..\\";
  for (size_t i = common; i < to.size(); ++i) relative += to[i] + (i + 1 < to.size() ? "\\" : "");
  return relative;
}

LinkTargetFacts SandboxShellLinks::TargetFacts(const std::string& linkPath,
                                               const std::string& target) {
  LinkTargetFacts facts;
  const std::string root = ExtractRoot(target);
  const bool drive = root.size() == 3 && root[1] == ':';
  if (!drive && !StartsWith(root, "\\\\")) return facts;
  // Drive letters are upper-cased, and other roots are kept as written.
  facts.root = drive ? UpperCase(root, cp_) : root;
  facts.driveType = files_.DriveType(root);
  facts.relativePath = RelativeLinkPath(ExtractFilePath(linkPath), target, cp_);
  std::string path = facts.root;
  const std::vector<std::string> parts = Components(target, root);
  for (size_t i = 0; i < parts.size(); ++i) {
    path = JoinPath(path, parts[i]);
    LinkPathItem item;
    item.name = parts[i];
    item.shortName = ExtractFileName(files_.ShortPath(path));
    // When ShortPath gives nothing usable, the short name falls back to the long name.
    if (item.shortName.empty()) item.shortName = item.name;
    // This is the default before Stat: every component but the last is a folder. A found entry
    // replaces it with its real directory bit.
    item.folder = i + 1 < parts.size();
    if (auto entry = files_.Stat(path)) {
      item.folder = entry->attributes & kAttrDirectory;
      item.attributes = entry->attributes;
      item.size = entry->size;
      item.creation = entry->creationTime;
      item.access = entry->lastAccessTime;
      item.write = entry->lastWriteTime;
    } else {
      item.attributes = item.folder ? kAttrDirectory : kAttrArchive;
    }
    facts.items.push_back(std::move(item));
  }
  return facts;
}

Outcome SandboxShellLinks::Save(const std::string& path, const ShellLink& link) {
  auto bytes = EncodeShellLink(link, TargetFacts(path, link.target), cp_);
  // An encoder failure becomes an invalid-parameter outcome, and no file is written.
  if (!bytes) return Outcome(kErrorInvalidParameter);
  return WriteFileBytes(files_, path, *bytes);
}

std::optional<ShellLink> SandboxShellLinks::Load(const std::string& path) {
  auto bytes = ReadWholeFile(files_, path);
  if (!bytes) return std::nullopt;
  auto decoded = DecodeShellLink(*bytes, cp_);
  if (!decoded) return std::nullopt;
  // The stored relative path is used only when the decoded target is empty.
  if (decoded->link.target.empty() && !decoded->relativePath.empty()) {
    decoded->link.target = JoinPath(ExtractFilePath(path), decoded->relativePath);
  }
  return decoded->link;
}

}  // namespace qm::platform::sandbox
