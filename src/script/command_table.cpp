#include "script/command_table.h"

#include <unordered_map>

#include "commands/run_control.h"
#include "script/basic_commands.h"
#include "script/text_commands.h"

namespace qm {
namespace {

// In dispatch order. Names are unique, so the order only keeps the table
// readable against the command reference.
constexpr CommandEntry kCommands[] = {
    {"Comment", DoNothing},
    {"Ignore", DoNothing},
    {"Set 64 Bit Mode", Set64BitModeCommand},
    {"Set Variable", SetVariableCommand},
    {"Convert Path", ConvertPathCommand},
    {"Convert Case", ConvertCaseCommand},
    {"Replace String", ReplaceStringCommand},
    {"Extract Path", ExtractPathCommand},
    {"Parse String", ParseStringCommand},
    {"Mathematics", MathematicsCommand},
    {"Evaluate Expression", EvaluateExpressionCommand},
    {"Terminate Install", TerminateInstallCommand},
    {"Terminate with Exit Code", TerminateWithExitCodeCommand},
    {"Label", DoNothing},
};

}  // namespace

CommandHandler FindCommand(std::string_view name) {
  // Built on first use from constant data; holds no run state.
  static const std::unordered_map<std::string_view, CommandHandler> kByName = [] {
    std::unordered_map<std::string_view, CommandHandler> map;
    for (const auto& entry : kCommands) map.emplace(entry.name, entry.handler);
    return map;
  }();
  auto found = kByName.find(name);
  return found == kByName.end() ? nullptr : found->second;
}

}  // namespace qm
