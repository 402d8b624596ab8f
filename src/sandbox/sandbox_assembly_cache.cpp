/*
 * Maps an assembly display name to a folder under WINDOWS\assembly, then copies or deletes files
 * there through the FileSystem given. ParseAssemblyName splits the name. It rejects any name,
 * version, token or culture that could not serve as one folder name. AssemblyFolder builds
 * GAC_xx\NAME\VERSION_CULTURE_TOKEN from the parts. Install and Uninstall both take these two
 * steps before touching any file.
 */
#include "sandbox/sandbox_assembly_cache.h"

#include <algorithm>

#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

constexpr size_t kTokenDigits = 16;

bool IsVersion(const std::string& text) {
  std::vector<std::string> parts = Split(text, ".");
  if (parts.empty() || parts.size() > 4) return false;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 5 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 65535) {
      return false;
    }
  }
  return true;
}

bool IsToken(const std::string& text) {
  return text.size() == kTokenDigits &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// A name that is one folder of the cache, not a path.
bool IsFolderName(const std::string& text) {
  // Rejects '.', '..', path separators, wildcard and other reserved characters, and control
  // characters, so the text stays one folder level below its parent.
  return !text.empty() && text != "." && text != ".." &&
         text.find_first_of("\\/:*?\"<>|") == std::string::npos &&
         std::none_of(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; });
}

// Any other architecture, including empty and MSIL, goes to GAC_MSIL.
std::string CacheFolderFor(const std::string& architecture, const CodePage& cp) {
  if (SameText(architecture, "x86", cp)) return "GAC_32";
  if (SameText(architecture, "AMD64", cp) || SameText(architecture, "IA64", cp)) return "GAC_64";
  return "GAC_MSIL";
}

}  // namespace

std::optional<AssemblyName> ParseAssemblyName(const std::string& displayName, const CodePage& cp) {
  std::vector<std::string> parts = Split(displayName, ",");
  if (parts.empty()) return std::nullopt;
  AssemblyName assembly;
  assembly.name = Trim(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t equals = parts[i].find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string key = Trim(parts[i].substr(0, equals));
    const std::string value = Trim(parts[i].substr(equals + 1));
    if (SameText(key, "Version", cp)) {
      assembly.version = value;
    } else if (SameText(key, "Culture", cp)) {
      assembly.culture = SameText(value, "neutral", cp) ? "" : value;
    } else if (SameText(key, "PublicKeyToken", cp)) {
      assembly.publicKeyToken = LowerCase(value, cp);
    } else if (SameText(key, "processorArchitecture", cp)) {
      assembly.architecture = value;
    }
  }
  if (!IsFolderName(assembly.name) || !IsVersion(assembly.version) ||
      !IsToken(assembly.publicKeyToken) ||
      (!assembly.culture.empty() && !IsFolderName(assembly.culture))) {
    return std::nullopt;
  }
  return assembly;
}

std::string AssemblyFolder(const std::string& windowsFolder, const AssemblyName& assembly,
                           const CodePage& cp) {
  std::string cache =
      JoinPath(windowsFolder, "assembly\\" + CacheFolderFor(assembly.architecture, cp));
  return JoinPath(JoinPath(cache, assembly.name),
                  assembly.version + "_" + assembly.culture + "_" + assembly.publicKeyToken);
}

// Checks run in order: a bad name gives an invalid parameter, then a missing source gives
// file-not-found. An existing target without refresh succeeds without copying. A folder that
// cannot be created is reported as access denied; otherwise the copy's own outcome is returned.
Outcome SandboxAssemblyCache::Install(const std::string& path, const std::string& displayName,
                                      bool refresh) {
  auto assembly = ParseAssemblyName(displayName, cp_);
  if (!assembly) return Outcome(kErrorInvalidParameter);
  if (!FileExists(files_, path)) return Outcome(kErrorFileNotFound);
  const std::string folder = AssemblyFolder(windowsFolder_, *assembly, cp_);
  const std::string target = JoinPath(folder, ExtractFileName(path));
  // The cache keeps an installed assembly unless asked to refresh it.
  if (FileExists(files_, target) && !refresh) return Outcome();
  if (!ForceDirectories(files_, folder)) return Outcome(kErrorAccessDenied);
  return files_.CopyFile(path, target, false);
}

// Subfolders of the version folder are skipped, not deleted, and the first delete or removal that
// fails is returned as is.
Outcome SandboxAssemblyCache::Uninstall(const std::string& displayName) {
  auto assembly = ParseAssemblyName(displayName, cp_);
  if (!assembly) return Outcome(kErrorInvalidParameter);
  const std::string folder = AssemblyFolder(windowsFolder_, *assembly, cp_);
  if (!DirectoryExists(files_, folder)) return Outcome();
  for (const DirectoryEntry& entry : files_.List(folder)) {
    if (entry.attributes & kAttrDirectory) continue;
    if (Outcome removed = files_.DeleteFile(JoinPath(folder, entry.name)); !removed) return removed;
  }
  if (Outcome removed = files_.RemoveDirectory(folder); !removed) return removed;
  // The name's folder goes with its last version; the cache's own stay.
  const std::string nameFolder = ExcludeTrailingBackslash(ParentFolder(folder));
  if (files_.List(nameFolder).empty()) return files_.RemoveDirectory(nameFolder);
  return Outcome();
}

}  // namespace qm::platform::sandbox
