/*
 * Script commands that take the component name from parameter 1, translated, and forward each
 * action to the engine's component table. Query commands write a result only when parameter 2
 * names a variable. Saving and loading selections is handed to the selections file code.
 */
#include "commands/components.h"

#include "commands/component_table.h"
#include "commands/selections_file.h"
#include "localization/localization.h"
#include "script/engine.h"
#include "text/text.h"

namespace qm {
namespace {

ComponentTable& Table(ScriptLine& line) { return line.engine.components; }

}  // namespace

void DefineComponentCommand(ScriptLine& line) {
  ComponentTable& table = Table(line);
  const std::string name = line.Translated(1);
  const std::string description = line.Translated(3);
  // The size is copied before DefineComponent runs, so its size lookup finds the translated name
  // and does not add a "0" pair. For example, "Tools" sized 4096 and translated to "Werkzeuge"
  // appends the pair "Werkzeuge", "4096".
  if (line.engine.language.Active()) {
    // The size table names the component as the author wrote it; the
    // translated name takes that size along.
    const int64_t size = table.ComponentSize(line.Expanded(1));
    if (size != 0) {
      table.sizes.push_back(name);
      table.sizes.push_back(std::to_string(size));
    }
  }
  table.DefineComponent(name, description, line.ExpandedFlag(2));
}

void DeleteComponentCommand(ScriptLine& line) { Table(line).Delete(line.Translated(1)); }

void GetComponentStateCommand(ScriptLine& line) {
  // With no result variable, nothing is evaluated.
  if (line.Raw(2).empty()) return;
  line.SetResult(2, BoolText(Table(line).IsComponentSelected(line.Translated(1))));
}

void GetComponentSpaceCommand(ScriptLine& line) {
  if (line.Raw(2).empty()) return;
  const std::string name = line.Translated(1);
  const ComponentTable& table = Table(line);
  // An empty name asks for the whole selection net of the installed size, which can be negative.
  line.SetResult(2,
                 std::to_string(name.empty() ? table.SelectedSize() : table.ComponentSize(name)));
}

void SetComponentStateCommand(ScriptLine& line) {
  Table(line).SetComponentState(line.Translated(1), line.ExpandedFlag(2));
}

void SetComponentSpaceCommand(ScriptLine& line) {
  const std::string name = line.Translated(1);
  if (auto bytes = ParseInteger(line.Expanded(2))) Table(line).SetSize(name, *bytes);
}

void SetComponentChoiceCommand(ScriptLine& line) {
  Table(line).SetChoice(line.Translated(1), line.ExpandedFlag(2));
}

void SetComponentVisibilityCommand(ScriptLine& line) {
  Table(line).SetVisibility(line.Translated(1), line.ExpandedFlag(2));
}

void SaveFeatureSelectionsCommand(ScriptLine& line) {
  WriteSelectionsFile(line.engine, line.Path(1), "");
}

void LoadFeatureSelectionsCommand(ScriptLine& line) {
  // The file's selections are merged into the current table.
  ReadSelectionsFile(line.engine, line.Path(1), SelectionsReadMode::kMerge);
}

}  // namespace qm
