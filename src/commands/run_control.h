#ifndef QUILLMARK_COMMANDS_RUN_CONTROL_H
#define QUILLMARK_COMMANDS_RUN_CONTROL_H

#include <string>
#include <string_view>

#include "script/script_line.h"

namespace qm {

class Engine;

// Ends the script; the end of the run follows.
void TerminateInstallCommand(ScriptLine& line);
// 1 exit code, expanded; a text that is not an integer gives 0.
void TerminateWithExitCodeCommand(ScriptLine& line);
// 1 "TRUE": "Win32"; 2 "TRUE": "ia64"; 3 "TRUE": "x64"; applied in that
// order, so a later one wins; exact comparison.
void Set64BitModeCommand(ScriptLine& line);

// Ask the system for a restart and end the script. "Reboot and Resume" and
// "Reboot and Login" first register the setup to run again at the next
// logon, once (RunOnce) or until removed (Run).
void RebootComputerCommand(ScriptLine& line);
void RebootAndResumeCommand(ScriptLine& line);
void RebootAndLoginCommand(ScriptLine& line);

// The keys that hold resume entries, under HKEY_LOCAL_MACHINE when the
// setup is for all users, else under HKEY_CURRENT_USER.
inline constexpr std::string_view kRunOnceKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";
inline constexpr std::string_view kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";

// The name of a package's resume entry: characters 2 to 9 of its product
// code, the eight hexadecimal digits after the brace.
std::string ResumeEntryName(std::string_view productCode);

// What the resume entry runs: the /m= path or the engine itself (quoted
// when it holds a blank), then this run's command-line arguments.
std::string ResumeCommand(const Engine& engine);

}  // namespace qm

#endif
