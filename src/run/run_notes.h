// What a run tells whoever examines it afterwards, beyond its exit code:
// why the script was refused, the runtime error that ended it, and the exit
// code itself. Each goes to the trace log when one is set and to the
// machine's record of the run (the sandbox's journal; Windows keeps none),
// in silent runs too, where no message box shows them.
#ifndef QUILLMARK_RUN_RUN_NOTES_H
#define QUILLMARK_RUN_RUN_NOTES_H

#include <cstddef>
#include <string>

namespace qm {

class Engine;
struct CheckResult;

// Exit code of a run ended by a runtime error of the script when the
// script set none: Windows Installer's "fatal error during installation",
// which deployment tools read as a failure.
inline constexpr int kExitRuntimeErrorInScript = 1603;

// The compilation check's reason, with the line and command it names. The
// system writes no trace after "<CompileScript>" when it refuses a script;
// this one line is added so that the refusal can be diagnosed.
void NoteRefusedScript(Engine& engine, const CheckResult& result);

// The runtime error's text, with the line and command it happened at.
void NoteRuntimeError(Engine& engine, size_t line, const std::string& message);

// The exit code the process ends with, in full and as a POSIX host keeps it
// (its low 8 bits).
void NoteExitCode(Engine& engine, int exitCode);

// Notes the exit code and ends the process at once.
[[noreturn]] void EndProcess(Engine& engine, int exitCode);

}  // namespace qm

#endif
