// The operation data of each install action, built from its line's
// parameters at the moment the operation is made (at once, or when it is
// collected for "Apply Changes").
#include "engines/install_properties.h"
#include "engines/native_operations.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

// The left part of the raw parameter, expanded as a path; the shortcut data uses it for parameters
// 1, 3, 6 and 7.
std::string LeftPath(ScriptLine& line, int n) {
  return ExpandPath(line.engine, LeftPart(line.Raw(n)));
}

// Attribute lines: "[NAME]" reads the variable NAME, then references are
// expanded.
std::string AttributeText(ScriptLine& line, int n) {
  std::string text = line.Raw(n);
  // Each bracket becomes '$', so "DSN=[DB]" turns into "DSN=$DB$", the reference form
  // ExpandVariables resolves; a lone bracket is converted as well.
  for (char& c : text) {
    if (c == '[' || c == ']') c = '$';
  }
  return line.engine.variables.ExpandVariables(text);
}

// The group id that pairs the line with its files in the native file table.
std::string GroupOf(ScriptLine& line) { return FindCommandHeader(line.engine, line.index); }

}  // namespace

// The group id and the path of parameter 3 come first, then raw parameters 4 to 7 and 9 to 12 in
// that order; parameter 8 is not part of the data, and the executor reads these fixed positions.
StringList InstallFilesData(ScriptLine& line) {
  StringList data = {GroupOf(line), line.Path(3)};
  for (int n : {4, 5, 6, 7, 9, 10, 11, 12}) data.push_back(line.Raw(n));
  return data;
}

StringList InstallAssemblyData(ScriptLine& line) {
  return {GroupOf(line), line.Path(3), line.Raw(2)};
}

StringList InstallServiceData(ScriptLine& line) {
  // Every "~" in parameter 10 is replaced by the literal text "$NULL$" before it is stored.
  std::string dependencies = ReplaceAll(line.Translated(10), "~", "$NULL$");
  return {GroupOf(line),     line.Translated(4), line.Translated(5),  line.Translated(6),
          line.Translated(9), dependencies,       line.Path(2),        line.Raw(7),
          line.Raw(8),        line.Raw(11),       line.Raw(12),        line.Expanded(13),
          line.Expanded(14),  line.Expanded(15)};
}

StringList InstallOdbcDriverData(ScriptLine& line) {
  return {GroupOf(line), line.Expanded(1), line.Path(4), AttributeText(line, 6)};
}

StringList CreateOdbcDsnData(ScriptLine& line) {
  return {line.Expanded(1), line.Expanded(2), line.Raw(3), AttributeText(line, 4)};
}

StringList ControlServiceData(ScriptLine& line) {
  return {line.Translated(1), line.Path(2), line.Raw(3), line.Raw(4)};
}

StringList WriteRegistryData(ScriptLine& line) {
  std::string root = line.Raw(2);
  // Root "4" is resolved when the operation is made: it becomes "2" when ALLUSERS is true and "1"
  // otherwise; other roots pass through.
  if (root == "4") root = IsTrue(line.engine.variables.GetVariable("ALLUSERS")) ? "2" : "1";
  std::string type = line.Raw(7);
  // Flag 6 forces STRING whatever parameter 7 says; otherwise only an exact "TRUE" becomes
  // INTEGER, and any other text is stored as given.
  if (line.Flag(6)) {
    type = "STRING";
  } else if (type == "TRUE") {
    type = "INTEGER";
  }
  // The first field is true only when parameter 1 is exactly "10".
  return {BoolText(line.Raw(1) == "10"), root, line.Expanded(3), line.Expanded(4),
          line.Expanded(5), type};
}

StringList CreateFolderData(ScriptLine& line) { return {line.Path(1)}; }

StringList CreateShortcutData(ScriptLine& line) {
  return {line.Translated(2),   line.Translated(4),      LeftPath(line, 3),
          LeftPath(line, 1),    line.Path(5),            LeftPath(line, 6),
          LeftPath(line, 7),    LeftPart(line.Raw(8)),   LeftPart(line.Raw(9))};
}

StringList CreateFileTypeData(ScriptLine& line) {
  return {CollapseBackslashes(line.Translated(1)), line.Path(2),
          CollapseBackslashes(line.Translated(3)), line.Path(4),
          line.Path(5),                            line.Raw(6),
          line.Raw(7)};
}

StringList CopyMoveLocalFilesData(ScriptLine& line) {
  // The right part of parameter 6, with "FALSE" when it is empty; the path of parameter 4 goes
  // last, after this flag.
  std::string recursive = RightPart(line.Raw(6));
  if (recursive.empty()) recursive = "FALSE";
  return {line.Path(1), line.Expanded(2), line.Path(3), line.Raw(5), recursive, line.Path(4)};
}

StringList DeleteFilesData(ScriptLine& line) { return {line.Path(1), line.Expanded(2)}; }

StringList EditIniFileData(ScriptLine& line) {
  // Folder and file name are joined with a backslash into one field, and parameter 3 is stored
  // last, after parameters 4 to 6.
  return {CollapseBackslashes(line.Path(1) + "\\" + line.Expanded(2)), line.Expanded(4),
          line.Expanded(5), line.Expanded(6), line.Expanded(3)};
}

StringList SetEnvironmentData(ScriptLine& line) {
  return {line.Expanded(1), line.Expanded(2), line.Raw(3),
          line.Raw(4),      line.Raw(5),      line.Raw(6)};
}

}  // namespace qm
