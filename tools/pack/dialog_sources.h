// The wizard dialogs of a project: dialogs/<name>.dfm in the readable text
// notation of forms and, beside each, its rules file dialogs/<name>.dfm.tulf.
// The builder compiles them into the definition files the engine reads from
// the resource archive; --explain turns those back into the text.
#ifndef QUILLMARK_TOOLS_PACK_DIALOG_SOURCES_H
#define QUILLMARK_TOOLS_PACK_DIALOG_SOURCES_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project_writer.h"
#include "seven_zip_writer.h"
#include "text/code_page.h"

namespace qm::pack {

inline constexpr const char* kDialogsFolder = "dialogs";

// One compiled definition and one rules file (empty when the project has
// none) per dialog, named for the archive's top folder. Fails on a text the
// notation does not allow and on a dialog the engine would refuse.
std::vector<ArchiveEntry> CompileDialogs(const std::filesystem::path& folder, const CodePage& cp,
                                         std::optional<int64_t> latestTime);

// The text notation of a compiled definition. Throws PackError.
std::string ExplainDialog(std::string_view definition, const CodePage& cp);

// The dialogs in a package's resource archive as project files
// (dialogs/<name>.dfm and non-empty rules files); what cannot be read is
// reported in `notes`.
std::vector<ProjectFile> ExplainArchiveDialogs(const std::filesystem::path& archive,
                                               const CodePage& cp, std::vector<std::string>& notes);

}  // namespace qm::pack

#endif
