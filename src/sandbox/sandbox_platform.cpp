/*
 * Builds the sandbox machine from a host folder and hands it to the engine through CreatePlatform.
 * Members are built in declaration order, each from the profile, code page, clock and journal
 * built before it, and the gated members wrap the plain services behind faults_. After
 * construction the machine reports unreadable or refused profile values, fills in whichever of
 * machine.ini, registry/ and drive_c/ were missing, and reports unreadable registry files. Flush
 * saves the registry; it runs on destruction and, through the process's callback, before the
 * process ends itself.
 */
#include "sandbox/sandbox_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "sandbox/close_signals.h"
#include "sandbox/default_machine.h"
#include "sandbox/host_files.h"
#include "sandbox/terminal_lines.h"

namespace qm::platform {
namespace sandbox {

namespace {

// Makes folder_ absolute and normalized so every path joined to it is stable; if absolute() fails
// the folder is normalized as given. With the working folder /home and "m/./x/", lexically_normal
// gives "/home/m/x/" and the loop drops the slash, giving "/home/m/x".
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder, ec);
  std::string text = (ec ? std::filesystem::path(folder) : p).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// True for anything stat can reach, a file or a folder alike.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The profile of the machine, writing the default machine.ini first when
// the machine has none.
MachineProfile PrepareProfile(const std::string& folder) {
  std::error_code ec;
  // Errors are ignored: if the folder or the default file cannot be made, ReadHostFile finds
  // nothing and the profile is parsed from an empty text.
  std::filesystem::create_directories(folder, ec);
  std::string ini = folder + "/machine.ini";
  if (!Exists(ini)) ReplaceHostFile(ini, DefaultProfileText());
  return LoadProfile(IniFile::Parse(ReadHostFile(ini).value_or("")));
}

// An empty path or a missing file gives default answers, the latter journaled; a file with
// unreadable lines is journaled but still used.
Answers LoadAnswers(const std::string& path, const CodePage& cp, Journal& journal) {
  if (path.empty()) return Answers(cp);
  auto text = ReadHostFile(path);
  if (!text) {
    journal.Record("Answers.Missing", {{"file", cp.FromUtf8(path)}});
    return Answers(cp);
  }
  IniFile answers = IniFile::Parse(*text);
  if (!answers.UnreadableLines().empty()) {
    journal.Record("Answers.UnreadableLines",
                   {{"file", cp.FromUtf8(path)},
                    {"count", std::to_string(answers.UnreadableLines().size())},
                    {"lines", JoinNumbers(answers.UnreadableLines())}});
  }
  return Answers(answers, cp);
}

}  // namespace

// Puts a comma only between numbers, so an empty list gives an empty string.
std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

// The three fresh flags are initialized before profile_, whose PrepareProfile writes machine.ini,
// so freshProfile_ sees the folder as it was; this relies on the member order in the header.
SandboxPlatform::SandboxPlatform(const std::string& machineFolder, const std::string& answersFile)
    : folder_(AbsoluteFolder(machineFolder)),
      freshProfile_(!Exists(folder_ + "/machine.ini")),
      freshRegistry_(!Exists(folder_ + "/registry")),
      freshDrive_(!Exists(folder_ + "/drive_c")),
      profile_(PrepareProfile(folder_)),
      profile_file_(folder_ + "/machine.ini"),
      cp_(CodePage::ForNumber(profile_.ansiCodePage)),
      clock_(profile_.clockStart),
      journal_(folder_ + "/journal.log", cp_, clock_),
      paths_(folder_, cp_, profile_.is64Bit, profile_.Folder("Windows")),
      files_(paths_, profile_.Folder("Temp"), profile_.disks),
      registry_(folder_ + "/registry", cp_, profile_.is64Bit),
      system_(profile_),
      environment_(profile_, cp_),
      answers_(LoadAnswers(answersFile, cp_, journal_)),
      ui_(answers_, journal_, clock_,
          DisplayTraits{profile_.visualStyles, profile_.composition, profile_.dpi},
          profile_.version.IsNT() && profile_.version.AtLeast(6, 1), profile_.screenWidth,
          profile_.screenHeight),
      process_(paths_, journal_, [this] { Flush(); }),
      libraries_(files_, process_, journal_),
      shell_(profile_, files_, journal_),
      installer_(profile_, cp_),
      services_(registry_, profile_file_, profile_, cp_, journal_),
      programs_(profile_file_, profile_, process_, services_, files_, cp_, journal_),
      ini_(files_, profile_.Folder("Windows"), cp_),
      links_(files_, cp_),
      odbc_(registry_, files_, cp_),
      assemblies_(files_, profile_.Folder("Windows"), cp_),
      faults_(profile_.ini, cp_, journal_),
      gatedFiles_(files_, faults_),
      gatedRegistry_(registry_, faults_),
      gatedIni_(ini_, faults_),
      gatedServices_(services_, faults_),
      gatedLinks_(links_, faults_),
      gatedOdbc_(odbc_, faults_),
      gatedAssemblies_(assemblies_, faults_) {
  // Done here because clock_ and files_ are built before registry_ and cannot receive it in their
  // constructors.
  clock_.UseRegionalSettings(&registry_);
  files_.Contain(&journal_, profile_.writableHostFolders);
  files_.UseRegistry(&registry_);
  if (const auto& lines = profile_.ini.UnreadableLines(); !lines.empty()) {
    journal_.Record("Profile.UnreadableLines", {{"file", "machine.ini"},
                                                {"count", std::to_string(lines.size())},
                                                {"lines", JoinNumbers(lines)}});
  }
  // Each refused profile value is journaled with its key and value in the machine's code page,
  // plus the default used when the profile supplied one.
  for (const ProfileProblem& problem : profile_.problems) {
    JournalFields fields = {{"section", problem.section},
                            {"key", cp_.FromUtf8(problem.key)},
                            {"value", cp_.FromUtf8(problem.value)},
                            {"reason", problem.reason}};
    if (!problem.replacement.empty()) {
      fields.emplace_back("default", cp_.FromUtf8(problem.replacement));
    }
    journal_.Record("Profile.Refused", fields);
  }
  // An incomplete machine is completed; what exists is never changed.
  bool fresh = freshProfile_ || freshRegistry_ || freshDrive_;
  if (fresh) {
    std::error_code ec;
    std::filesystem::create_directories(folder_ + "/drive_c", ec);
    CreateDefaultFolders(files_, profile_);
    CreateVersionedSystemFiles(files_, profile_);
  }
  if (freshRegistry_) {
    std::error_code ec;
    std::filesystem::create_directories(folder_ + "/registry", ec);
    // The whole default fill must stay between these two calls, so the registry is filled with
    // saving held off.
    registry_.DeferSaving(true);
    FillDefaultRegistry(registry_, profile_);
    registry_.DeferSaving(false);
  }
  if (fresh) {
    // Tells which parts were newly defaulted and which were kept from the folder.
    journal_.Record("Machine.Completed", {{"release", profile_.release},
                                          {"profile", freshProfile_ ? "default" : "kept"},
                                          {"registry", freshRegistry_ ? "default" : "kept"},
                                          {"drive", freshDrive_ ? "default" : "kept"}});
  }
  // Read after the default fill, so only files that failed to load are listed.
  for (const auto& file : registry_.Unreadable()) {
    journal_.Record("Registry.UnreadableLines", {{"file", file.file},
                                                 {"count", std::to_string(file.lines.size())},
                                                 {"lines", JoinNumbers(file.lines)}});
  }
}

// Only the registry is saved here; TerminateSelf skips destructors, which is why the process also
// holds a flush callback.
SandboxPlatform::~SandboxPlatform() { Flush(); }

void SandboxPlatform::ReleaseFilesInUse() {
  faults_.ReleaseAll();
  // Returns an empty string for every entry of [InUse], which EditSection takes as dropping the
  // line, as SandboxPrograms::Save does for ended programs.
  profile_file_.EditSection("InUse", [](const IniEntry&) -> std::optional<std::string> {
    return std::string();
  });
}

void SandboxPlatform::Flush() { registry_.Flush(); }

std::string MachineFolderFromEnvironment() {
  // A set but empty QUILLMARK_MACHINE is ignored; with HOME unset or empty the folder is
  // "./.quillmark/machine".
  if (const char* machine = std::getenv("QUILLMARK_MACHINE"); machine && *machine) return machine;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.quillmark/machine";
}

}  // namespace sandbox

std::unique_ptr<Platform> CreatePlatform() {
  // Caught before the machine opens: a signal from then on closes the run.
  sandbox::CatchCloseSignals();
  // An unset QUILLMARK_ANSWERS gives an empty path, so every question takes its default.
  const char* answers = std::getenv("QUILLMARK_ANSWERS");
  auto machine = std::make_unique<sandbox::SandboxPlatform>(
      sandbox::MachineFolderFromEnvironment(), answers ? answers : "");
  if (const char* limit = std::getenv("QUILLMARK_TIME_LIMIT"); limit && *limit) {
    char* end = nullptr;
    // Only a whole decimal number up to UINT32_MAX is accepted: "90" sets ninety seconds and "0"
    // clears the limit, while "90s" stops end at 's' and is journaled as refused.
    const unsigned long seconds = std::strtoul(limit, &end, 10);
    if (end && *end == '\0' && seconds <= UINT32_MAX) {
      machine->MachineProcess().SetTimeLimit(static_cast<uint32_t>(seconds));
    } else {
      machine->MachineJournal().Record("Profile.Refused", {{"section", "environment"},
                                                           {"key", "QUILLMARK_TIME_LIMIT"},
                                                           {"value", limit},
                                                           {"reason", "not a number"}});
    }
  }
  // From here on, journal lines are also written to standard error.
  if (sandbox::TerminalLinesWanted()) machine->MachineJournal().EchoTo(STDERR_FILENO);
  return machine;
}

}  // namespace qm::platform
