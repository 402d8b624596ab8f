// What the interpreter asks the translation layer: the language chosen at
// run start, the tables of the language a script selects, and the
// translation of a script parameter. Until the project tables are read,
// every package counts as single-language: nothing is chosen, loading
// succeeds and parameters stay as written.
#ifndef QUILLMARK_LOCALIZATION_SCRIPT_LANGUAGE_H
#define QUILLMARK_LOCALIZATION_SCRIPT_LANGUAGE_H

#include <string>
#include <string_view>

namespace qm {

class Engine;

struct StartLanguage {
  std::string language;    // empty: no language
  bool cancelled = false;  // the user cancelled the language dialog
};

// The language of the run, chosen before the first line: from the language
// dialog, the maintenance run's saved language or the package default.
StartLanguage ChooseStartLanguage(Engine& engine);

// Loads the translation tables of `language`; false when they cannot be
// loaded (the run then has no current language).
bool LoadLanguageTables(Engine& engine, const std::string& language);

// The current language's text of parameter `slot` of the line with this
// identifier, or `text` when there is none.
std::string TranslateParameter(Engine& engine, std::string_view text, std::string_view lineId,
                               int slot);

}  // namespace qm

#endif
