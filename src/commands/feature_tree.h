// The feature tree and the component check list of the wizard dialogs, as
// models built from the component table; a dialog renders them and hands
// the user's check marks back.
#ifndef QUILLMARK_COMMANDS_FEATURE_TREE_H
#define QUILLMARK_COMMANDS_FEATURE_TREE_H

#include <cstddef>
#include <string>
#include <vector>

namespace qm {

class ComponentTable;

struct FeatureNode {
  std::string text;  // one part of a component name
  // 1 when the node's component is selected (its state exactly "TRUE"),
  // else 0; the host's image list shows them.
  int imageIndex = 0;
  int selectedImageIndex = 0;
  // The component's position plus one; 0 on a node that only stands for a
  // part of longer names.
  size_t data = 0;
  std::vector<FeatureNode> children;
};

struct FeatureTree {
  std::vector<FeatureNode> roots;
};

struct CheckListItem {
  std::string text;
  bool checked = false;
};

using ComponentCheckList = std::vector<CheckListItem>;

// Every component that is shown (not the predefined one, not deleted, not
// hidden) as a node under the nodes of its name's parts.
void BuildFeatureTree(const ComponentTable& table, FeatureTree& tree);

// Every top-level component that is shown (not the predefined one, not
// deleted, not itself hidden), checked when its state is exactly "TRUE".
void BuildComponentList(const ComponentTable& table, ComponentCheckList& list);

// Takes the check marks into the states of every component whose name
// begins with an item's text, except locked ones; a top-level item's check
// mark then shows the state of the last such component, so that a locked
// component pulls its mark back.
void ApplyComponentChecks(ComponentTable& table, ComponentCheckList& list);

}  // namespace qm

#endif
