/*
 * Compiles a project's dialogs folder into archive entries, and turns the compiled dialogs in a
 * package's resource archive back into project text. CompileDialogs checks every file in the
 * folder. It then takes each .dfm through the text parser, the dialog build check and the resource
 * writer, and pairs it with a rules entry converted to the package's code page.
 * ExplainArchiveDialogs lists the archive and extracts only the top-level dialog and rules entries
 * into a temporary folder. It then turns them into UTF-8 text through ExplainDialog. On the
 * explain side a failing dialog becomes a note, while on the compile side every problem throws
 * PackError.
 */
#include "dialog_sources.h"

#include <stdlib.h>

#include <algorithm>

#include "dialogs/dialog_model.h"
#include "dialogs/form_text.h"
#include "pack_error.h"
#include "project_text.h"
#include "text/text.h"
#include "tul_api.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefinitionExtension = ".dfm";
constexpr std::string_view kRulesExtension = ".dfm.tulf";

// The name a message shows, as the file sits in the project: "x.dfm" becomes "dialogs/x.dfm".
std::string DisplayName(const std::string& file) { return std::string(kDialogsFolder) + "/" + file; }

// Rules are compared with property texts in the package's code page.
std::string RulesBytes(const fs::path& path, const CodePage& cp) {
  std::string text = ReadFileBytes(path);
  // A leading UTF-8 byte order mark is dropped, so it is neither converted into the code page nor
  // kept as part of the rules.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.erase(0, 3);
  bool lossless = true;
  // FromUtf8 puts '?' for a character the code page cannot hold and clears lossless; such a text
  // is refused below, so the '?' never reaches the archive.
  std::string bytes = cp.FromUtf8(text, '?', &lossless);
  if (!lossless) {
    throw PackError(DisplayName(path.filename().string()) + ": a character the code page " +
                    std::to_string(cp.Number()) + " lacks");
  }
  return bytes;
}

// Parses the text notation, then runs the engine's own form build purely as a check and discards
// its result, and only then writes the binary resource. Parse errors carry the line, as in
// "dialogs/x.dfm:12: message".
std::string CompileDefinition(const fs::path& path, const CodePage& cp) {
  const std::string name = DisplayName(path.filename().string());
  FormObject form;
  try {
    form = FormFromText(ReadFileBytes(path), cp);
  } catch (const FormTextError& error) {
    throw PackError(name + ":" + std::to_string(error.Line()) + ": " + error.Message());
  }
  // The engine loads what the designer loads: refuse the rest here.
  try {
    BuildDialogForm(form, cp);
  } catch (const DialogDefinitionError& error) {
    throw PackError(name + ": " + error.what());
  }
  return WriteFormResource(form);
}

// A temporary folder that is removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "qm-explain-XXXXXX").string();
    // mkdtemp replaces the X's in place with a unique suffix and creates the folder, so pattern
    // then holds the real path; on failure the constructor throws before path_ is set.
    if (!mkdtemp(pattern.data())) throw PackError("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind without a message.
    fs::remove_all(path_, error);
  }
  // Copying is deleted so that only one object ever removes the folder.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A name without a backslash is taken to lie in the archive's top folder; dialog names below a
// subfolder are ignored.
bool IsTopLevel(std::string_view name) { return name.find('\\') == std::string_view::npos; }

}  // namespace

std::vector<ArchiveEntry> CompileDialogs(const fs::path& folder, const CodePage& cp,
                                         std::optional<int64_t> latestTime) {
  std::vector<ArchiveEntry> entries;
  // A project without a dialogs folder yields no entries.
  if (!fs::is_directory(folder)) return entries;
  std::vector<fs::path> definitions;
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    const std::string file = item.path().filename().string();
    // Every file must be x.dfm or an x.dfm.tulf with its x.dfm beside it; anything else throws,
    // including a subfolder named x.dfm, which fails is_regular_file.
    if (EndsWith(LowerCase(file, cp), kRulesExtension)) {
      const std::string base = file.substr(0, file.size() - kRulesExtension.size());
      if (!fs::is_regular_file(folder / (base + std::string(kDefinitionExtension)))) {
        throw PackError(DisplayName(file) + ": no dialog " + base + ".dfm beside it");
      }
    } else if (EndsWith(LowerCase(file, cp), kDefinitionExtension) && item.is_regular_file()) {
      definitions.push_back(item.path());
    } else {
      throw PackError(DisplayName(file) + ": only <name>.dfm and <name>.dfm.tulf belong here");
    }
  }
  // Sorting by path makes the entry order, and so the archive, independent of the order in which
  // the directory is listed.
  std::sort(definitions.begin(), definitions.end());
  for (const fs::path& path : definitions) {
    const std::string file = path.filename().string();
    ArchiveEntry definition;
    definition.name = file;
    definition.data = CompileDefinition(path, cp);
    definition.modified = ArchiveTimeOf(path, latestTime);
    definition.attributes = kArchiveAttribute;
    // The rules entry starts as a copy of the definition, so it shares its time and attributes;
    // only the name, the data and, when a rules file exists, the time differ. A dialog without
    // rules still gets an empty entry: "a.dfm" yields "a.dfm" and an empty "a.dfm.tulf".
    ArchiveEntry rules = definition;
    rules.name = file + ".tulf";
    const fs::path rulesPath = folder / rules.name;
    rules.data = fs::is_regular_file(rulesPath) ? RulesBytes(rulesPath, cp) : "";
    if (fs::is_regular_file(rulesPath)) rules.modified = ArchiveTimeOf(rulesPath, latestTime);
    entries.push_back(std::move(definition));
    entries.push_back(std::move(rules));
  }
  return entries;
}

std::string ExplainDialog(std::string_view definition, const CodePage& cp) {
  try {
    // Stream errors become a PackError with the reader's detail in parentheses.
    return FormToText(ReadFormResource(definition), cp);
  } catch (const FormStreamError& error) {
    throw PackError(std::string(error.what()) + " (" + error.Detail() + ")");
  }
}

std::vector<ProjectFile> ExplainArchiveDialogs(const fs::path& archive, const CodePage& cp,
                                               std::vector<std::string>& notes) {
  std::vector<ProjectFile> files;
  // A missing archive gives no files and no note; an archive that cannot be opened or extracted
  // gives one note and no files, so the rest of --explain still runs.
  if (!fs::is_regular_file(archive)) return files;
  TulArchiveEntry* entries = nullptr;
  int32_t count = 0;
  const intptr_t handle = OpenListArchive(archive.c_str(), 0, nullptr, 0, 0, 0, "", &entries, &count);
  if (handle == 0) {
    notes.push_back(archive.filename().string() + " cannot be read (archive error " +
                    std::to_string(GetLastArchiveError()) + "); its dialogs are not shown");
    return files;
  }
  std::vector<std::string> wanted;
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = entries[i].name;
    const std::string lower = LowerCase(name, cp);
    if (IsTopLevel(name) && (EndsWith(lower, kDefinitionExtension) || EndsWith(lower, kRulesExtension))) {
      wanted.push_back(name);
    }
  }
  // The listing is read into wanted before the handle is closed.
  CloseListArchive(handle);
  // An archive without dialogs needs no temporary folder.
  if (wanted.empty()) return files;
  // Sorting puts x.dfm before x.dfm.tulf and makes the output order stable.
  std::sort(wanted.begin(), wanted.end());

  TemporaryFolder folder;
  std::vector<const char*> names;
  // These pointers point into wanted, which stays unchanged until extraction ends.
  for (const std::string& name : wanted) names.push_back(name.c_str());
  const TSZW_TARGETFILES targets{names.data(), static_cast<int32_t>(names.size())};
  if (!ExtractArchive(archive.c_str(), 1, folder.Path().c_str(), &targets, 1, "", nullptr, nullptr,
                      nullptr, nullptr)) {
    notes.push_back(archive.filename().string() + " cannot be extracted (archive error " +
                    std::to_string(GetLastArchiveError()) + "); its dialogs are not shown");
    return files;
  }
  // Each entry becomes a file under dialogs/ with its name in UTF-8. A definition that cannot be
  // explained is reported in notes and skipped, so one bad dialog does not hide the others.
  for (const std::string& name : wanted) {
    const std::string bytes = ReadFileBytes(folder.Path() / name);
    const std::string target = std::string(kDialogsFolder) + "/" + cp.ToUtf8(name);
    if (EndsWith(LowerCase(name, cp), kRulesExtension)) {
      // The builder writes an empty rules file for a dialog without one.
      if (!bytes.empty()) files.push_back({target, cp.ToUtf8(bytes)});
      continue;
    }
    try {
      files.push_back({target, ExplainDialog(bytes, cp)});
    } catch (const PackError& error) {
      notes.push_back(target + ": " + error.what());
    }
  }
  return files;
}

}  // namespace qm::pack
