/*
 * Turns the component table into the dialog models and writes the user's check marks back into the
 * component states. The tree gets one node per backslash part of each name, sharing nodes whose
 * text matches without regard to case. The check list holds only top-level names. Both models mark
 * a component as checked only when its state is exactly "TRUE".
 */
#include "commands/feature_tree.h"

#include "commands/component_table.h"
#include "script/variable_store.h"
#include "text/text.h"

namespace qm {
namespace {

bool IsShown(const ComponentTable& table, const std::string& name) {
  return !SameText(name, kPredefinedComponent, table.Codes()) && !table.IsDeleted(name);
}

// Returns the sibling whose text matches regardless of case, or appends a new one, so "A\B" and
// "a\C" share one root node.
FeatureNode& ChildNamed(std::vector<FeatureNode>& nodes, const std::string& text,
                        const CodePage& cp) {
  for (FeatureNode& node : nodes) {
    if (SameText(node.text, text, cp)) return node;
  }
  nodes.push_back(FeatureNode{text});
  return nodes.back();
}

}  // namespace

void BuildFeatureTree(const ComponentTable& table, FeatureTree& tree) {
  tree.roots.clear();
  for (size_t i = 0; i < table.names.size(); ++i) {
    const std::string& name = table.names[i];
    // IsComponentHidden also hides everything below a hidden component. The check list below tests
    // only the name itself.
    if (!IsShown(table, name) || table.IsComponentHidden(name)) continue;
    std::vector<FeatureNode>* level = &tree.roots;
    FeatureNode* node = nullptr;
    for (const std::string& part : Split(name, "\\")) {
      node = &ChildNamed(*level, part, table.Codes());
      level = &node->children;
    }
    const int image = IsExactlyTrue(table.StateAt(i)) ? 1 : 0;
    node->imageIndex = image;
    node->selectedImageIndex = image;
    // The value is the position plus one, so 0 marks nodes that only stand for name parts. For
    // example, "A\B" at position 2 gives node B the value 3.
    node->data = i + 1;
  }
}

void BuildComponentList(const ComponentTable& table, ComponentCheckList& list) {
  list.clear();
  for (size_t i = 0; i < table.names.size(); ++i) {
    const std::string& name = table.names[i];
    if (!IsShown(table, name) || IndexOfText(table.hidden, name, table.Codes()) >= 0) continue;
    if (name.find('\\') != std::string::npos) continue;
    list.push_back({name, IsExactlyTrue(table.StateAt(i))});
  }
}

void ApplyComponentChecks(ComponentTable& table, ComponentCheckList& list) {
  for (CheckListItem& item : list) {
    const bool value = item.checked;
    const bool topLevel = item.text.find('\\') == std::string::npos;
    for (size_t i = 0; i < table.names.size(); ++i) {
      const std::string& name = table.names[i];
      if (!StartsWithText(name, item.text, table.Codes())) continue;
      // A locked component keeps its state whatever the check mark says.
      if (!table.IsComponentLocked(name)) table.SetComponentState(name, value);
      // Each match overwrites the mark, so the last matching component in definition order decides
      // it.
      if (topLevel) item.checked = IsExactlyTrue(table.StateAt(i));
    }
  }
}

}  // namespace qm
