#include "sandbox/sandbox_programs.h"

#include <optional>

#include "sandbox/host_files.h"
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

std::string Field(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? Trim(fields[i]) : std::string();
}

// The key and value of an entry line, by the reader's rules.
std::optional<IniEntry> EntryOf(const std::string& trimmed) {
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return std::nullopt;
  const size_t eq = trimmed.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return IniEntry{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

}  // namespace

SandboxPrograms::SandboxPrograms(std::string machineIni, const MachineProfile& profile,
                                 Process& self, const CodePage& cp, Journal& journal)
    : machineIni_(std::move(machineIni)),
      profile_(profile),
      self_(self),
      cp_(cp),
      journal_(journal) {
  // A machine.ini without the section runs the desktop's shell alone.
  const IniFile defaults = IniFile::Parse("[Processes]\nexplorer.exe=Program Manager; Progman\n");
  const IniSection* section = profile.ini.Section("Processes");
  if (!section) section = defaults.Section("Processes");
  std::vector<std::string> names;
  for (size_t i = 0; i < section->entries.size(); ++i) {
    const IniEntry& entry = section->entries[i];
    Line line;
    line.key = entry.key;
    line.value = entry.value;
    const std::string exeName = cp.FromUtf8(entry.key);
    int known = IndexOfText(names, exeName, cp);
    if (known < 0) {
      known = static_cast<int>(names.size());
      names.push_back(exeName);
    }
    line.exeName = names[static_cast<size_t>(known)];
    line.process = kFirstProcessId + 4 * static_cast<uint32_t>(known);
    const std::vector<std::string> fields = Split(entry.value, ";");
    line.hasWindow = !Trim(entry.value).empty();
    line.window = {kFirstWindow + 4 * i, cp.FromUtf8(Field(fields, 0)),
                   cp.FromUtf8(Field(fields, 1))};
    line.isProtected = SameAscii(Field(fields, 2), "protected");
    lines_.push_back(std::move(line));
  }
}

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
  for (const ServiceProfile& s : profile_.services) {
    if (SameText(s.name, service, cp_)) return s.state;
  }
  return std::nullopt;
}

bool SandboxPrograms::EndProcess(uint32_t id, uint32_t) {
  std::lock_guard lock(mutex_);
  if (!Running(id)) return false;
  for (const Line& line : lines_) {
    if (line.process == id && line.isProtected) {
      journal_.Record("Process.EndRefused", {{"name", line.exeName}, {"id", std::to_string(id)}});
      return false;
    }
  }
  EndLocked(id, "ended");
  Save();
  return true;
}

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
    if (line.gone || !line.hasWindow || line.window.handle != window) continue;
    line.gone = true;
    journal_.Record(
        "Window.Close",
        {{"name", line.exeName}, {"title", line.window.title}, {"class", line.window.className}});
    if (!Running(line.process)) {
      journal_.Record("Process.End", {{"name", line.exeName},
                                      {"id", std::to_string(line.process)},
                                      {"reason", "last window closed"}});
    }
    Save();
    return;
  }
}

bool SandboxPrograms::RequestRestart() {
  journal_.Record("Machine.Restart");
  return true;
}

void SandboxPrograms::Save() {
  const std::optional<std::string> file = ReadHostFile(machineIni_);
  if (!file) return;
  const std::string& text = *file;
  std::string out;
  bool inSection = false, seenSection = false;
  // Each line of the list stands for the first unclaimed file line like it,
  // so lines written by hand meanwhile are kept.
  std::vector<bool> claimed(lines_.size(), false);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string raw = text.substr(pos, end - pos);
    pos = end;
    const std::string trimmed = Trim(raw);
    if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
      // Only the first [Processes] section is the machine's list.
      inSection =
          !seenSection && SameAscii(Trim(trimmed.substr(1, trimmed.size() - 2)), "Processes");
      seenSection = seenSection || inSection;
    } else if (auto entry = inSection ? EntryOf(trimmed) : std::nullopt) {
      bool gone = false;
      for (size_t i = 0; i < lines_.size(); ++i) {
        if (claimed[i] || lines_[i].key != entry->key || lines_[i].value != entry->value) continue;
        claimed[i] = true;
        gone = lines_[i].gone;
        break;
      }
      if (gone) continue;
    }
    out += raw;
  }
  ReplaceHostFile(machineIni_, out);
}

}  // namespace qm::platform::sandbox
