#include "commands/run_control.h"

#include "engine.h"
#include "text/text.h"

namespace qm {

void TerminateInstallCommand(ScriptLine& line) { line.engine.run.ended = true; }

void TerminateWithExitCodeCommand(ScriptLine& line) {
  auto code = ParseInt32(line.Expanded(1));
  line.engine.startup.ExitCode = code ? *code : 0;
  TerminateInstallCommand(line);
}

void Set64BitModeCommand(ScriptLine& line) {
  static constexpr const char* kWords[] = {"Win32", "ia64", "x64"};
  for (int n = 1; n <= 3; ++n) {
    if (line.Raw(n) == "TRUE") line.engine.run.platformWord = kWords[n - 1];
  }
}

}  // namespace qm
