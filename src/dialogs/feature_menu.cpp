/*
 * Provides the context menu of the feature tree view. OpenFeatureMenu finds the clicked node
 * through a path of child indexes and refuses locked nodes. It then shows FeatureMenuItems and
 * casts the chosen position straight to FeatureMenuItem, so the menu's order and the enum's values
 * must agree. ApplyFeatureMenuItem sets each affected component's state in the component table and
 * the node's images (1 selected, 0 not). The whole-subtree items recurse over unlocked children,
 * and the install items also select every ancestor. The info labels and the window are refreshed
 * after a choice.
 */
#include "dialogs/feature_menu.h"

#include "commands/component_table.h"
#include "dialogs/info_labels.h"
#include "localization/engine_messages.h"
#include "script/engine.h"

namespace qm {
namespace {

// The node's component name, or nothing for a node without one.
const std::string* ComponentOf(Engine& engine, const TreeNode& node) {
  const StringList& names = engine.components.names;
  // data is a 1-based index into names: 0 means no component, a value past the end gives none, and
  // data 3 names names[2].
  if (node.data == 0 || node.data > names.size()) return nullptr;
  return &names[node.data - 1];
}

bool Locked(Engine& engine, const TreeNode& node) {
  const std::string* name = ComponentOf(engine, node);
  // A node without a component is never locked.
  return name && engine.components.IsComponentLocked(*name);
}

void SetNode(Engine& engine, TreeNode& node, bool selected, bool recursive) {
  if (const std::string* name = ComponentOf(engine, node)) {
    engine.components.SetComponentState(*name, selected);
  }
  // The normal and the selected image are both set, so the mark looks the same whether or not the
  // node is highlighted.
  node.imageIndex = node.selectedIndex = selected ? 1 : 0;
  if (!recursive) return;
  for (TreeNode& child : node.children) {
    // A locked child keeps its state, and so does its whole subtree, because the recursion stops
    // at it.
    if (!Locked(engine, child)) SetNode(engine, child, selected, true);
  }
}

// The nodes from the root down to the one at `node`; empty when a step
// does not exist.
std::vector<TreeNode*> PathTo(Component& tree, const std::vector<size_t>& node) {
  std::vector<TreeNode*> path;
  std::vector<TreeNode>* level = &tree.Nodes();
  for (size_t index : node) {
    // Any index out of range gives an empty path; for example {0,5} when the first root has 3
    // children.
    if (index >= level->size()) return {};
    path.push_back(&(*level)[index]);
    // The path holds pointers into the tree's node vectors, valid only until the nodes are
    // rebuilt.
    level = &path.back()->children;
  }
  return path;
}

}  // namespace

std::vector<platform::MenuItem> FeatureMenuItems(Engine& engine) {
  const EngineMessages& m = engine.messages;
  return {
      {"InstallComponentOnly1", m.Get(kMsgFeatureInstallOnly), 4, true},
      {"InstallComponentwithSubComponents1", m.Get(kMsgFeatureInstallAll), 5, true},
      {"N1", "-", -1, true},
      {"Entirefeaturewillbeunavailable1", m.Get(kMsgFeatureUnavailable), 2, true},
      {"DoNotInstallComponentOnly1", "Do Not Install Component &Only", 2, false},
      {"DoNotInstallComponentorSubComponents1", "Do &Not Install Component or Sub Components", 3,
       false},
  };
}

void ApplyFeatureMenuItem(Engine& engine, Component& tree, const std::vector<size_t>& node,
                          FeatureMenuItem item) {
  std::vector<TreeNode*> path = PathTo(tree, node);
  // An index path that resolves to no node changes nothing.
  if (path.empty()) return;
  TreeNode& target = *path.back();
  auto selectAncestors = [&] {
    // Nodes above the target are selected one by one without recursion, so installing a child
    // selects its parents but none of their other children; i + 1 < size leaves the target out.
    for (size_t i = 0; i + 1 < path.size(); ++i) SetNode(engine, *path[i], true, false);
  };
  switch (item) {
    case FeatureMenuItem::kInstallOnly:
      SetNode(engine, target, true, false);
      selectAncestors();
      break;
    case FeatureMenuItem::kInstallAll:
      SetNode(engine, target, true, true);
      selectAncestors();
      break;
    // Both items deselect the target and its unlocked subtree, while the ancestors keep their
    // state.
    case FeatureMenuItem::kUnavailable:
    case FeatureMenuItem::kDoNotInstallAll:
      SetNode(engine, target, false, true);
      break;
    case FeatureMenuItem::kDoNotInstallOnly:
      SetNode(engine, target, false, false);
      break;
    case FeatureMenuItem::kSeparator:
      break;
  }
}

void OpenFeatureMenu(Engine& engine, DialogForm& form, Component& tree,
                     const std::vector<size_t>& node, int x, int y) {
  std::vector<TreeNode*> path = PathTo(tree, node);
  // A missing or locked node opens no menu.
  if (path.empty() || Locked(engine, *path.back())) return;
  const platform::WindowHandle owner = form.dialog.window ? form.dialog.window->Handle() : 0;
  std::optional<size_t> chosen =
      engine.Machine().Questions().PopupMenu(owner, FeatureMenuItems(engine), x, y);
  // A dismissed menu changes nothing.
  if (!chosen) return;
  ApplyFeatureMenuItem(engine, tree, node, static_cast<FeatureMenuItem>(*chosen));
  // The labels are refreshed only after the component table has changed.
  RefreshInfoLabels(engine, form);
  if (form.dialog.window) form.dialog.window->Refresh();
}

}  // namespace qm
