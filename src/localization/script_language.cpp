/*
 * Answers the interpreter as for a single-language package: no start language, loading succeeds,
 * parameters unchanged.
 */
#include "localization/script_language.h"

namespace qm {

StartLanguage ChooseStartLanguage(Engine&) { return {}; }

bool LoadLanguageTables(Engine&, const std::string&) { return true; }

std::string TranslateParameter(Engine&, std::string_view text, std::string_view, int) {
  return std::string(text);
}

}  // namespace qm
