/*
 * Builds the variable list a 32-bit process would see on the profiled machine and serves it behind
 * one mutex. ProfileEnvironment sets the defaults by Windows family, version and bitness. It then
 * applies the profile's own entries and sorts by upper-cased name. SandboxEnvironment starts from
 * that list. Get, Set, Remove and ExpandStrings match names regardless of case through FindLocked,
 * which expects mutex_ to be held. Block returns a sorted "name=value" snapshot.
 */
#include "sandbox/sandbox_environment.h"

#include <algorithm>

#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

std::vector<std::pair<std::string, std::string>> ProfileEnvironment(const MachineProfile& p,
                                                                    const CodePage& cp) {
  std::vector<std::pair<std::string, std::string>> env;
  // An existing name in any letter case has its value replaced and keeps its first spelling, so a
  // profile entry "path" changes the value of "Path".
  auto set = [&env, &cp](const std::string& name, const std::string& value) {
    for (auto& [n, v] : env) {
      if (SameText(n, name, cp)) {
        v = value;
        return;
      }
    }
    env.emplace_back(name, value);
  };
  auto folder = [&p](const char* name) { return ExcludeTrailingBackslash(p.Folder(name)); };
  bool nt = p.version.IsNT();
  // vista means NT version 6 or later.
  bool vista = nt && p.version.major >= 6;
  std::string windows = folder("Windows");
  // The drive part of the Windows folder: "C:\WINDOWS" gives "C:".
  std::string systemDrive = windows.substr(0, 2);
  std::string profile = folder("Profile");

  // A 32-bit process on a 64-bit Windows sees the x86 folders under the
  // usual names and the native ones under the W6432 names.
  set("ProgramFiles", folder("ProgramFilesX86"));
  set("CommonProgramFiles", folder("ProgramFilesCommonX86"));
  if (p.is64Bit) {
    set("ProgramFiles(x86)", folder("ProgramFilesX86"));
    set("ProgramW6432", folder("ProgramFiles"));
    set("CommonProgramFiles(x86)", folder("ProgramFilesCommonX86"));
    set("CommonProgramW6432", folder("ProgramFilesCommon"));
  }
  set("PROCESSOR_ARCHITECTURE", "x86");
  if (p.is64Bit) set("PROCESSOR_ARCHITEW6432", "AMD64");
  set("NUMBER_OF_PROCESSORS", std::to_string(p.processors));
  set("COMPUTERNAME", p.computerName);
  set("USERNAME", p.userName);
  set("windir", windows);
  set("TEMP", folder("Temp"));
  set("TMP", folder("Temp"));
  set("PATHEXT", nt ? ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC" : ".COM;.EXE;.BAT");
  if (nt) {
    std::string system = folder("System");
    set("OS", "Windows_NT");
    set("SystemRoot", windows);
    set("SystemDrive", systemDrive);
    set("ComSpec", system + "\\cmd.exe");
    set("Path", system + ";" + windows + ";" + system + "\\Wbem");
    set("USERPROFILE", profile);
    set("USERDOMAIN", p.computerName);
    set("HOMEDRIVE", profile.substr(0, 2));
    set("HOMEPATH", profile.size() > 2 ? profile.substr(2) : "\\");
    set("LOGONSERVER", "\\\\" + p.computerName);
    set("APPDATA", folder("AppData"));
    // Before Vista the shared data lived in "All Users\Application Data".
    set("ALLUSERSPROFILE", vista ? folder("CommonAppData")
                                 : ExcludeTrailingBackslash(ParentFolder(folder("CommonAppData"))));
  } else {
    set("ComSpec", windows + "\\COMMAND.COM");
    set("PATH", windows + ";" + windows + "\\COMMAND");
    set("winbootdir", windows);
  }
  if (vista) {
    set("LOCALAPPDATA", folder("LocalAppData"));
    set("ProgramData", folder("CommonAppData"));
    set("PUBLIC", folder("Public"));
  }
  // Profile entries come after the defaults, so they override them by name.
  for (const auto& entry : p.environment) {
    const std::string& name = entry.first;
    const std::string& value = entry.second;
    // An empty value removes the variable, so a profile cannot set a variable to an empty value.
    if (value.empty()) {
      env.erase(std::remove_if(env.begin(), env.end(),
                               [&](const auto& e) { return SameText(e.first, name, cp); }),
                env.end());
    } else {
      set(name, value);
    }
  }
  // Sorting by upper-cased name puts "windir" among the W names, not after every upper-case name.
  std::sort(env.begin(), env.end(), [&cp](const auto& a, const auto& b) {
    return UpperCase(a.first, cp) < UpperCase(b.first, cp);
  });
  return env;
}

SandboxEnvironment::SandboxEnvironment(const MachineProfile& profile, const CodePage& cp)
    : cp_(cp), variables_(ProfileEnvironment(profile, cp)) {}

std::vector<std::pair<std::string, std::string>>::iterator SandboxEnvironment::FindLocked(
    const std::string& name) {
  return std::find_if(variables_.begin(), variables_.end(),
                      [&](const auto& v) { return SameText(v.first, name, cp_); });
}

std::optional<std::string> SandboxEnvironment::Get(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = FindLocked(name);
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

bool SandboxEnvironment::Set(const std::string& name, const std::string& value) {
  // Empty names, and names containing '=', are refused because Block writes each variable as
  // name=value.
  if (name.empty() || name.find('=') != std::string::npos) return false;
  std::lock_guard lock(mutex_);
  auto it = FindLocked(name);
  // New names are appended; Block sorts them into place.
  if (it == variables_.end()) {
    variables_.emplace_back(name, value);
  } else {
    it->second = value;
  }
  return true;
}

bool SandboxEnvironment::Remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = FindLocked(name);
  if (it == variables_.end()) return false;
  variables_.erase(it);
  return true;
}

std::string SandboxEnvironment::ExpandStrings(const std::string& text) {
  std::lock_guard lock(mutex_);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    // A '%' without a partner ends the scan, and the rest is copied unchanged.
    if (open == std::string::npos) break;
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    std::string name = text.substr(open + 1, close - open - 1);
    // "%%" has an empty name and is never looked up: "%%" comes out as "%%".
    auto it = name.empty() ? variables_.end() : FindLocked(name);
    if (it != variables_.end()) {
      out += it->second;
      pos = close + 1;
    } else {
      // An unknown name stays; its closing '%' may open the next reference.
      out.append(text, open, close - open);
      // Example: with A unknown and B set to "x", "%A%%B%" gives "%A%x". The '%' after A is tried
      // again as an opener: it first pairs with the next '%' as an empty name, and that one then
      // opens %B%.
      pos = close;
    }
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::vector<std::string> SandboxEnvironment::Block() {
  std::vector<std::pair<std::string, std::string>> variables;
  {
    std::lock_guard lock(mutex_);
    // The list is copied under the lock, so sorting and formatting run without holding it.
    variables = variables_;
  }
  // Windows keeps the block sorted by name, whatever order it was set in.
  std::stable_sort(variables.begin(), variables.end(), [this](const auto& a, const auto& b) {
    return UpperCase(a.first, cp_) < UpperCase(b.first, cp_);
  });
  std::vector<std::string> block;
  for (const auto& [name, value] : variables) block.push_back(name + "=" + value);
  return block;
}

}  // namespace qm::platform::sandbox
