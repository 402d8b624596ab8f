/*
 * Ends or redirects the run. The end commands set the run's ended flag, the 64-bit command sets
 * the platform word, and the reboot commands ask for a restart, some after writing a resume entry.
 * That entry is named from the product code and holds a command line rebuilt from the startup
 * state, under the machine or user root as ALLUSERS says.
 */
#include "commands/run_control.h"

#include "script/engine.h"
#include "text/text.h"

namespace qm {

void TerminateInstallCommand(ScriptLine& line) { line.engine.run.ended = true; }

void TerminateWithExitCodeCommand(ScriptLine& line) {
  auto code = ParseInt32(line.Expanded(1));
  // "7" gives exit code 7; "abc" gives 0.
  line.engine.startup.ExitCode = code ? *code : 0;
  TerminateInstallCommand(line);
}

void Set64BitModeCommand(ScriptLine& line) {
  static constexpr const char* kWords[] = {"Win32", "ia64", "x64"};
  for (int n = 1; n <= 3; ++n) {
    if (IsExactlyTrue(line.Raw(n))) line.engine.run.choices.platformWord = kWords[n - 1];
  }
}

std::string ResumeEntryName(std::string_view productCode) {
  // For {12345678-...} the name is 12345678; a code of one character or none gives an empty name.
  return productCode.size() > 1 ? std::string(productCode.substr(1, 8)) : std::string();
}

std::string ResumeCommand(const Engine& engine) {
  const StartupState& s = engine.startup;
  std::string program = s.SfxPath.empty() ? s.ExePath : s.SfxPath;
  // Unquoted, a path with blanks would let Windows try its first words as
  // programs of their own.
  if (program.find(' ') != std::string::npos) program = "\"" + program + "\"";
  // C:\My Setup\s.exe with the rest /q gives "C:\My Setup\s.exe" /q.
  return s.CommandLineRest.empty() ? program : program + " " + s.CommandLineRest;
}

namespace {

void RegisterResume(Engine& engine, std::string_view key) {
  const std::string name = ResumeEntryName(engine.variables.GetVariable("PRODUCTCODE"));
  // Without a product code the entry would overwrite the key's default value.
  if (name.empty()) return;
  const platform::RootKey root = IsTrue(engine.variables.GetVariable("ALLUSERS"))
                                     ? platform::RootKey::kLocalMachine
                                     : platform::RootKey::kCurrentUser;
  platform::Registry& registry = engine.Machine().Registry();
  const std::string path(key);
  // A setup that cannot register itself still restarts.
  if (registry.CreateKey(root, path, platform::RegistryView::kDefault)) {
    registry.SetValue(root, path, name, platform::RegistryValue::String(ResumeCommand(engine)),
                      platform::RegistryView::kDefault);
  }
}

}  // namespace

void RebootComputerCommand(ScriptLine& line) {
  line.engine.Machine().Programs().RequestRestart();
  TerminateInstallCommand(line);
}

void RebootAndResumeCommand(ScriptLine& line) {
  // The entry is written before the restart request, because that call also ends the script.
  RegisterResume(line.engine, kRunOnceKey);
  RebootComputerCommand(line);
}

void RebootAndLoginCommand(ScriptLine& line) {
  RegisterResume(line.engine, kRunKey);
  RebootComputerCommand(line);
}

}  // namespace qm
