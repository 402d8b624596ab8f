// The sandbox machine's profile, read from machine.ini. Every key has a
// default: the values of the Windows release the profile names (Windows 10
// when it names none), so a profile only states what differs.
#ifndef QUILLMARK_SANDBOX_MACHINE_PROFILE_H
#define QUILLMARK_SANDBOX_MACHINE_PROFILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "sandbox/ini_file.h"
#include "platform/system_info.h"

namespace qm::platform::sandbox {

// Name -> Windows path, in profile order; names as in [Folders].
using FolderList = std::vector<std::pair<std::string, std::string>>;

// A drive of [Disks].
struct DiskProfile {
  char letter = 'C';
  uint32_t kind = kDriveFixed;  // a DriveType value
  uint64_t total = 0;
  uint64_t free = 0;
};

// A service of [Services].
struct ServiceProfile {
  std::string name;
  std::string displayName;
  uint32_t state = 1;      // the service manager's state number
  uint32_t startType = 3;  // 0 boot, 1 system, 2 auto, 3 manual, 4 disabled
};

// A profile value the machine does not take, with why and what it uses
// instead; journaled once when the machine opens.
struct ProfileProblem {
  std::string section;
  std::string key;
  std::string value;
  std::string reason;       // "empty", "relative", "outside the machine's drives"
  std::string replacement;  // the default taken instead; empty when none
};

struct MachineProfile {
  std::string release;  // "Windows 10"
  std::string productName;
  WindowsVersion version;
  bool is64Bit = true;

  // Internet Explorer's version as its registry key and shdocvw.dll give
  // it; empty for none.
  std::string internetExplorer;

  std::string userName;
  std::string organization;
  std::string computerName;
  std::string domain;
  bool administrator = true;
  bool elevated = true;
  std::vector<BuiltinGroup> groups;  // of the token, in profile order

  int localeId = 1033;
  std::string languageName;
  int ansiCodePage = 1252;
  int oemCodePage = 437;

  int processors = 2;
  uint16_t processorArchitecture = kArchitectureAmd64;
  uint64_t memoryBytes = 0;
  int screenWidth = 0, screenHeight = 0, colorDepth = 0, dpi = 0;
  bool visualStyles = true;  // themes on (Windows XP and later)
  bool composition = true;   // desktop composition on (Windows Vista and later)
  bool tabletPc = false;
  bool mediaCenter = false;
  std::string virtualMachine;  // "", "VMware", "VirtualPC", "Hyper-V" ...
  std::string baseBoard;       // manufacturer and product

  std::vector<DiskProfile> disks;
  std::vector<ServiceProfile> services;

  std::optional<LocalTime> clockStart;  // [Clock] Start, when pinned

  // Texts below are 8-bit in the machine's code page.
  FolderList folders;
  std::vector<std::pair<std::string, std::string>> environment;  // [Environment]

  // [Host] Writable: absolute host folders outside the machine that the
  // engine may change through Z:\ (UTF-8 host paths).
  std::vector<std::string> writableHostFolders;

  // Values refused while the profile was read.
  std::vector<ProfileProblem> problems;

  IniFile ini;  // the whole file, for the sections read elsewhere

  // A folder of [Folders] ("Windows", "System", "Temp" ...), or "".
  std::string Folder(const std::string& name) const;
  bool HasGroup(BuiltinGroup group) const;
};

// Reads a profile; keys missing from `ini` take the defaults described above.
MachineProfile LoadProfile(const IniFile& ini);

// The text of a default machine.ini: every section, every key documented,
// the release-derived keys commented out with the values they default to.
std::string DefaultProfileText();

// Names of the releases a profile may name in [Windows] Release.
std::vector<std::string> KnownReleases();

}  // namespace qm::platform::sandbox

#endif
