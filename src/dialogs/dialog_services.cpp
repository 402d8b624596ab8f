#include "dialogs/dialog_services.h"

namespace qm {

bool DialogLanguageActive(Engine&) { return false; }

std::string ActiveLanguageName(Engine&) { return ""; }

std::optional<std::string> FindDialogTranslation(Engine&, std::string_view, std::string_view) {
  return std::nullopt;
}

void BuildFeatureTree(Engine&, Component&) {}

void BuildComponentList(Engine&, Component&) {}

std::optional<std::string> ComponentDescription(Engine&, std::string_view) { return std::nullopt; }

std::optional<int64_t> ComponentSize(Engine&, std::string_view) { return std::nullopt; }

std::optional<int64_t> SelectedComponentsSize(Engine&) { return 0; }

std::optional<int64_t> DriveFreeSpace(Engine&, std::string_view) { return std::nullopt; }

}  // namespace qm
