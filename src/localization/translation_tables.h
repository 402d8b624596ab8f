// The package's own translations: four row-aligned tables in the support
// folder. A row holds the dialog a text belongs to (translations.Map), its
// key (<title>.mtx: a control name, a script line's identifier, or
// CODEGEAR$NAME$CODEGEAR for a "Localization Variable"), the text as the
// author wrote it (translations.Original) and its translation
// (translations.<language>).
#ifndef QUILLMARK_LOCALIZATION_TRANSLATION_TABLES_H
#define QUILLMARK_LOCALIZATION_TRANSLATION_TABLES_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/string_list.h"

namespace qm {

// The file names inside the support folder.
inline constexpr std::string_view kTranslationsPrefix = "translations.";
inline constexpr std::string_view kDialogColumnFile = "translations.Map";
inline constexpr std::string_view kOriginalColumnFile = "translations.Original";
inline constexpr std::string_view kMatrixExtension = ".mtx";
inline constexpr std::string_view kSharedTranslationsPrefix = "shared.translations.";

// The key of a "Localization Variable" value.
std::string LocalizationVariableKey(std::string_view name);

struct TranslationRow {
  std::string original;
  std::string translation;
};

class TranslationTables {
 public:
  // Keys and dialog names fold case with `cp`, the engine's code page.
  explicit TranslationTables(const CodePage& cp) : cp_(&cp), keys_(cp) {}

  // Reads the four tables of `language`; false, with the tables unchanged
  // and `missing` naming the first file that could not be read, when one
  // is missing.
  bool Load(platform::FileSystem& fs, const std::string& supportFolder, const std::string& title,
            const std::string& language, std::string& missing);

  // Slot `slot` (from 1) of the rows keyed `key` (letter case ignored): the
  // row `slot - 1` below the first row carrying the key. Nothing when no row
  // carries the key or the tables end before that row.
  std::optional<TranslationRow> Row(std::string_view key, int slot) const;

  // The translation of a dialog's control text: the first row whose dialog
  // and key columns name them (letter case ignored).
  std::optional<std::string> DialogText(std::string_view dialogFile,
                                        std::string_view controlName) const;

 private:
  const CodePage* cp_;
  StringList dialogs_;
  HashedStringList keys_;
  StringList originals_;
  StringList translations_;
};

}  // namespace qm

#endif
