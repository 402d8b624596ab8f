/*
 * Answers the sandbox machine's system queries from its MachineProfile, shaping each answer by the
 * profile's Windows version so that older versions lack what they lacked. SandboxClock gives a
 * tick count and a local time, either the host's or one running on from a pinned start, and
 * formats with the International pictures when it has a registry. ProfileEnvironment builds the
 * variables a process of that version would see, which SandboxEnvironment then holds under a
 * mutex. SandboxProcess reads the host's own executable and command line and maps them to Windows
 * form. SandboxLibraries loads host shared libraries for Windows paths and journals failures.
 */
#include "sandbox/sandbox_services.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sandbox/locale_format.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

WindowsVersion SandboxSystemInfo::Version() {
  WindowsVersion v = profile_.version;
  if (v.platformId == kPlatformWindows9x) {
    // On the 9x family the build field carries major and minor in its high bytes: 4.10 build 2222
    // gives 0x040A08AE.
    v.build = (v.major & 0xFF) << 24 | (v.minor & 0xFF) << 16 | (v.build & 0xFFFF);
  }
  return v;
}

bool SandboxSystemInfo::IsAdministrator() {
  // Before Vista an administrator always ran with full rights.
  if (!profile_.administrator || !profile_.HasGroup(kAdministratorsGroup)) return false;
  // Both the flag and the Administrators group are needed, and on NT 6 and later elevation as
  // well. A non-elevated administrator on 6.0 gets false, while one on 5.1 gets true.
  return profile_.elevated || !profile_.version.IsNT() || profile_.version.major < 6;
}

std::optional<std::string> SandboxSystemInfo::LocaleInfo(uint32_t locale, uint32_t item) {
  // The two default locale ids stand for the profile's locale; any other id is looked up as given.
  if (locale == kLocaleUserDefault || locale == kLocaleSystemDefault) {
    locale = static_cast<uint32_t>(profile_.localeId);
  }
  return LocaleInfoOf(locale, item);
}

bool SandboxSystemInfo::IsElevated() {
  // Elevation exists from Vista on.
  return profile_.elevated && profile_.version.IsNT() && profile_.version.major >= 6;
}

AccountName SandboxSystemInfo::TokenAccount() {
  // The 9x family has no security accounts, only a logon name.
  if (!profile_.version.IsNT()) return {};
  return {profile_.userName, profile_.domain};
}

std::optional<uint64_t> SandboxSystemInfo::PhysicalMemory() {
  // The 64-bit memory status came with Windows 2000.
  if (!profile_.version.IsNT() || profile_.version.major < 5) return std::nullopt;
  return profile_.memoryBytes;
}

// For example, a profile with 4 GB reads here as 2,147,483,647 bytes.
uint64_t SandboxSystemInfo::PhysicalMemory32() {
  // The engine is not large-address aware: the 32-bit status stops at 2 GB.
  return std::min<uint64_t>(profile_.memoryBytes, 0x7FFFFFFF);
}

ScreenInfo SandboxSystemInfo::Screen() {
  return {profile_.screenWidth, profile_.screenHeight, profile_.colorDepth, profile_.dpi};
}

std::optional<uint16_t> SandboxSystemInfo::NativeProcessorArchitecture() {
  // The native query came with Windows XP.
  if (!profile_.version.IsNT() || !profile_.version.AtLeast(5, 1)) return std::nullopt;
  return profile_.processorArchitecture;
}

// Both checks compare the profile's virtualMachine word, ignoring ASCII case.
bool SandboxSystemInfo::InVmware() { return SameAscii(profile_.virtualMachine, "VMware"); }

bool SandboxSystemInfo::InVirtualPc() { return SameAscii(profile_.virtualMachine, "VirtualPC"); }

std::string SandboxSystemInfo::LanguageName(uint32_t languageId) {
  // The low 16 bits of a locale id are its language id, so the profile's own language answers with
  // the profile's name.
  if (languageId == (static_cast<uint32_t>(profile_.localeId) & 0xFFFF)) {
    return profile_.languageName;
  }
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {0x0407, "German (Germany)"},
      {0x0409, "English (United States)"},
      {0x0809, "English (United Kingdom)"},
      {0x040C, "French (France)"},
      {0x0410, "Italian (Italy)"},
      {0x0411, "Japanese (Japan)"},
      {0x0413, "Dutch (Netherlands)"},
      {0x0416, "Portuguese (Brazil)"},
      {0x0419, "Russian (Russia)"},
      {0x0804, "Chinese (Simplified, PRC)"},
      {0x0C0A, "Spanish (Spain, International Sort)"},
  };
  for (const auto& [id, name] : kNames) {
    if (id == languageId) return name;
  }
  // The answer for any id that is neither the profile's language nor in the table.
  return "Language Neutral";
}

SandboxClock::SandboxClock(std::optional<LocalTime> pinnedStart)
    : pinned_(pinnedStart), started_(std::chrono::steady_clock::now()) {}

// Milliseconds of the steady clock plus Offset(), cut to 32 bits, so the count wraps to 0 every
// 2^32 ms, about 49.7 days.
uint32_t SandboxClock::TickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch()) +
            Offset();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

LocalTime SandboxClock::Now() {
  std::tm tm{};
  int millisecond = 0;
  // A pinned start runs on from construction: pinned 2000-01-01 00:00:00 with 90,500 ms elapsed
  // gives 00:01:30.500.
  if (pinned_) {
    std::tm start{};
    start.tm_year = pinned_->year - 1900;
    start.tm_mon = pinned_->month - 1;
    start.tm_mday = pinned_->day;
    start.tm_hour = pinned_->hour;
    start.tm_min = pinned_->minute;
    start.tm_sec = pinned_->second;
    // Counted as UTC so that no daylight-saving change of the host moves it.
    auto elapsed = (std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started_) +
                    Offset())
                       .count();
    // timegm and gmtime_r undo each other, so the fields come back as the pinned values plus the
    // elapsed seconds, with no time zone applied.
    time_t t = ::timegm(&start) + static_cast<time_t>(elapsed / 1000);
    millisecond = static_cast<int>(elapsed % 1000);
    ::gmtime_r(&t, &tm);
  } else {
    // Without a pin, host wall time plus Offset() is read in the host's local zone.
    auto now = std::chrono::system_clock::now() + Offset();
    time_t t = std::chrono::system_clock::to_time_t(now);
    millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    ::localtime_r(&t, &tm);
  }
  LocalTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  // tm_wday counts from Sunday as 0.
  out.dayOfWeek = tm.tm_wday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = millisecond;
  return out;
}

std::string SandboxClock::International(const char* name, const char* fallback) {
  // A string value of HKEY_CURRENT_USER\Control Panel\International. fallback is returned when
  // there is no registry, no such value, or a value that is not a string.
  if (!registry_) return fallback;
  auto value = registry_->GetValue(RootKey::kCurrentUser, "Control Panel\\International", name,
                                   RegistryView::kDefault);
  return value && value->IsString() ? value->data : fallback;
}

std::string SandboxClock::FormatShortDate(const LocalTime& t) {
  return FormatDatePicture(International("sShortDate", "M/d/yyyy"), t);
}

std::string SandboxClock::FormatLongTime(const LocalTime& t) {
  // The AM and PM designators come from the registry too, so a profile can change them along with
  // the picture.
  return FormatTimePicture(International("sTimeFormat", "h:mm:ss tt"), t,
                           International("s1159", "AM"), International("s2359", "PM"));
}

void SandboxClock::Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<std::pair<std::string, std::string>> ProfileEnvironment(const MachineProfile& p) {
  std::vector<std::pair<std::string, std::string>> env;
  // A later set replaces an earlier variable of the same name regardless of case and keeps its
  // place; the list is sorted at the end.
  auto set = [&env](const std::string& name, const std::string& value) {
    for (auto& [n, v] : env) {
      if (SameText(n, name)) {
        v = value;
        return;
      }
    }
    env.emplace_back(name, value);
  };
  // Profile folders with any trailing backslash removed, so "C:\WINDOWS\" becomes "C:\WINDOWS".
  auto folder = [&p](const char* name) { return ExcludeTrailingBackslash(p.Folder(name)); };
  bool nt = p.version.IsNT();
  bool vista = nt && p.version.major >= 6;
  std::string windows = folder("Windows");
  // The drive of the Windows folder, for example "C:".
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
  // PROCESSOR_ARCHITECTURE stays x86 for the 32-bit engine; the native architecture shows only in
  // this W6432 variable.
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
  // Variables that exist from Vista on.
  if (vista) {
    set("LOCALAPPDATA", folder("LocalAppData"));
    set("ProgramData", folder("CommonAppData"));
    set("PUBLIC", folder("Public"));
  }
  for (const auto& entry : p.environment) {
    const std::string& name = entry.first;
    const std::string& value = entry.second;
    // The profile's own variables come last: an empty value deletes the variable, and any other
    // value adds or overrides it.
    if (value.empty()) {
      env.erase(std::remove_if(env.begin(), env.end(),
                               [&name](const auto& e) { return SameText(e.first, name); }),
                env.end());
    } else {
      set(name, value);
    }
  }
  // Sorted by upper-case name; this comparison takes no code page.
  std::sort(env.begin(), env.end(),
            [](const auto& a, const auto& b) { return UpperCase(a.first) < UpperCase(b.first); });
  return env;
}

SandboxEnvironment::SandboxEnvironment(const MachineProfile& profile, const CodePage& cp)
    : cp_(cp), variables_(ProfileEnvironment(profile)) {}

// Case-insensitive in the code page; callers hold mutex_.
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
  // An empty name, or one holding '=', cannot form a NAME=value line of the block, so it is
  // refused.
  if (name.empty() || name.find('=') != std::string::npos) return false;
  std::lock_guard lock(mutex_);
  auto it = FindLocked(name);
  if (it == variables_.end()) {
    // A new variable goes to the end, and Block sorts on output.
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
  // Each pair of '%' marks a name, and an unmatched '%' with all text after it is copied as is.
  // With A unknown and B set to x, "%A%%B%" expands to "%A%x".
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    if (open == std::string::npos) break;
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    std::string name = text.substr(open + 1, close - open - 1);
    // A "%%" pair names nothing and is kept as text.
    auto it = name.empty() ? variables_.end() : FindLocked(name);
    if (it != variables_.end()) {
      out += it->second;
      pos = close + 1;
    } else {
      // An unknown name stays; its closing '%' may open the next reference.
      out.append(text, open, close - open);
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
    // Copied under the lock and sorted outside it.
    variables = variables_;
  }
  // Windows keeps the block sorted by name, whatever order it was set in.
  std::stable_sort(variables.begin(), variables.end(), [this](const auto& a, const auto& b) {
    // stable_sort keeps names that differ only in case in the order they were set.
    return UpperCase(a.first, cp_) < UpperCase(b.first, cp_);
  });
  std::vector<std::string> block;
  for (const auto& [name, value] : variables) block.push_back(name + "=" + value);
  return block;
}

SandboxProcess::SandboxProcess(const MachinePaths& paths, Journal& journal,
                               std::function<void()> flush)
    : paths_(paths), journal_(journal), flush_(std::move(flush)) {}

std::string SandboxProcess::ModulePath() {
  std::error_code ec;
  // The host's /proc/self/exe link, mapped to a Windows path; an empty string when the link cannot
  // be read.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : paths_.WindowsPath(exe.string());
}

std::vector<std::string> SandboxProcess::HostArguments() {
  // /proc/self/cmdline holds the arguments, each ended by a NUL. The loop stops at the end of the
  // bytes, so the final NUL adds no empty argument.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string all = bytes.str();
  std::vector<std::string> args;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\0', pos);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(pos, end - pos));
    pos = end + 1;
  }
  return args;
}

std::vector<std::string> SandboxProcess::Arguments() {
  auto host = HostArguments();
  std::vector<std::string> args;
  // argv[0] is skipped, and the rest are converted from UTF-8 to the machine's code page.
  for (size_t i = 1; i < host.size(); ++i) args.push_back(paths_.Cp().FromUtf8(host[i]));
  return args;
}

// The module path quoted, followed by the arguments quoted as the C runtime needs them.
std::string SandboxProcess::CommandLine() { return WindowsCommandLine(ModulePath(), Arguments()); }

void SandboxProcess::TerminateSelf(int exitCode) {
  // _exit runs no destructors or atexit handlers, so flush_ is the only point at which state is
  // written before the process ends.
  if (flush_) flush_();
  ::_exit(exitCode);
}

void SandboxProcess::Note(std::string_view event, const NoteFields& fields) {
  journal_.Record(event, fields);
}

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  // The program path is always quoted. An argument is left bare only when it is non-empty and
  // holds no space, tab or quote.
  std::string line = "\"" + program + "\"";
  for (const auto& arg : args) {
    line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
      line += arg;
      continue;
    }
    // Backslashes only need doubling before a quote, as the C runtime
    // parses them.
    line += '"';
    size_t slashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // n backslashes before a quote become 2n+1 so the quote stays literal: a\"b is written as
      // "a\\\"b".
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

Libraries::Handle SandboxLibraries::Load(const std::string& path) {
  std::string windowsPath = path;
  if (path.find_first_of("\\/:") == std::string::npos) {
    // A bare name is looked for beside the program, as Windows looks first.
    windowsPath = ExtractFilePath(self_.ModulePath()) + path;
  }
  std::string host = files_.NativePath(windowsPath);
  // An empty host path means NativePath could not map the Windows path, and no dlopen is tried
  // then. RTLD_NOW resolves every symbol at load, so a missing one fails here.
  Handle library = host.empty() ? nullptr : ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror can return null, which is journaled as an empty reason.
    const char* reason = host.empty() ? "no such path" : ::dlerror();
    journal_.Record("Library.NotLoaded", {{"path", windowsPath}, {"reason", reason ? reason : ""}});
  }
  return library;
}

void* SandboxLibraries::Symbol(Handle library, const std::string& name) {
  // A null handle gives a null symbol, and Free ignores one, so the result of a failed Load can be
  // passed to either.
  return library ? ::dlsym(library, name.c_str()) : nullptr;
}

void SandboxLibraries::Free(Handle library) {
  if (library) ::dlclose(library);
}

}  // namespace qm::platform::sandbox
