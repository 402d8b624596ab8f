/*
 * Polls the process for an outside close once, then latches the closing state.
 */
#include "script/close_request.h"

#include <string>

#include "script/engine.h"

namespace qm {

bool CloseRequested(Engine& engine) {
  // Once latched, the process is not asked again and the note is not repeated.
  if (engine.run.closing) return true;
  platform::Process& process = engine.Machine().Process();
  const auto request = process.CloseRequested();
  if (!request) return false;
  engine.run.closing = true;
  engine.startup.ExitCode = request->exitCode;
  process.Note("Run.Closed",
               {{"reason", request->reason}, {"exit", std::to_string(request->exitCode)}});
  return true;
}

}  // namespace qm
