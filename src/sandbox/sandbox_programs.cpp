/*
 * Stands in for the other programs on the machine, read from [Processes] of machine.ini: each
 * entry is one line with an optional window, and entries with the same exe name share one process
 * id. Ending a process or closing a program's last window marks its lines gone and rewrites the
 * section through Save. RunAndWait runs nothing; it only recognizes silent regsvr32 calls and
 * /regserver-style self-registration and gives the exit code such a run would. The listing and
 * ending methods lock mutex_; Running and EndLocked expect it held.
 */
#include "sandbox/sandbox_programs.h"

#include <algorithm>
#include <optional>

#include "text/string_list.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

constexpr uint32_t kFirstProcessId = 1000;
// The engine's own process, which the machine's list does not hold: the
// engine cannot end itself through it.
constexpr uint32_t kEngineProcessId = 4;
constexpr WindowHandle kFirstWindow = 0x10010;

// A missing field is an empty string; present fields are trimmed.
std::string Field(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? Trim(fields[i]) : std::string();
}

// The words of a command line: separated by blanks, a double-quoted part
// held together and its quotes dropped.
std::vector<std::string> CommandLineWords(const std::string& commandLine) {
  // `"C:\Program Files\a.exe" /s x` gives three words with the quotes dropped; `""` gives one
  // empty word, as a quote starts a word; backslashes have no escaping role here.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace

SandboxPrograms::SandboxPrograms(ProfileFile& profileFile, const MachineProfile& profile,
                                 Process& self, ServiceManager& services, FileSystem& files,
                                 const CodePage& cp, Journal& journal)
    : profile_file_(profileFile),
      profile_(profile),
      self_(self),
      services_(services),
      files_(files),
      cp_(cp),
      journal_(journal) {
  // A machine.ini without the section runs the desktop's shell alone.
  const IniFile defaults = IniFile::Parse("[Processes]\nexplorer.exe=Program Manager; Progman\n");
  // When the profile has no [Processes] section, the defaults parsed above are used.
  const IniSection* section = profile.ini.Section("Processes");
  if (!section) section = defaults.Section("Processes");
  std::vector<std::string> names;
  for (size_t i = 0; i < section->entries.size(); ++i) {
    const IniEntry& entry = section->entries[i];
    Line line;
    line.key = entry.key;
    line.value = entry.value;
    const std::string exeName = cp.FromUtf8(entry.key);
    // Process ids follow the order names first appear: explorer.exe, notepad.exe, explorer.exe get
    // 1000, 1004, 1000, and every line of a name keeps its first spelling.
    int known = IndexOfText(names, exeName, cp);
    if (known < 0) {
      known = static_cast<int>(names.size());
      names.push_back(exeName);
    }
    line.exeName = names[static_cast<size_t>(known)];
    line.process = kFirstProcessId + 4 * static_cast<uint32_t>(known);
    const std::vector<std::string> fields = Split(entry.value, ";");
    line.hasWindow = !Trim(entry.value).empty();
    // Window handles follow the entry's position i, not the process, so each line has its own
    // handle; a blank value leaves the line without a window.
    line.window = {kFirstWindow + 4 * i, cp.FromUtf8(Field(fields, 0)),
                   cp.FromUtf8(Field(fields, 1))};
    // The third ';' field marks a line protected; "Shell; Progman; protected" gives title "Shell",
    // class "Progman".
    line.isProtected = SameAscii(Field(fields, 2), "protected");
    lines_.push_back(std::move(line));
  }
}

// A process runs while any of its lines is not gone.
bool SandboxPrograms::Running(uint32_t process) const {
  for (const Line& line : lines_) {
    if (line.process == process && !line.gone) return true;
  }
  return false;
}

std::vector<RunningProcess> SandboxPrograms::Processes() {
  std::lock_guard lock(mutex_);
  std::vector<RunningProcess> processes;
  for (const Line& line : lines_) {
    if (line.gone) continue;
    bool listed = false;
    // One entry per live process id, named by its first live line; the engine is always appended
    // last.
    for (const RunningProcess& p : processes) listed = listed || p.id == line.process;
    if (!listed) processes.push_back({line.process, line.exeName});
  }
  processes.push_back({kEngineProcessId, ExtractFileName(self_.ModulePath())});
  return processes;
}

std::optional<uint32_t> SandboxPrograms::ServiceStateOf(const std::string& computer,
                                                        const std::string& service) {
  std::string name = computer;
  while (StartsWith(name, "\\")) name.erase(0, 1);
  if (!name.empty() && !SameText(name, profile_.computerName, cp_)) return std::nullopt;
  return services_.State(service);
}

bool SandboxPrograms::EndProcess(uint32_t id, uint32_t) {
  std::lock_guard lock(mutex_);
  if (!Running(id)) return false;
  for (const Line& line : lines_) {
    // Any line of the process being protected blocks the end, gone lines included.
    if (line.process == id && line.isProtected) {
      journal_.Record("Process.EndRefused", {{"name", line.exeName}, {"id", std::to_string(id)}});
      return false;
    }
  }
  EndLocked(id, "ended");
  Save();
  return true;
}

// Marks every live line of the process gone and journals the name of the first.
void SandboxPrograms::EndLocked(uint32_t process, const char* reason) {
  std::string name;
  for (Line& line : lines_) {
    if (line.process != process || line.gone) continue;
    line.gone = true;
    if (name.empty()) name = line.exeName;
  }
  journal_.Record("Process.End",
                  {{"name", name}, {"id", std::to_string(process)}, {"reason", reason}});
}

std::vector<TopLevelWindow> SandboxPrograms::TopLevelWindows() {
  std::lock_guard lock(mutex_);
  std::vector<TopLevelWindow> windows;
  for (const Line& line : lines_) {
    if (!line.gone && line.hasWindow) windows.push_back(line.window);
  }
  return windows;
}

// Windows delivers the messages when the program gets to them; here the
// window closes at once, and a program whose last window closed ends.
void SandboxPrograms::PostClose(WindowHandle window) {
  std::lock_guard lock(mutex_);
  for (Line& line : lines_) {
    // Only the first live line with this handle closes; an unknown handle changes and saves
    // nothing.
    if (line.gone || !line.hasWindow || line.window.handle != window) continue;
    line.gone = true;
    journal_.Record(
        "Window.Close",
        {{"name", line.exeName}, {"title", line.window.title}, {"class", line.window.className}});
    // The process end is journaled only when no other live line keeps that process running.
    if (!Running(line.process)) {
      journal_.Record("Process.End", {{"name", line.exeName},
                                      {"id", std::to_string(line.process)},
                                      {"reason", "last window closed"}});
    }
    Save();
    return;
  }
}

// Nothing is executed: a command the machine does not recognize is journaled and yields no exit
// code.
std::optional<uint32_t> SandboxPrograms::RunAndWait(const std::string& commandLine) {
  std::optional<uint32_t> exitCode = RegistrationExitCode(commandLine);
  if (!exitCode) {
    journal_.Record("Program.NotRun", {{"command", commandLine}});
    return std::nullopt;
  }
  journal_.Record("Program.Run", {{"command", commandLine}, {"exit", std::to_string(*exitCode)}});
  return exitCode;
}

bool SandboxPrograms::IsSystemFolder(const std::string& folder) const {
  for (const char* name : {"System", "SystemX86"}) {
    const std::string system = profile_.Folder(name);
    // The folder loses its trailing backslash before the compare, and a System folder missing from
    // the profile never matches.
    if (!system.empty() && SameText(ExcludeTrailingBackslash(folder), system, cp_)) return true;
  }
  return false;
}

std::optional<uint32_t> SandboxPrograms::RegistrationExitCode(const std::string& commandLine) {
  constexpr uint32_t kRegistrationLoadFailed = 3;  // regsvr32's code for a file it cannot load
  const std::vector<std::string> words = CommandLineWords(commandLine);
  if (words.empty()) return std::nullopt;
  const std::string& program = words[0];
  std::vector<std::string> switches, files;
  for (size_t i = 1; i < words.size(); ++i) {
    const bool isSwitch = !words[i].empty() && (words[i][0] == '/' || words[i][0] == '-');
    (isSwitch ? switches : files).push_back(LowerCase(words[i].substr(isSwitch ? 1 : 0), cp_));
  }
  const std::string programName = ExtractFileName(program);
  const std::string programFolder = ExtractFilePath(program);
  if (SameText(programName, "regsvr32.exe", cp_) || SameText(programName, "regsvr32", cp_)) {
    // Searched for, a bare name finds the system's tool too.
    if (!programFolder.empty() && !IsSystemFolder(programFolder)) return std::nullopt;
    // `regsvr32 /s x.dll` and `regsvr32 /s /u x.dll` qualify, giving 0 if x.dll exists and 3 if
    // not; `regsvr32 x.dll` without /s, or with two files, yields nothing.
    const bool silent = std::count(switches.begin(), switches.end(), "s") == 1;
    const bool known = std::all_of(switches.begin(), switches.end(),
                                   [](const std::string& s) { return s == "s" || s == "u"; });
    if (!silent || !known || files.size() != 1) return std::nullopt;
    return FileExists(files_, files[0]) ? 0 : kRegistrationLoadFailed;
  }
  // Any other program must be an existing .exe given exactly one switch, regserver or unregserver,
  // and no other words: `C:\app\srv.exe /RegServer` yields 0.
  if (!SameText(ExtractFileExt(program), ".exe", cp_) || !files.empty() || switches.size() != 1 ||
      (switches[0] != "regserver" && switches[0] != "unregserver") ||
      !FileExists(files_, program)) {
    return std::nullopt;
  }
  return 0;
}

void SandboxPrograms::BroadcastSettingChange(const std::string& setting) {
  journal_.Record("Setting.Changed", {{"setting", setting}});
}

// Only journals the restart; it always reports success.
bool SandboxPrograms::RequestRestart() {
  journal_.Record("Machine.Restart");
  return true;
}

void SandboxPrograms::Save() {
  // Each line of the list stands for the first unclaimed file line like it,
  // so lines written by hand meanwhile are kept.
  std::vector<bool> claimed(lines_.size(), false);
  profile_file_.EditSection("Processes", [&](const IniEntry& entry) -> std::optional<std::string> {
    for (size_t i = 0; i < lines_.size(); ++i) {
      // Returning an empty string drops a claimed file line whose list line is gone, and nullopt
      // leaves it; of two identical file lines, the first is claimed by the first matching list
      // line and the second by the next, so only the gone one is dropped.
      if (claimed[i] || lines_[i].key != entry.key || lines_[i].value != entry.value) continue;
      claimed[i] = true;
      if (lines_[i].gone) return std::string();
      break;
    }
    return std::nullopt;
  });
}

}  // namespace qm::platform::sandbox
