/*
 * Carries out the install action commands of script lines. A shortcut command first records its
 * link path and its pin, pinning, administrator, application-id and new-install flags in the run's
 * lists, in either mode. Outside native mode the line is marked as run, its action property
 * "A<header>" becomes "TRUE", and each value ParameterProperties lists for the command becomes a
 * numbered "P<header>_<k>" property, expanded as a path. In native mode RunNativeCommand takes the
 * line instead. Every property goes through SetActionProperty, so it is both queued for the
 * database and kept in the run's property list.
 */
#include "engines/install_actions.h"

#include <functional>
#include <vector>

#include "dialogs/pin_option.h"
#include "engines/install_properties.h"
#include "engines/install_run_state.h"
#include "engines/native_spooler.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

// Native mode only when IsTrue accepts NATIVE_ENGINE; any other value, an empty one included,
// means Windows Installer mode.
bool NativeMode(Engine& engine) { return IsTrue(engine.variables.GetVariable("NATIVE_ENGINE")); }

// The parameter properties of an install action in Windows Installer mode:
// slot k gets the value the function gives for the line.
using PropertyValue = std::function<std::string(ScriptLine&)>;

// Each maker captures the parameter number by value, so the function it returns reads that
// parameter of whatever line it is later called with.
PropertyValue PathOf(int n) {
  return [n](ScriptLine& line) { return line.Path(n); };
}
PropertyValue TextOf(int n) {
  return [n](ScriptLine& line) { return line.Expanded(n); };
}
PropertyValue TranslatedOf(int n) {
  return [n](ScriptLine& line) { return line.Translated(n); };
}
// Only the part before LeftPart's split goes in; the part after it holds the flags RecordShortcut
// reads with RightPart from the same parameters 1, 3 and 6.
PropertyValue LeftPathOf(int n) {
  return [n](ScriptLine& line) { return ExpandPath(line.engine, LeftPart(line.Raw(n))); };
}

// List order is the property numbering: "Control Service" gives P<header>_1 from translated
// parameter 1 and P<header>_2 from the path of parameter 2. An unlisted command gets no parameter
// properties.
std::vector<PropertyValue> ParameterProperties(const std::string& command) {
  if (command == "Install Files" || command == "Install Assembly") return {PathOf(3)};
  if (command == "Install Service") {
    return {PathOf(2),       TranslatedOf(4), TranslatedOf(5), TranslatedOf(9), TranslatedOf(10),
            TextOf(13),      TextOf(14),      TextOf(15),      TranslatedOf(6)};
  }
  if (command == "Install ODBC Driver") return {PathOf(4)};
  if (command == "Control Service") return {TranslatedOf(1), PathOf(2)};
  if (command == "Create Folder" || command == "Delete Files") return {PathOf(1)};
  if (command == "Create Shortcut" || command == "Advertised Shortcut") {
    return {LeftPathOf(3), LeftPathOf(1), PathOf(5), LeftPathOf(6)};
  }
  if (command == "Create File Type") {
    return {TranslatedOf(1), TextOf(2), TranslatedOf(3), TextOf(4), TextOf(5)};
  }
  if (command == "Copy/Move Local Files") return {PathOf(1), PathOf(3)};
  if (command == "Edit INI File") return {PathOf(1), TextOf(4), TextOf(5), TextOf(6)};
  if (command == "Set Environment") return {TextOf(2)};
  return {};
}

// "Write Registry" hands the key, the value name and the data to the
// database only when they hold a variable; otherwise the database has them.
void SetWriteRegistryProperties(ScriptLine& line, const std::string& header) {
  // Parameters 3, 4 and 5 become numbers 1, 2 and 3; one without "$" is skipped, so numbers can
  // have gaps, e.g. only a variable value name sets P<header>_2 alone.
  for (int n : {3, 4, 5}) {
    if (line.Raw(n).find('$') == std::string::npos) continue;
    SetActionProperty(line.engine, "P" + header + "_" + std::to_string(n - 2),
                      ExpandPath(line.engine, line.Expanded(n)));
  }
}

// The database's short and long name form: the first six characters of the
// name with its blanks trimmed, "~1|", and the whole name.
std::string DatabaseLinkName(const std::string& name) {
  // "Quick Start" gives "Quick " trimmed to "Quick", so "Quick~1|Quick Start"; the long part is
  // the name as passed, untrimmed.
  return Trim(Trim(name).substr(0, 6)) + "~1|" + name;
}

void RecordShortcut(ScriptLine& line) {
  Engine& engine = line.engine;
  InstallRunState& lists = engine.installRun;
  const std::string path =
      CollapseBackslashes(LeftPart(line.Path(3)) + "\\" + line.Translated(2) + ".lnk");
  const platform::WindowsVersion version = engine.Machine().SystemInfo().Version();
  const bool windows7 = version.AtLeast(6, 1);
  if (IsTrue(RightPart(line.Raw(3)))) QueueShortcutPinOption(engine, path);
  if (IsTrue(RightPart(line.Raw(1)))) lists.preventPinning.push_back(path);
  if (IsTrue(RightPart(line.Raw(6)))) lists.runAsAdministrator.push_back(path);
  // Two entries per shortcut, path then id, so the list stays in aligned pairs; both this and the
  // exclusion flag are kept only from Windows version 6.1 on.
  if (const std::string id = RightPart(line.Raw(8)); !id.empty() && windows7) {
    lists.applicationIds.push_back(path);
    lists.applicationIds.push_back(id);
  }
  if (IsTrue(RightPart(line.Raw(7))) && windows7) lists.excludeFromNewInstall.push_back(path);
  // Only a shortcut with pin options is listed here, as path|pins|target, the target being the
  // left part of parameter 1's path.
  if (const std::string pins = RightPart(line.Raw(9)); !pins.empty()) {
    lists.shortcuts.push_back(path + "|" + pins + "|" + LeftPart(line.Path(1)));
  }
}

void RunInInstallerMode(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string header = FindCommandHeader(engine, line.index);
  StringList& flags = engine.installRun.executedLineFlags;
  // A line index past the end of the flags list runs without being flagged.
  if (line.index < flags.size()) flags[line.index] = "TRUE";
  if (line.command == "Create Shortcut" || line.command == "Advertised Shortcut") {
    InstallRunState& lists = engine.installRun;
    // Three entries per shortcut, in the order the database rows expect: the directory property
    // P<header>_1 (set below from LeftPathOf(3)), the short|long name, and translated parameter 4.
    lists.shortcutTexts.push_back("P" + header + "_1");
    lists.shortcutTexts.push_back(DatabaseLinkName(line.Translated(2)));
    lists.shortcutTexts.push_back(line.Translated(4));
  }
  // SetActionProperty appends, so this "TRUE" row is queued after the "FALSE" row
  // InitialiseActionProperties added for the same name.
  SetActionProperty(engine, "A" + header, "TRUE");
  if (line.command == "Write Registry") {
    SetWriteRegistryProperties(line, header);
    return;
  }
  // Pre-incremented, so numbering starts at P<header>_1.
  int slot = 0;
  for (const PropertyValue& value : ParameterProperties(line.command)) {
    SetActionProperty(engine, "P" + header + "_" + std::to_string(++slot),
                      ExpandPath(engine, value(line)));
  }
}

}  // namespace

void InstallActionCommand(ScriptLine& line) {
  const bool shortcut = line.command == "Create Shortcut" || line.command == "Advertised Shortcut";
  if (shortcut) RecordShortcut(line);
  if (!NativeMode(line.engine)) {
    RunInInstallerMode(line);
    return;
  }
  // Advertising is Windows Installer's: natively an advertised shortcut
  // makes no link, its lists above are all it leaves.
  if (line.command == "Advertised Shortcut") return;
  RunNativeCommand(line.engine, line);
}

// No mode check: it queues the raw ProgId, its translation and translated parameter 3, and
// switches on its action, but leaves executedLineFlags and parameter properties alone.
void AdvertisedFileTypeCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string header = FindCommandHeader(engine, line.index);
  InstallRunState& lists = engine.installRun;
  lists.fileTypeTexts.push_back(line.Raw(1));
  lists.fileTypeTexts.push_back(line.Translated(1));
  lists.fileTypeTexts.push_back(line.Translated(3));
  SetActionProperty(engine, "A" + header, "TRUE");
}

}  // namespace qm
