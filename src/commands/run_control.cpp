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

}  // namespace qm
