// A package project: the readable folder an author keeps under version
// control (docs/package-source.md describes it), read into the payload it
// stands for and the few things the package folder needs besides.
#ifndef QUILLMARK_TOOLS_PACK_PROJECT_H
#define QUILLMARK_TOOLS_PACK_PROJECT_H

#include <filesystem>
#include <string>
#include <vector>

#include "script/setup_payload.h"
#include "translations_reader.h"

namespace qm::pack {

// The file names inside a project folder.
inline constexpr const char* kSettingsFile = "project.ini";
inline constexpr const char* kVariablesFile = "variables.txt";
inline constexpr const char* kPluginCommandsFile = "plugin-commands.txt";
inline constexpr const char* kMediaPasswordsFile = "media-passwords.txt";
inline constexpr const char* kMediaFoldersFile = "media-folders.txt";
inline constexpr const char* kComponentSizesFile = "component-sizes.txt";
inline constexpr const char* kMediaFilesFile = "media-files.txt";
inline constexpr const char* kCommandHeadersFile = "command-headers.txt";
inline constexpr const char* kNativeFilesFile = "native-files.txt";
inline constexpr const char* kSourceMapFile = "source-map.txt";
inline constexpr const char* kTranslationsFile = "translations.txt";
inline constexpr const char* kEngineMessagesFile = "engine-messages.txt";
inline constexpr const char* kSupportFolder = "support";
inline constexpr const char* kDataFolder = "data";

struct Project {
  // Parameters hold "$" where the engine reads "$"; the payload writer
  // escapes them. The reader rebuilds every hashed list in the project's
  // code page once the settings have named it.
  SetupPayload payload{CodePage::Windows1252()};
  std::string outputName = "setup.exe";
  std::vector<std::string> scriptFiles;
  // Files the builder adds to the resource archive: the translation tables.
  std::vector<GeneratedFile> supportFiles;
  // The engine message file appended to the package's archive library, in
  // the package's code page with CR LF lines; empty for none.
  std::string engineMessages;
};

// With `check`, a script the engine would refuse or not understand, and
// product or revision codes of the wrong form, fail the reading
// (script_check.h); without it they pass, for packages that test the
// engine's own refusals.
Project ReadProject(const std::filesystem::path& folder, bool check = true);

// The sum of the sizes of the files under `folder` (0 when it is missing).
uint64_t FolderFileSize(const std::filesystem::path& folder);

// "setup.exe" -> "setup": the archive and installer files are named after it.
std::string OutputBaseName(const std::string& outputName);

}  // namespace qm::pack

#endif
