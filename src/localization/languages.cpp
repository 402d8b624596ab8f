/*
 * Maps between language names and Windows language identifiers through one fixed table, searched
 * linearly, with English (1033) as the fallback in both directions. Name lookups ignore letter
 * case in the given code page. An identifier the table lacks is resolved by asking the system for
 * the locale's English name and mapping that name back through the table.
 */
#include "localization/languages.h"

#include "text/text.h"

namespace qm {
namespace {

struct Language {
  const char* name;
  int id;
};

constexpr Language kLanguages[] = {
    {"Arabic", 1025},
    {"Catalan", 1027},
    {"Chinese (Taiwan)", 1028},
    {"Chinese (PRC)", 2052},
    {"Czech", 1029},
    {"Danish", 1030},
    {"German", 1031},
    {"Greek", 1032},
    {"English", 1033},
    {"Spanish", 3082},
    {"Estonian", 1061},
    {"Vietnamese", 1066},
    {"Finnish", 1035},
    {"French", 1036},
    {"Hebrew", 1037},
    {"Hungarian", 1038},
    {"Italian", 1040},
    {"Japanese", 1041},
    {"Korean", 1042},
    {"Lithuanian", 1063},
    {"Latvian", 1062},
    {"Dutch", 1043},
    {"Slovenian", 1060},
    {"Basque", 1069},
    {"Norwegian", 1044},
    {"Polish", 1045},
    {"Portuguese (Brazil)", 1046},
    {"Portuguese (Portugal)", 2070},
    {"Romanian", 1048},
    {"Russian", 1049},
    {"Croatian", 1050},
    {"Slovak", 1051},
    {"Swedish", 1053},
    {"Thai", 1054},
    {"Turkish", 1055},
};

// The fallback for unknown names and identifiers; LanguageNameOfId dereferences ById(kEnglish), so
// the table must keep this entry.
constexpr int kEnglish = 1033;

const Language* ByName(std::string_view name, const CodePage& cp) {
  // Package tables have long spelt it this way; both spellings count.
  std::string wanted = ReplaceText(name, "PORTUGESE", "PORTUGUESE", cp);
  for (const Language& language : kLanguages) {
    if (SameText(language.name, wanted, cp)) return &language;
  }
  return nullptr;
}

const Language* ById(int id) {
  for (const Language& language : kLanguages) {
    if (language.id == id) return &language;
  }
  return nullptr;
}

}  // namespace

std::string LanguageIdOfName(std::string_view name, const CodePage& cp) {
  const Language* language = ByName(name, cp);
  return std::to_string(language ? language->id : kEnglish);
}

std::string LanguageNameOfId(platform::SystemInfo& system, int id) {
  if (const Language* language = ById(id)) return language->name;
  // The locale's English name comes from the system and is matched in the system's ANSI code page,
  // not in the package's.
  auto english = system.LocaleInfo(static_cast<uint32_t>(id), platform::kLocaleEnglishLanguage);
  const Language* mapped =
      english ? ByName(*english, CodePage::ForNumber(system.AnsiCodePage())) : nullptr;
  return mapped ? mapped->name : ById(kEnglish)->name;
}

int UserLanguageId(platform::SystemInfo& system, bool userDefault, bool defaultLanguage) {
  auto text = system.LocaleInfo(
      userDefault ? platform::kLocaleUserDefault : platform::kLocaleSystemDefault,
      defaultLanguage ? platform::kLocaleDefaultLanguage : platform::kLocaleLanguage);
  if (!text) return 0;
  // The locale text is parsed with a $ prefix. Anything that does not parse, or falls outside 0 to
  // 0xFFFF, gives 0. The table has no entry for 0, so LanguageNameOfId then falls through to the
  // system lookup and finally to English.
  auto id = ParseInteger("$" + *text);
  return id && *id >= 0 && *id <= 0xFFFF ? static_cast<int>(*id) : 0;
}

std::string UserLanguageName(platform::SystemInfo& system) {
  return LanguageNameOfId(system, UserLanguageId(system, true, true));
}

}  // namespace qm
