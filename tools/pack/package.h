// The package folder: the engine copy with the payload appended, the
// resource archive, the archive library, the data folder and the installer
// files, and the way back from a package to its payload.
#ifndef QUILLMARK_TOOLS_PACK_PACKAGE_H
#define QUILLMARK_TOOLS_PACK_PACKAGE_H

#include <filesystem>
#include <optional>
#include <string>

namespace qm::pack {

struct BuildOptions {
  std::filesystem::path project;
  std::filesystem::path output;
  std::filesystem::path engine;
  std::filesystem::path archiveLibrary;  // empty: tul.lib beside the engine
  // Broken packages, for testing the engine's start-up failures.
  bool writeArchive = true;
  bool writePayload = true;
  // The script passes the engine's compilation check, names only commands
  // the engine knows, and the product and revision codes are identifiers
  // (script_check.h). Off only to build a package that tests the engine's
  // own refusals.
  bool check = true;
  // An output folder that is not empty is emptied first; without this it
  // is refused, so that no stale file of an earlier build stays behind.
  bool replace = false;
  // SOURCE_DATE_EPOCH: no archive entry is later than this.
  std::optional<int64_t> latestTime;
};

// Builds the package; returns the path of the engine copy.
std::filesystem::path BuildPackage(const BuildOptions& options);

// The executable of a package: `path` itself, or in a package folder the
// one file beside tul.lib that carries a payload.
std::filesystem::path FindPackageExecutable(const std::filesystem::path& path);

// The bytes after the image end of an executable; fails for a file that is
// not an executable image.
std::string ReadAppendedPayload(const std::filesystem::path& executable);

}  // namespace qm::pack

#endif
