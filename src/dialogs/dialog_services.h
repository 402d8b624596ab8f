// What dialog preparation asks of the translation tables and the component
// table. Each function is the one place where those services meet the
// dialogs.
#ifndef QUILLMARK_DIALOGS_DIALOG_SERVICES_H
#define QUILLMARK_DIALOGS_DIALOG_SERVICES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class Engine;
class Component;

// Whether a language is active: then the translation rows are consulted.
bool DialogLanguageActive(Engine& engine);
// The name of the active language, as content file names carry it; empty
// when none is active.
std::string ActiveLanguageName(Engine& engine);
// The translated text of the first translation row whose dialog column is
// `formHint` and whose key column is `controlName` (letter case ignored).
std::optional<std::string> FindDialogTranslation(Engine& engine, std::string_view formHint,
                                                 std::string_view controlName);

// Fills a tree view with the package's features.
void BuildFeatureTree(Engine& engine, Component& tree);
// Fills a check list box with the package's components.
void BuildComponentList(Engine& engine, Component& list);
// The user's check marks on the component list into the component
// selection; a locked component pulls its mark back.
void TakeComponentChecks(Engine& engine, Component& list);
// The description and size in bytes of the component at `path` (names from
// the root joined by "\"); the total size of the selected components.
std::optional<std::string> ComponentDescription(Engine& engine, std::string_view path);
std::optional<int64_t> ComponentSize(Engine& engine, std::string_view path);
std::optional<int64_t> SelectedComponentsSize(Engine& engine);
// Free bytes on the drive of `path`.
std::optional<int64_t> DriveFreeSpace(Engine& engine, std::string_view path);

}  // namespace qm

#endif
