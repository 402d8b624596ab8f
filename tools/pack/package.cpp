/*
 * Builds a package folder from a project, and reads the payload appended to a package's
 * executable. BuildPackage reads and checks the project and compiles the archive entries before
 * touching the output folder. It writes the resource archive to a staged file beside that folder.
 * Only then does it prepare the folder and place the executable, the archive, the archive library,
 * the data folder and installer files in it. ReadAppendedPayload returns what follows the
 * executable image, and FindPackageExecutable uses it to pick the one executable in a folder that
 * carries a payload.
 */
#include "package.h"

#include <algorithm>
#include <fstream>

#include "bootstrap/image_end.h"
#include "dialog_sources.h"
#include "pack_error.h"
#include "payload_writer.h"
#include "project.h"
#include "project_text.h"
#include "seven_zip_writer.h"
#include "text/text.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArchiveLibrary = "tul.lib";

// Whether `inner` is `outer` or lies inside it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // weakly_canonical resolves dot segments and the links in the parts that exist, so a project
  // named "out/../out/src" or reached through a link still counts as inside "out". Inner lies
  // within outer when all of outer's elements begin inner's: "/a/b/c" is within "/a/b", "/a/bc" is
  // not, and equal paths count.
  const fs::path a = fs::weakly_canonical(inner), b = fs::weakly_canonical(outer);
  auto [stop, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return stop == b.end();
}

void PrepareOutputFolder(const fs::path& output, const fs::path& project, bool replace) {
  // Emptying the output folder must never delete the sources.
  if (IsWithin(project, output)) {
    throw PackError("the output folder " + output.string() + " holds the project folder");
  }
  std::error_code error;
  // The error_code overload returns false when existence cannot be checked; create_directories
  // below then throws for that path.
  if (fs::exists(output, error)) {
    if (!fs::is_directory(output)) throw PackError(output.string() + " is not a folder");
    if (!fs::is_empty(output)) {
      if (!replace) {
        throw PackError(output.string() + " is not empty (--replace empties it first)");
      }
      // Only the folder's contents are removed, not the folder itself.
      for (const fs::directory_entry& entry : fs::directory_iterator(output)) {
        fs::remove_all(entry.path());
      }
    }
  }
  fs::create_directories(output);
}

void CopyFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  // A failed copy becomes a PackError carrying the system's message.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error)
    throw PackError("cannot copy " + from.string() + " to " + to.string() + ": " + error.message());
}

// The support files beside the compiled dialogs, all in name order; a
// support file may not stand in for a dialog of the project. Archive names
// are UTF-8, which no 8-bit code page folds: only A to Z ignore case.
void AddSupportFiles(std::vector<ArchiveEntry>& entries, const fs::path& support,
                     std::optional<int64_t> latestTime) {
  // Support names are compared with the dialog entries ignoring ASCII case, so support/A.DFM
  // clashes with dialogs/a.dfm. A clash throws rather than letting one file shadow the other.
  std::vector<ArchiveEntry> files = CollectArchiveEntries(support, latestTime);
  for (const ArchiveEntry& file : files) {
    for (const ArchiveEntry& dialog : entries) {
      if (SameAscii(file.name, dialog.name)) {
        throw PackError(std::string(kSupportFolder) + "/" + file.name + " and the dialog in " +
                        kDialogsFolder + "/ would both be " + dialog.name + " in the archive");
      }
    }
  }
  entries.insert(entries.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  // The order is plain byte order, so upper case sorts first: "B.txt" comes before "a.dfm".
  std::stable_sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
    return a.name < b.name;
  });
}

// The translation tables go to the archive's root beside support/'s files,
// which must not hold tables of their own.
void AddGeneratedFiles(std::vector<ArchiveEntry>& entries, const Project& project,
                       const BuildOptions& options) {
  // With no tables there is nothing to add, and the clash check is skipped.
  if (project.supportFiles.empty()) return;
  // At this point entries holds the dialogs and support files, so a table is compared with both.
  for (const ArchiveEntry& entry : entries) {
    for (const GeneratedFile& file : project.supportFiles) {
      if (SameAscii(entry.name, file.name)) {
        throw PackError(std::string(kSupportFolder) + "/" + entry.name + " would be replaced by the table " +
                        "made from " + kTranslationsFile);
      }
    }
  }
  // Every table gets the time of the translations file, as ArchiveTimeOf gives it under
  // latestTime.
  const uint64_t time = ArchiveTimeOf(options.project / kTranslationsFile, options.latestTime);
  for (const GeneratedFile& file : project.supportFiles) {
    ArchiveEntry entry;
    entry.name = file.name;
    entry.data = file.bytes;
    entry.modified = time;
    entry.attributes = kArchiveAttribute;
    entries.push_back(std::move(entry));
  }
}

// A file made before its place exists; removed unless moved there.
class StagedFile {
 public:
  explicit StagedFile(fs::path path) : path_(std::move(path)) {
    // An output folder named without a folder ("pkg") stages in the
    // current one.
    if (!path_.parent_path().empty()) fs::create_directories(path_.parent_path());
  }
  ~StagedFile() {
    std::error_code error;
    // Without MoveTo the staged file is removed, so a failed build leaves no partial archive
    // beside the output folder; an error of that removal is ignored.
    if (!moved_) fs::remove(path_, error);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  const fs::path& Path() const { return path_; }
  void MoveTo(const fs::path& target) {
    std::error_code error;
    fs::rename(path_, target, error);
    // A failed rename throws with moved_ still false, so the destructor still removes the staged
    // file.
    if (error) throw PackError("cannot move " + path_.string() + " to " + target.string());
    moved_ = true;
  }

 private:
  fs::path path_;
  bool moved_ = false;
};

// The engine's bytes, with the payload appended unless --no-payload is given. The execute bits are
// added for owner, group and others, and the permissions already there are kept.
fs::path WriteExecutable(const Project& project, const BuildOptions& options) {
  std::string image = ReadFileBytes(options.engine);
  if (options.writePayload) image += WritePayload(project.payload);
  const fs::path target = options.output / project.outputName;
  WriteFileBytes(target, image);
  fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
  return target;
}

}  // namespace

fs::path BuildPackage(const BuildOptions& options) {
  // Everything that can fail on the project's side fails before the output
  // folder is touched.
  const Project project = ReadProject(options.project, options.check);
  // The payload is written once here and the result discarded, so that a WritePayload failure
  // comes before the output folder is touched; WriteExecutable writes it again.
  if (options.writePayload) WritePayload(project.payload);
  // Unless --archive-library names it, tul.lib is taken from the engine's folder.
  const fs::path library = options.archiveLibrary.empty()
                               ? options.engine.parent_path() / kArchiveLibrary
                               : options.archiveLibrary;
  if (!fs::is_regular_file(options.engine)) {
    throw PackError("no engine at " + options.engine.string() + " (--engine names it)");
  }
  if (!fs::is_regular_file(library)) {
    throw PackError("no archive library at " + library.string() + " (--archive-library names it)");
  }
  const std::string base = OutputBaseName(project.outputName);
  const fs::path support = options.project / kSupportFolder;
  std::vector<ArchiveEntry> entries = CompileDialogs(
      options.project / kDialogsFolder,
      CodePage::ForNumber(static_cast<int>(project.payload.codePage)), options.latestTime);
  if (fs::is_directory(support)) AddSupportFiles(entries, support, options.latestTime);
  AddGeneratedFiles(entries, project, options);
  // The archive is written beside the output folder and moved in once the
  // folder is prepared: reading the project's files can still fail.
  fs::path outputFolder = options.output.lexically_normal();
  // "out/pkg/" stays "out/pkg/" after normalising, which has no filename; parent_path turns it
  // into "out/pkg". The archive is then staged as "out/pkg.res.partial", beside the output folder
  // rather than inside it, where PrepareOutputFolder would remove it.
  if (!outputFolder.has_filename()) outputFolder = outputFolder.parent_path();
  StagedFile archive(outputFolder.concat(".res.partial"));
  // With --no-res no archive is written, and the staged path is never created.
  if (options.writeArchive) WriteSevenZip(entries, archive.Path());

  // Only from here on is the output folder emptied, created or written.
  PrepareOutputFolder(options.output, options.project, options.replace);
  const fs::path executable = WriteExecutable(project, options);
  // The archive goes in as <base>.res, the name Explain looks for beside the executable.
  if (options.writeArchive) archive.MoveTo(options.output / (base + ".res"));
  CopyFile(library, options.output / kArchiveLibrary);
  if (!project.engineMessages.empty()) {
    // The engine reads its messages from the bytes after the library's image.
    WriteFileBytes(options.output / kArchiveLibrary,
                   ReadFileBytes(options.output / kArchiveLibrary) + project.engineMessages);
  }
  const fs::path data = options.project / kDataFolder;
  // The project's data folder is copied with all its subfolders; the output folder was just
  // emptied, so nothing is already there.
  if (fs::is_directory(data)) {
    fs::copy(data, options.output / kDataFolder, fs::copy_options::recursive);
  }
  // Installer files named after the output, <base>.msi and <base>.msp, are copied when the project
  // holds them.
  for (const char* extension : {".msi", ".msp"}) {
    const fs::path installer = options.project / (base + extension);
    if (fs::is_regular_file(installer)) CopyFile(installer, options.output / installer.filename());
  }
  return executable;
}

std::string ReadAppendedPayload(const fs::path& executable) {
  std::ifstream in(executable, std::ios::binary);
  if (!in) throw PackError("cannot read " + executable.string());
  std::error_code error;
  const uint64_t size = fs::file_size(executable, error);
  if (error) throw PackError("cannot read " + executable.string());
  // Clearing the stream's state first lets a read that follows one that reached the end succeed; a
  // short read returns only the bytes it got.
  ReadAtFunction readAt = [&in](uint64_t offset, size_t count) {
    std::string bytes(count, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  };
  const std::optional<uint64_t> end = ImageEnd(readAt, size);
  if (!end) throw PackError(executable.string() + " is not an executable image");
  // Everything from the image's end to the file's size is the payload, empty when nothing is
  // appended.
  return readAt(*end, static_cast<size_t>(size - *end));
}

fs::path FindPackageExecutable(const fs::path& path) {
  // A path that is not a folder is taken as the executable itself.
  if (!fs::is_directory(path)) return path;
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
    // Every regular file except tul.lib is tried; a file that throws PackError is skipped.
    if (!entry.is_regular_file() || entry.path().filename() == kArchiveLibrary) continue;
    try {
      if (!ReadAppendedPayload(entry.path()).empty()) found.push_back(entry.path());
    } catch (const PackError&) {
      // Not an executable: the archive, installer files and the like.
    }
  }
  // Exactly one executable with a payload must be found, so a folder with none or with two is
  // refused.
  if (found.size() != 1) {
    throw PackError(path.string() + (found.empty() ? " holds no executable with a payload"
                                                   : " holds several executables with a payload"));
  }
  return found.front();
}

}  // namespace qm::pack
