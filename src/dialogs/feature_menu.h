// The menu of a feature tree node: install the feature alone or with its
// sub-features, or make the whole feature unavailable. Each node carries its
// component; a choice sets the components' selection and the nodes' images
// (1 selected, 0 not), and never touches a locked component.
#ifndef QUILLMARK_DIALOGS_FEATURE_MENU_H
#define QUILLMARK_DIALOGS_FEATURE_MENU_H

#include <cstddef>
#include <vector>

#include "dialogs/dialog_model.h"
#include "platform/questions.h"

namespace qm {

class Engine;

// The items in their menu order, as the host form designs them.
enum class FeatureMenuItem : size_t {
  kInstallOnly,       // InstallComponentOnly1
  kInstallAll,        // InstallComponentwithSubComponents1
  kSeparator,         // N1
  kUnavailable,       // Entirefeaturewillbeunavailable1
  kDoNotInstallOnly,  // DoNotInstallComponentOnly1 (hidden)
  kDoNotInstallAll,   // DoNotInstallComponentorSubComponents1 (hidden)
};

// The menu's items, the first three captions from the engine messages.
std::vector<platform::MenuItem> FeatureMenuItems(Engine& engine);

// Opens the menu at (x, y) for the node (child indices from the root) unless
// the node's component is locked, and carries out the choice.
void OpenFeatureMenu(Engine& engine, DialogForm& form, Component& tree,
                     const std::vector<size_t>& node, int x, int y);

// What an item does to the node and its relatives.
void ApplyFeatureMenuItem(Engine& engine, Component& tree, const std::vector<size_t>& node,
                          FeatureMenuItem item);

}  // namespace qm

#endif
