// The values the bootstrap decides once and the whole run reads.
#ifndef QUILLMARK_SCRIPT_STARTUP_STATE_H
#define QUILLMARK_SCRIPT_STARTUP_STATE_H

#include <string>

#include "text/string_list.h"

namespace qm {

struct StartupState {
  std::string ExePath;  // the module path, Windows form
  std::string ExeFolder;
  std::string ExeBaseName;
  std::string TempFolder;
  std::string SupportFolder;
  std::string ResourceArchivePath;
  std::string PackageDataFolder;
  std::string InitialDataFolder;
  std::string CommandLineRest;
  bool SilentMode = false;
  bool UpdateMode = false;  // /update or /updatesetup: no start-up forms
  bool UsageRequested = false;  // /? or /help: the usage is shown, nothing runs
  std::string TraceLogPath;
  std::string GpoPath;
  std::string SfxPath;
  std::string SourceOverridePath;
  StringList CommandLineOverrides;  // name (upper case), value, ...
  bool TerminateAtExit = false;
  int ExitCode = 0;
};

}  // namespace qm

#endif
