/*
 * Reports a refused script, a runtime error or the final exit code to the trace and as named notes
 * in the machine's process record, locating script lines through the engine's program. EndProcess
 * notes the exit code before it terminates, because nothing runs after TerminateSelf.
 */
#include "run/run_notes.h"

#include <cstdlib>

#include "run/compile_check.h"
#include "script/engine.h"

namespace qm {
namespace {

// "main, line 3, "If"": where in the script's sources the line stands.
std::string PlaceOf(const Engine& engine, size_t line) {
  const Program& program = engine.program;
  return program.SourceFile(line) + ", line " + std::to_string(program.SourceLine(line) + 1) +
         ", \"" + program.Command(line) + "\"";
}

platform::Process::NoteFields LineFields(const Engine& engine, size_t line) {
  const Program& program = engine.program;
  return {{"source", program.SourceFile(line)},
          {"line", std::to_string(program.SourceLine(line) + 1)},
          {"command", program.Command(line)}};
}

}  // namespace

void NoteRefusedScript(Engine& engine, const CheckResult& result) {
  platform::Process::NoteFields fields;
  std::string place = "the script";
  // A missing or out-of-range failed line leaves the place as "the script" and adds no location
  // fields.
  if (result.failedLine && *result.failedLine < engine.program.LineCount()) {
    place = PlaceOf(engine, *result.failedLine);
    fields = LineFields(engine, *result.failedLine);
  }
  engine.Trace("      refused by the compilation check: " + place + ": " + result.reason);
  fields.emplace_back("reason", result.reason);
  engine.Machine().Process().Note("Script.Refused", fields);
}

void NoteRuntimeError(Engine& engine, size_t line, const std::string& message) {
  const bool located = line < engine.program.LineCount();
  engine.Trace("      runtime error: " + (located ? PlaceOf(engine, line) + ": " : std::string()) +
               message);
  platform::Process::NoteFields fields;
  if (located) fields = LineFields(engine, line);
  fields.emplace_back("message", message);
  engine.Machine().Process().Note("Script.RuntimeError", fields);
}

void NoteExitCode(Engine& engine, int exitCode) {
  // The host value keeps the low 8 bits: 1603 gives 67, and -1 gives 255 after the unsigned cast.
  engine.Machine().Process().Note(
      "Run.End", {{"exit", std::to_string(exitCode)},
                  {"host", std::to_string(static_cast<unsigned>(exitCode) & 0xFFu)}});
}

void EndProcess(Engine& engine, int exitCode) {
  NoteExitCode(engine, exitCode);
  engine.Machine().Process().TerminateSelf(exitCode);
  // Not reached; the attribute of the virtual call does not tell the
  // compiler so.
  std::abort();
}

}  // namespace qm
