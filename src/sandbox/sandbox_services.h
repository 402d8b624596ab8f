// The smaller services of the sandbox machine: system information, clock,
// environment, the engine's own process, loadable libraries, and processes
// and services.
#ifndef QUILLMARK_SANDBOX_SANDBOX_SERVICES_H
#define QUILLMARK_SANDBOX_SANDBOX_SERVICES_H

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "sandbox/journal.h"
#include "sandbox/machine_paths.h"
#include "sandbox/machine_profile.h"
#include "platform/system_info.h"

namespace qm::platform::sandbox {

class SandboxSystemInfo : public SystemInfo {
 public:
  explicit SandboxSystemInfo(const MachineProfile& profile) : profile_(profile) {}
  // On the 9x family the build number carries the version in its high word,
  // as those systems report it.
  WindowsVersion Version() override;
  bool Is64BitWindows() override { return profile_.is64Bit; }
  // The sandbox plays the shipped engine, a 32-bit program.
  bool Is64BitProcess() override { return false; }
  bool IsAdministrator() override;
  std::string UserName() override { return profile_.userName; }
  std::string ComputerName() override { return profile_.computerName; }
  int AnsiCodePage() override { return profile_.ansiCodePage; }
  // The profile's locale is the user's and the system's default locale.
  std::optional<std::string> LocaleInfo(uint32_t locale, uint32_t item) override;

  bool TokenHasGroup(BuiltinGroup group) override { return profile_.HasGroup(group); }
  bool IsElevated() override;
  AccountName TokenAccount() override;
  std::optional<uint64_t> PhysicalMemory() override;
  uint64_t PhysicalMemory32() override;
  ScreenInfo Screen() override;
  bool IsTabletPc() override { return profile_.tabletPc; }
  bool IsMediaCenter() override { return profile_.mediaCenter; }
  std::optional<uint16_t> NativeProcessorArchitecture() override;
  bool InVmware() override;
  bool InVirtualPc() override;
  std::string BaseBoard() override { return profile_.baseBoard; }
  std::string LanguageName(uint32_t languageId) override;

 private:
  const MachineProfile& profile_;
};

// The profile's processes (and the engine itself) and services.
// The host's monotonic clock and local time, or a local time pinned by the
// profile that runs on from the moment the machine started.
class SandboxClock : public Clock {
 public:
  explicit SandboxClock(std::optional<LocalTime> pinnedStart);
  uint32_t TickCount() override;
  LocalTime Now() override;
  void Sleep(uint32_t milliseconds) override;
  // With the pictures of HKEY_CURRENT_USER\Control Panel\International
  // (sShortDate, sTimeFormat, s1159, s2359) once the registry is given, as
  // the system reads them; English (United States) before or without them.
  std::string FormatShortDate(const LocalTime& t) override;
  std::string FormatLongTime(const LocalTime& t) override;
  void UseRegionalSettings(Registry* registry) { registry_ = registry; }
  // Moves the machine's time on at once, as if that long had passed: tests
  // of timeouts do not have to wait for them.
  void Advance(uint32_t milliseconds) { offset_ += milliseconds; }

 private:
  std::string International(const char* name, const char* fallback);
  std::chrono::milliseconds Offset() const { return std::chrono::milliseconds(offset_.load()); }

  std::atomic<int64_t> offset_{0};
  std::optional<LocalTime> pinned_;
  std::chrono::steady_clock::time_point started_;
  Registry* registry_ = nullptr;
};

// The environment Windows would give the 32-bit engine on the profile's
// machine; the host's own environment is not part of it.
class SandboxEnvironment : public Environment {
 public:
  SandboxEnvironment(const MachineProfile& profile, const CodePage& cp);
  std::optional<std::string> Get(const std::string& name) override;
  bool Set(const std::string& name, const std::string& value) override;
  bool Remove(const std::string& name) override;
  std::string ExpandStrings(const std::string& text) override;
  std::vector<std::string> Block() override;

 private:
  std::vector<std::pair<std::string, std::string>>::iterator FindLocked(const std::string& name);

  const CodePage& cp_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> variables_;
};

// The variables of the profile's engine process, in the order Windows
// sorts them.
std::vector<std::pair<std::string, std::string>> ProfileEnvironment(const MachineProfile& profile);

class SandboxProcess : public Process {
 public:
  // `flush` runs before the process ends itself, so that nothing the
  // machine keeps in memory is lost.
  SandboxProcess(const MachinePaths& paths, Journal& journal, std::function<void()> flush);
  std::string ModulePath() override;
  std::string CommandLine() override;
  std::vector<std::string> Arguments() override;
  [[noreturn]] void TerminateSelf(int exitCode) override;
  void Note(std::string_view event, const NoteFields& fields) override;

 private:
  std::vector<std::string> HostArguments();

  const MachinePaths& paths_;
  Journal& journal_;
  std::function<void()> flush_;
};

// Builds a Windows command line: the program in quotes, each argument
// quoted when it is empty or holds blanks or quotes, as the C runtime reads
// it back.
std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

// Plug-ins of a package on the sandbox are ELF shared libraries; a Windows
// path names the host file through the file system's mapping. A library
// that does not load is journaled with the loader's reason.
class SandboxLibraries : public Libraries {
 public:
  SandboxLibraries(FileSystem& files, Process& self, Journal& journal)
      : files_(files), self_(self), journal_(journal) {}
  Handle Load(const std::string& path) override;
  void* Symbol(Handle library, const std::string& name) override;
  void Free(Handle library) override;

 private:
  FileSystem& files_;
  Process& self_;
  Journal& journal_;
};

}  // namespace qm::platform::sandbox

#endif
