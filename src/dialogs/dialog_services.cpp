/*
 * Connects dialog preparation to the engine's language, component table and file system. Features
 * are copied into a tree view's nodes by the recursive ToTreeNode. Components are flattened into
 * the list box's item texts and a parallel vector of check marks, and TakeComponentChecks reads
 * that pair back and writes the table's answer into the box. Lookups by component path give
 * nothing when the table does not define the path, and free space is asked of the path's root.
 */
#include "dialogs/dialog_services.h"

#include <algorithm>
#include <cstdint>

#include "commands/component_table.h"
#include "commands/feature_tree.h"
#include "dialogs/dialog_model.h"
#include "script/engine.h"
#include "localization/localization.h"
#include "text/win_path.h"

namespace qm {
namespace {

// Copies the text, both image indexes and the data of a feature, then recurses into its children
// in order, so the tree view keeps the shape and order of the feature tree.
TreeNode ToTreeNode(const FeatureNode& feature) {
  TreeNode node;
  node.text = feature.text;
  node.imageIndex = feature.imageIndex;
  node.selectedIndex = feature.selectedImageIndex;
  node.data = feature.data;
  for (const FeatureNode& child : feature.children) node.children.push_back(ToTreeNode(child));
  return node;
}

}  // namespace

bool DialogLanguageActive(Engine& engine) { return engine.language.Active(); }

std::string ActiveLanguageName(Engine& engine) { return engine.language.current; }

std::optional<std::string> FindDialogTranslation(Engine& engine, std::string_view formHint,
                                                 std::string_view controlName) {
  return LookupTranslation(engine, formHint, controlName);
}

void BuildFeatureTree(Engine& engine, Component& tree) {
  FeatureTree features;
  qm::BuildFeatureTree(engine.components, features);
  std::vector<TreeNode>& nodes = tree.Nodes();
  // The old nodes are dropped and the selection cleared, since a kept selection would name a node
  // of the replaced tree.
  nodes.clear();
  for (const FeatureNode& root : features.roots) nodes.push_back(ToTreeNode(root));
  tree.state.selectedNode.clear();
}

void BuildComponentList(Engine& engine, Component& list) {
  ComponentCheckList items;
  qm::BuildComponentList(engine.components, items);
  StringList texts;
  std::vector<bool> checked;
  // texts and checked stay index-aligned: item i's mark is checked[i].
  for (const CheckListItem& item : items) {
    texts.push_back(item.text);
    checked.push_back(item.checked);
  }
  list.SetLines("Items.Strings", texts);
  list.state.checked = std::move(checked);
}

void TakeComponentChecks(Engine& engine, Component& list) {
  const StringList texts = list.Lines("Items.Strings");
  ComponentCheckList items;
  for (size_t i = 0; i < texts.size(); ++i) {
    // A line past the end of the stored marks counts as unchecked, so a list longer than its marks
    // is still read whole.
    items.push_back({texts[i], i < list.state.checked.size() && list.state.checked[i]});
  }
  ApplyComponentChecks(engine.components, items);
  // ApplyComponentChecks may change marks, so the box takes them back from items; resizing first
  // lets, for example, 3 texts with 2 stored marks end with 3 marks.
  list.state.checked.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) list.state.checked[i] = items[i].checked;
}

std::optional<std::string> ComponentDescription(Engine& engine, std::string_view path) {
  // An undefined path gives nothing instead of being passed on to the table.
  if (!engine.components.IsDefined(path)) return std::nullopt;
  return engine.components.ComponentDescription(path);
}

std::optional<int64_t> ComponentSize(Engine& engine, std::string_view path) {
  if (!engine.components.IsDefined(path)) return std::nullopt;
  return engine.components.ComponentSize(path);
}

std::optional<int64_t> SelectedComponentsSize(Engine& engine) {
  return engine.components.SelectedSize();
}

// Asked of the drive's root: the folder itself is usually not made yet.
std::optional<int64_t> DriveFreeSpace(Engine& engine, std::string_view path) {
  const std::string root = ExtractRoot(path);
  // When ExtractRoot finds no root in the path, there is no drive to ask.
  if (root.empty()) return std::nullopt;
  auto space = engine.FileSystem().SpaceOf(root);
  if (!space) return std::nullopt;
  // The unsigned byte count is clamped to INT64_MAX so it fits the signed result.
  return static_cast<int64_t>(std::min<uint64_t>(space->freeToCaller, INT64_MAX));
}

}  // namespace qm
