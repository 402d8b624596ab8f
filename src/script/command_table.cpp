/*
 * Holds the built-in commands as a constant array of name and handler pairs and offers two
 * read-only views of it. CommandTable hands out the whole array in its listed order, while
 * FindCommand answers single name look-ups through a hash map built once, on its first call, from
 * the same array. Neither view holds run state, so both can be called at any time. A nullptr
 * handler, whether for a listed command without one or for a name not listed, tells the caller
 * that the line does nothing.
 */
#include "script/command_table.h"

#include <unordered_map>

#include "commands/components.h"
#include "commands/document_queries.h"
#include "commands/file_queries.h"
#include "commands/find_all_files.h"
#include "commands/interaction.h"
#include "commands/other_programs.h"
#include "commands/registry_queries.h"
#include "commands/run_control.h"
#include "commands/system_queries.h"
#include "localization/localization.h"
#include "script/basic_commands.h"
#include "script/control_commands.h"
#include "script/text_commands.h"

namespace qm {
namespace {

// Every built-in command in dispatch order. A command whose handler is not
// there yet (nullptr) does nothing when it runs, like a name the engine does
// not know.
constexpr CommandEntry kCommands[] = {
    {"Web Media Block", nullptr},
    {"GoTo Label", GoToLabelCommand},
    {"Create Group", nullptr},
    {"Create User", nullptr},
    {"Delete User", nullptr},
    {"Delete Group", nullptr},
    {"Create Media Center", nullptr},
    {"Delete Media Center", nullptr},
    {"Create Games Explorer", nullptr},
    {"Delete Games Explorer", nullptr},
    {"Create Share", nullptr},
    {"Delete Share", nullptr},
    {"Set Access Control", nullptr},
    {"Check Process", CheckProcessCommand},
    {"System Restore", nullptr},
    {"Terminate Process", TerminateProcessCommand},
    {"Check Service", CheckServiceCommand},
    {"Delete Registry", nullptr},
    {"Is MSI Setup Installed", IsMsiSetupInstalledCommand},
    {"Write Registry", nullptr},
    {"Create File Type", nullptr},
    {"Advertised File Type", nullptr},
    {"Terminate Program", TerminateProgramCommand},
    {"Create Folder", nullptr},
    {"Create Shortcut", nullptr},
    {"Advertised Shortcut", nullptr},
    {"Copy/Move Local Files", nullptr},
    {"Delete Files", nullptr},
    {"Edit INI File", nullptr},
    {"Edit XML File", nullptr},
    {"Set Environment", nullptr},
    {"Delete Scheduled Task", nullptr},
    {"Schedule Task", nullptr},
    {"Install Files", nullptr},
    {"Install Assembly", nullptr},
    {"Control Service", nullptr},
    {"Create ODBC DSN", nullptr},
    {"Install ODBC Driver", nullptr},
    {"Install Service", nullptr},
    {"Generate Native Images", nullptr},
    {"Run .NET Installer Class", nullptr},
    {"Register Assembly", nullptr},
    {"Set 64 Bit Mode", Set64BitModeCommand},
    {"Transform Instance", nullptr},
    {"Save Feature Selections", SaveFeatureSelectionsCommand},
    {"Load Feature Selections", LoadFeatureSelectionsCommand},
    {"Apply Changes", nullptr},
    {"Apply Patch", nullptr},
    {"Comment", DoNothing},
    {"Ignore", DoNothing},
    {"Get Environment", GetEnvironmentCommand},
    {"Get IIS Site List", nullptr},
    {"Get IIS Site Index", nullptr},
    {"Get File Version", GetFileVersionCommand},
    {"Get IIS Property", nullptr},
    {"Set IIS Property", nullptr},
    {"Get Temporary File", GetTemporaryFileCommand},
    {"Set Variable", SetVariableCommand},
    {"Localization Variable", LocalizationVariableCommand},
    {"Does File/Folder Exist", DoesFileExistCommand},
    {"Run Program As", nullptr},
    {"Extract 7Zip Archive", nullptr},
    {"Run Light Mode Setup", nullptr},
    {"Run Program", nullptr},
    {"Convert Path", ConvertPathCommand},
    {"Convert Case", ConvertCaseCommand},
    {"Replace String", ReplaceStringCommand},
    {"Check Disk Space", CheckDiskSpaceCommand},
    {"Delete Files Recursive", nullptr},
    {"Find All Files", FindAllFilesCommand},
    {"Extract Path", ExtractPathCommand},
    {"Get INI File Settings", GetIniFileSettingsCommand},
    {"Get XML File Settings", GetXmlFileSettingsCommand},
    {"Evaluate XPath Query", EvaluateXPathQueryCommand},
    {"Create IIS Site", nullptr},
    {"Create Virtual Folder", nullptr},
    {"Delete IIS Site", nullptr},
    {"Delete Virtual Folder", nullptr},
    {"Control IIS Site", nullptr},
    {"Read Registry", ReadRegistryCommand},
    {"Check Registry", CheckRegistryCommand},
    {"Get OS or SP Level", GetOsOrSpLevelCommand},
    {"Get System Settings", GetSystemSettingsCommand},
    {"Check File Version", CheckFileVersionCommand},
    {"Parse String", ParseStringCommand},
    {"Read from Text File", ReadFromTextFileCommand},
    {"Write to Text File", WriteToTextFileCommand},
    {"Mathematics", MathematicsCommand},
    {"Get Folder Location", GetFolderLocationCommand},
    {"End", DoNothing},
    {"Else", ElseCommand},
    {"Else If", ElseIfCommand},
    {"Get Component Space", GetComponentSpaceCommand},
    {"Get Component State", GetComponentStateCommand},
    {"IIS Anonymous User", nullptr},
    {"Set Component State", SetComponentStateCommand},
    {"Set Component Space", SetComponentSpaceCommand},
    {"Set Component Choice", SetComponentChoiceCommand},
    {"Set Component Visibility", SetComponentVisibilityCommand},
    {"Delete Component", DeleteComponentCommand},
    {"Define Component", DefineComponentCommand},
    {"If", IfCommand},
    {"While", WhileCommand},
    {"Until", UntilCommand},
    {"Wend", WendCommand},
    {"Repeat", RepeatCommand},
    {"For Each", ForEachCommand},
    {"Next", NextCommand},
    {"Break", BreakCommand},
    {"Continue", ContinueCommand},
    {"Wizard Loop", WizardLoopCommand},
    {"Evaluate Expression", EvaluateExpressionCommand},
    {"Register Library", nullptr},
    {"System Tray", SystemTrayCommand},
    {"MessageBox", MessageBoxCommand},
    {"MessageBalloon", MessageBalloonCommand},
    {"Terminate Install", TerminateInstallCommand},
    {"Remove Assemblies", nullptr},
    {"Terminate with Exit Code", TerminateWithExitCodeCommand},
    {"Reboot Computer", RebootComputerCommand},
    {"Reboot and Resume", RebootAndResumeCommand},
    {"Reboot and Login", RebootAndLoginCommand},
    {"Display Dialog", nullptr},
    {"Hide Dialog", nullptr},
    {"Label", DoNothing},
};

}  // namespace

// The span points at the namespace-scope constant array, which has static storage, so callers may
// keep it for the life of the program. Its order is the array's order, which the look-up by name
// does not depend on.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// Names match exactly, byte for byte, with no case folding or trimming: "if" or "If " finds
// nothing. The result is nullptr in two cases the caller cannot tell apart, a name missing from
// the table and a listed name whose handler is nullptr, and both mean the line does nothing.
CommandHandler FindCommand(std::string_view name) {
  // Names are unique, so a map finds the entry the ordered scan would find.
  // Built on first use from constant data; it holds no run state.
  static const std::unordered_map<std::string_view, CommandHandler> kByName = [] {
    // C++ runs this initializer once, even under concurrent first calls, because the map is a
    // function-local static; later calls only read it.
    std::unordered_map<std::string_view, CommandHandler> map;
    // The keys are views into the string literals of kCommands, which live for the whole program,
    // so the map keeps no copies of the names. Rows with a nullptr handler are inserted too, which
    // gives them the same result as an absent name.
    for (const auto& entry : kCommands) map.emplace(entry.name, entry.handler);
    return map;
  }();
  // The cost is one hash of the name plus a key comparison, whatever the table's length; end()
  // means the name is absent and yields nullptr, just like a row without a handler.
  auto found = kByName.find(name);
  return found == kByName.end() ? nullptr : found->second;
}

}  // namespace qm
