// The package's language: chosen before the first line, followed through
// the variable LANGUAGE before every line, and applied to the parameters
// that commands translate.
#ifndef QUILLMARK_LOCALIZATION_LOCALIZATION_H
#define QUILLMARK_LOCALIZATION_LOCALIZATION_H

#include <optional>
#include <string>
#include <string_view>

#include "localization/translation_tables.h"
#include "script/parameter_translator.h"

namespace qm {

class Engine;
class ScriptLine;

// Names no language, so that the first real language always loads.
inline constexpr std::string_view kNoLanguageLoaded = "ZILCH";

struct LanguageState {
  explicit LanguageState(const CodePage& cp) : tables(cp) {}

  // LANGUAGE as taken before the current line; empty: no translation.
  std::string current;
  // The language whose tables are loaded.
  std::string loaded{kNoLanguageLoaded};
  TranslationTables tables;

  bool Active() const { return !current.empty(); }
};

// The translation of script parameters every command reads them through.
class LineTranslator : public ParameterTranslator {
 public:
  explicit LineTranslator(const Engine& engine) : engine_(engine) {}
  bool Active() const override;
  std::string Translate(std::string_view raw, std::string_view identifier,
                        int slot) const override;

 private:
  const Engine& engine_;
};

enum class LanguageChoice { kChosen, kCancelled };

// Before the first line: no language, then, in a package with translations,
// the default language, the user's choice in the language dialog (when the
// package asks for it and the run is neither a maintenance nor a patch run)
// or the language cached by the installation that a maintenance run
// maintains. LANGUAGE is set to the result. kCancelled when the user
// cancelled the dialog: the run ends before its first line.
LanguageChoice ChooseSetupLanguage(Engine& engine);

// Before every line: `name` (the value of LANGUAGE) becomes the current
// language, and a language not loaded yet has its tables (and its shared
// engine messages, when the package has them) loaded. A language whose
// tables are missing leaves no current language and is a script error
// naming the missing table, as the system's failed table reload is; its
// tables are not taken as loaded, so naming it again tries again.
void FollowLanguage(Engine& engine, const std::string& name);
// FollowLanguage with the value of LANGUAGE, which is then defined again
// with the current language.
void ReloadTranslations(Engine& engine);

// A script parameter in the current language: the translation of slot
// `slot` of the line `lineId`, with build-time settings substituted; the
// text itself when there is none, when the author changed the text after it
// was translated (localization mode NEWONLY, the default), or when only
// "Localization Variable" values are translated (VARSONLY). Callers ask only
// while a language is active.
std::string TranslateParameter(const Engine& engine, std::string_view text, std::string_view lineId,
                               int slot);

// A dialog control's text in the current language, when the tables have it.
std::optional<std::string> LookupTranslation(const Engine& engine, std::string_view dialogFile,
                                             std::string_view controlName);

// Reads a message file (a default block of engine messages, then blocks
// named by language) into the engine messages, taking the block of the
// user's language.
void LoadEngineMessages(Engine& engine, const std::string& path);

// The file that keeps the language of an installation for its maintenance
// runs: <cache folder><setup base name>.lan.
std::string CachedLanguagePath(const Engine& engine);
// Writes the current language there, or deletes the file when no language
// is active.
void WriteCachedLanguage(Engine& engine);

// "Localization Variable": 1 variable name, 2 value (translated by the key
// of the variable's name, then expanded).
void LocalizationVariableCommand(ScriptLine& line);

}  // namespace qm

#endif
