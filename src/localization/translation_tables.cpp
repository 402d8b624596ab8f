/*
 * Loads the four row-aligned columns of one language and looks rows up in them. Row finds a script
 * line's slot counted from its key's first row; DialogText finds a control's text by dialog and
 * key. Until Load succeeds every column is empty, so lookups return nothing.
 */
#include "localization/translation_tables.h"

#include "text/text.h"

namespace qm {

std::string LocalizationVariableKey(std::string_view name) {
  // Example: the name Title becomes CODEGEAR$Title$CODEGEAR, the form the key column carries for
  // such values.
  return "CODEGEAR$" + std::string(name) + "$CODEGEAR";
}

bool TranslationTables::Load(platform::FileSystem& fs, const std::string& supportFolder,
                             const std::string& title, const std::string& language,
                             std::string& missing) {
  const std::string files[] = {
      std::string(kDialogColumnFile),
      std::string(kTranslationsPrefix) + language,
      std::string(kOriginalColumnFile),
      title + std::string(kMatrixExtension),
  };
  StringList columns[4];
  // Every file is read before any member changes, so a failed load keeps the tables loaded before
  // it.
  for (size_t i = 0; i < 4; ++i) {
    auto bytes = platform::ReadWholeFile(fs, supportFolder + files[i]);
    if (!bytes) {
      missing = files[i];
      return false;
    }
    columns[i] = TextLines(*bytes);
  }
  dialogs_ = std::move(columns[0]);
  translations_ = std::move(columns[1]);
  originals_ = std::move(columns[2]);
  keys_.Assign(std::move(columns[3]));
  return true;
}

std::optional<TranslationRow> TranslationTables::Row(std::string_view key, int slot) const {
  const int first = keys_.IndexOf(key);
  if (first < 0 || slot < 1) return std::nullopt;
  // Example: a key first found at row 10 with slot 3 gives row 12.
  const size_t row = static_cast<size_t>(first) + static_cast<size_t>(slot - 1);
  // Tables of different lengths come from a damaged package; a row that one
  // of them lacks is no translation.
  if (row >= originals_.size() || row >= translations_.size()) return std::nullopt;
  return TranslationRow{originals_[row], translations_[row]};
}

std::optional<std::string> TranslationTables::DialogText(std::string_view dialogFile,
                                                         std::string_view controlName) const {
  const StringList& keys = keys_.Lines();
  // The loop stops at the shorter of the key and dialog columns. The first row matching both wins,
  // even when the translations column is too short, which then yields nothing.
  for (size_t row = 0; row < keys.size() && row < dialogs_.size(); ++row) {
    if (SameText(dialogs_[row], dialogFile, *cp_) && SameText(keys[row], controlName, *cp_)) {
      if (row < translations_.size()) return translations_[row];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace qm
