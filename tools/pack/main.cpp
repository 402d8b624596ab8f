// quillmark-pack: builds a package folder from a project folder, or shows
// what a package's payload holds as project files.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "script/setup_payload.h"
#include "dialog_sources.h"
#include "pack_error.h"
#include "package.h"
#include "project_text.h"
#include "project.h"
#include "project_writer.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using qm::pack::PackError;

// Printed to stdout for --help, and to stderr with exit code 2 for a build command line of the
// wrong shape.
constexpr const char* kUsage =
    "usage: quillmark-pack [options] PROJECT OUTPUT\n"
    "       quillmark-pack --explain PACKAGE [--to FOLDER]\n"
    "\n"
    "Builds the package folder OUTPUT from the project folder PROJECT.\n"
    "  --engine PATH            engine executable to copy (default: quillmark beside this tool)\n"
    "  --archive-library PATH   tul.lib to copy (default: the one beside the engine)\n"
    "  --replace                empty OUTPUT first when it is not empty\n"
    "  --no-res                 leave the resource archive out (a broken package)\n"
    "  --no-payload             append no payload (a broken package)\n"
    "  --unchecked              pack a script the engine would refuse (a broken package)\n"
    "--explain prints the payload of PACKAGE (the executable or its folder) and the\n"
    "dialogs of its resource archive as the project files they stand for; --to\n"
    "writes them into FOLDER instead. --explain NAME.dfm prints one compiled dialog.\n";

// Reads the /proc/self/exe link for the tool's own folder; when the link cannot be read, the
// current folder is used instead, so the default engine is then ./quillmark.
fs::path OwnFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

// Unset or empty gives nullopt; otherwise the value becomes options.latestTime, which the archive
// entries' times are derived with.
std::optional<int64_t> SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (!value || !*value) return std::nullopt;
  char* end = nullptr;
  const long long seconds = std::strtoll(value, &end, 10);
  // strtoll must consume the whole text: "120" gives 120, while "12s" or "120 " throws.
  if (*end != '\0') throw PackError("SOURCE_DATE_EPOCH is not a number of seconds");
  return seconds;
}

// A single compiled dialog: its text notation. Outside a package nothing
// names its code page; packages are built for Windows-1252 unless their
// project says otherwise.
int ExplainDefinition(const fs::path& definition) {
  std::cout << qm::pack::ExplainDialog(qm::pack::ReadFileBytes(definition),
                                       qm::CodePage::Windows1252());
  return 0;
}

// A regular file ending in .dfm, in any ASCII case, is explained alone; anything else is taken as
// a package executable or its folder. The payload is parsed and explained, then the dialogs of the
// archive beside the executable are added, decoded in the payload's code page.
int Explain(const fs::path& package, const std::optional<fs::path>& to) {
  if (fs::is_regular_file(package) && qm::SameAscii(package.extension().string(), ".dfm")) {
    if (to) throw PackError("--to needs a package, not a single dialog");
    return ExplainDefinition(package);
  }
  const fs::path executable = qm::pack::FindPackageExecutable(package);
  const std::string text = qm::pack::ReadAppendedPayload(executable);
  // A payload is whatever follows the executable image, so an empty text means nothing was
  // appended.
  if (text.empty()) throw PackError(executable.string() + " carries no payload");
  qm::SetupPayload payload(qm::CodePage::Windows1252());  // ReadPayload rebinds it
  const qm::PayloadReadResult read = qm::ReadPayload(text, payload);
  qm::pack::ExplainedProject project =
      qm::pack::ExplainPayload(payload, executable.filename().string());
  // A truncated payload is still explained; the note that says so goes first so it is seen before
  // the others.
  if (read.status == qm::PayloadStatus::kTruncated) {
    project.notes.insert(project.notes.begin(), "the payload ends in section " +
                                                    std::to_string(read.truncatedInSection) +
                                                    "; later sections are shown empty");
  }
  // The archive is looked for under the same base name plus ".res" that BuildPackage gives it.
  const fs::path archive = executable.parent_path() /
                           (qm::pack::OutputBaseName(executable.filename().string()) + ".res");
  for (qm::pack::ProjectFile& file : qm::pack::ExplainArchiveDialogs(
           archive, qm::CodePage::ForNumber(static_cast<int>(payload.codePage)), project.notes)) {
    project.files.push_back(std::move(file));
  }
  // Notes go to stderr, so stdout carries only file contents.
  for (const std::string& note : project.notes) std::cerr << "note: " << note << "\n";
  if (to) {
    // A non-empty target is refused, so no existing file is overwritten; missing folders, the
    // target included, are created file by file.
    if (fs::exists(*to) && !fs::is_empty(*to)) throw PackError(to->string() + " is not empty");
    for (const qm::pack::ProjectFile& file : project.files) {
      const fs::path target = *to / file.name;
      fs::create_directories(target.parent_path());
      qm::pack::WriteFileBytes(target, file.content);
    }
    return 0;
  }
  for (const qm::pack::ProjectFile& file : project.files) {
    // Without --to, each file is printed after a "==> name <==" header line.
    std::cout << "==> " << file.name << " <==\n" << file.content << "\n";
  }
  return 0;
}

// Options and positionals may come in any order. value() consumes the next argument and throws
// when there is none, as for "--engine" given last. Any other argument starting with '-' is
// refused.
int Run(const std::vector<std::string>& args) {
  qm::pack::BuildOptions options;
  std::optional<fs::path> explain, to;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw PackError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--engine") {
      options.engine = value();
    } else if (arg == "--archive-library") {
      options.archiveLibrary = value();
    } else if (arg == "--no-res") {
      options.writeArchive = false;
    } else if (arg == "--no-payload") {
      options.writePayload = false;
    } else if (arg == "--unchecked") {
      options.check = false;
    } else if (arg == "--replace") {
      options.replace = true;
    } else if (arg == "--explain") {
      explain = value();
    } else if (arg == "--to") {
      to = value();
    } else if (arg == "--help" || arg == "-h") {
      // Help returns at once, so arguments after it are not looked at.
      std::cout << kUsage;
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      throw PackError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (explain) {
    // --explain does not combine with PROJECT and OUTPUT; --to is only meaningful with it.
    if (!positional.empty()) throw PackError("--explain takes no other arguments");
    return Explain(*explain, to);
  }
  // A build needs exactly PROJECT and OUTPUT, and --to belongs only with --explain.
  if (positional.size() != 2 || to) {
    std::cerr << kUsage;
    return 2;
  }
  options.project = positional[0];
  options.output = positional[1];
  // By default the engine is the file named quillmark in this tool's folder.
  if (options.engine.empty()) options.engine = OwnFolder() / "quillmark";
  options.latestTime = SourceDateEpoch();
  const fs::path executable = qm::pack::BuildPackage(options);
  std::cout << "wrote " << executable.string() << "\n";
  return 0;
}

}  // namespace

// Exit codes: 0 on success, 2 for a wrong command line, 1 when Run throws; PackError and any other
// standard exception both end as one line prefixed with the tool's name.
int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const PackError& error) {
    std::cerr << "quillmark-pack: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "quillmark-pack: " << error.what() << "\n";
  }
  return 1;
}
