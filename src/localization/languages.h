// The languages the engine knows by their English names, with their Windows
// language identifiers, and the user's language as the system reports it.
#ifndef QUILLMARK_LOCALIZATION_LANGUAGES_H
#define QUILLMARK_LOCALIZATION_LANGUAGES_H

#include <string>
#include <string_view>

#include "platform/system_info.h"
#include "text/code_page.h"

namespace qm {

// The decimal identifier of a language name (letter case ignored; the two
// Portuguese names are also known misspelt "Portugese"); "1033" for a name
// the table lacks.
std::string LanguageIdOfName(std::string_view name, const CodePage& cp);

// The English name of a language identifier: the table's name, else the
// table name of the system's English name for the locale (3079 is
// "German"); "English" when neither knows it. Never empty.
std::string LanguageNameOfId(platform::SystemInfo& system, int id);

// The language identifier of the user's (or the system's) default locale,
// its default language or its language; 0 when the system cannot say.
int UserLanguageId(platform::SystemInfo& system, bool userDefault, bool defaultLanguage);

// The name of the user's default language, which selects a block of an
// engine message file and preselects the language dialog.
std::string UserLanguageName(platform::SystemInfo& system);

}  // namespace qm

#endif
