#include "script/command_table.h"

#include <unordered_map>

#include "commands/components.h"
#include "commands/interaction.h"
#include "commands/other_programs.h"
#include "commands/run_control.h"
#include "localization/localization.h"
#include "script/basic_commands.h"
#include "script/text_commands.h"

namespace qm {
namespace {

// In dispatch order. Names are unique, so the order only keeps the table
// readable against the command reference.
constexpr CommandEntry kCommands[] = {
    {"Terminate Process", TerminateProcessCommand},
    {"Terminate Program", TerminateProgramCommand},
    {"Set 64 Bit Mode", Set64BitModeCommand},
    {"Save Feature Selections", SaveFeatureSelectionsCommand},
    {"Load Feature Selections", LoadFeatureSelectionsCommand},
    {"Comment", DoNothing},
    {"Ignore", DoNothing},
    {"Set Variable", SetVariableCommand},
    {"Localization Variable", LocalizationVariableCommand},
    {"Convert Path", ConvertPathCommand},
    {"Convert Case", ConvertCaseCommand},
    {"Replace String", ReplaceStringCommand},
    {"Extract Path", ExtractPathCommand},
    {"Parse String", ParseStringCommand},
    {"Mathematics", MathematicsCommand},
    {"Get Component Space", GetComponentSpaceCommand},
    {"Get Component State", GetComponentStateCommand},
    {"Set Component State", SetComponentStateCommand},
    {"Set Component Space", SetComponentSpaceCommand},
    {"Set Component Choice", SetComponentChoiceCommand},
    {"Set Component Visibility", SetComponentVisibilityCommand},
    {"Delete Component", DeleteComponentCommand},
    {"Define Component", DefineComponentCommand},
    {"Evaluate Expression", EvaluateExpressionCommand},
    {"System Tray", SystemTrayCommand},
    {"MessageBox", MessageBoxCommand},
    {"MessageBalloon", MessageBalloonCommand},
    {"Terminate Install", TerminateInstallCommand},
    {"Terminate with Exit Code", TerminateWithExitCodeCommand},
    {"Reboot Computer", RebootComputerCommand},
    {"Reboot and Resume", RebootAndResumeCommand},
    {"Reboot and Login", RebootAndLoginCommand},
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
