/*
 * Chooses the setup language and keeps the loaded translation tables in step with it.
 * ChooseSetupLanguage runs first: it resets the language state, works out the language from the
 * package's translation files, the language dialog or the cached choice, and publishes it as
 * LANGUAGE. FollowLanguage and ReloadTranslations load the tables for a language and its engine
 * messages. TranslateParameter and LookupTranslation read those tables, and WriteCachedLanguage
 * stores the choice for maintenance and patch runs.
 */
#include "localization/localization.h"

#include <vector>

#include "localization/engine_messages.h"
#include "script/engine.h"
#include "localization/languages.h"
#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr std::string_view kInitialization = "Initialization";

const std::string& SupportFolder(const Engine& engine) { return engine.startup.SupportFolder; }

// #LOCMODE#, "NEWONLY" when the package does not set it.
std::string LocalizationMode(const Engine& engine) {
  const StringList& settings = engine.payload.compilerVariables;
  for (size_t i = 0; i + 1 < settings.size(); i += 2) {
    if (SameText(settings[i], "LOCMODE", engine.Codes())) {
      return engine.program.ExpandSettings(settings[i + 1]);
    }
  }
  return "NEWONLY";
}

bool IsMultilingual(Engine& engine) {
  // A package counts as multilingual only when its matrix file exists in the support folder.
  return platform::FileExists(engine.FileSystem(), SupportFolder(engine) + engine.payload.matrixTitle +
                                                  std::string(kMatrixExtension));
}

// The languages the package has tables for, in listing order.
std::vector<std::string> PackageLanguages(Engine& engine) {
  std::vector<std::string> languages;
  const std::string prefix(kTranslationsPrefix);
  const CodePage& cp = engine.Codes();
  for (const auto& entry : engine.FileSystem().List(SupportFolder(engine), prefix + "*")) {
    if ((entry.attributes & platform::kAttrDirectory) != 0) continue;
    // Directories, the two column files and any name containing shared are skipped; each remaining
    // name gives the language after the prefix, so the prefix followed by German yields German.
    if (SameText(entry.name, kDialogColumnFile, cp) ||
        SameText(entry.name, kOriginalColumnFile, cp) ||
        FindText(entry.name, "shared", cp) != std::string::npos) {
      continue;
    }
    languages.push_back(entry.name.substr(prefix.size()));
  }
  return languages;
}

// The user's language when the package has it, else the default language,
// else the first.
size_t Preselection(Engine& engine, const std::vector<std::string>& languages) {
  const std::string user = UserLanguageName(engine.Machine().SystemInfo());
  const CodePage& cp = engine.Codes();
  std::optional<size_t> fallback;
  for (size_t i = 0; i < languages.size(); ++i) {
    // fallback records the first default-language match, but a user-language match returns at once
    // even when it comes later. With German, French and Japanese listed, default French and a
    // Japanese user, the result is 2; a Thai user gets 1; with neither match, 0.
    if (!fallback && SameText(languages[i], engine.payload.defaultLanguage, cp)) fallback = i;
    if (SameText(languages[i], user, cp)) return i;
  }
  return fallback.value_or(0);
}

// The language dialog; nothing when the user cancels.
std::optional<std::string> AskForLanguage(Engine& engine,
                                          const std::vector<std::string>& languages) {
  platform::LanguageDialog dialog;
  dialog.caption = engine.messages.Get(kMsgSelectLanguage);
  dialog.prompt = engine.messages.Get(kMsgSelectLanguagePrompt);
  dialog.okText = engine.messages.Get(kMsgOkButton);
  dialog.cancelText = engine.messages.Get(kMsgCancelButton);
  dialog.languages = languages;
  dialog.selected = Preselection(engine, languages);
  dialog.modernIcon = engine.Machine().SystemInfo().Version().AtLeast(5, 1);
  // A silent run takes the preselection without showing the dialog; the caller passes a non-empty
  // list, so the index is in range.
  if (IsTrue(engine.variables.GetVariable("SILENT"))) return languages[dialog.selected];
  std::optional<size_t> chosen = engine.Machine().Questions().ChooseLanguage(dialog);
  if (!chosen || *chosen >= languages.size()) return std::nullopt;
  return languages[*chosen];
}

std::optional<std::string> CachedLanguage(Engine& engine) {
  auto bytes = platform::ReadWholeFile(engine.FileSystem(), CachedLanguagePath(engine));
  if (!bytes) return std::nullopt;
  StringList lines = TextLines(*bytes);
  // An empty cache file gives an empty name, which clears the current language in
  // ChooseSetupLanguage.
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace

LanguageChoice ChooseSetupLanguage(Engine& engine) {
  LanguageState& language = engine.language;
  language.current.clear();
  language.loaded = kNoLanguageLoaded;
  // Defined empty first so LANGUAGE exists even on the early returns below.
  engine.variables.DefineVariable("LANGUAGE", "", kInitialization);
  if (!IsMultilingual(engine)) return LanguageChoice::kChosen;

  const std::vector<std::string> languages = PackageLanguages(engine);
  if (IndexOfText(languages, engine.payload.defaultLanguage, engine.Codes()) >= 0) {
    language.current = engine.payload.defaultLanguage;
  }
  if (languages.empty()) return LanguageChoice::kChosen;

  const bool maintenance = IsTrue(engine.variables.GetVariable("MAINTENANCE"));
  const bool patch = engine.PatchRun();
  // The dialog appears only on a fresh run. Maintenance and patch runs reuse the cached choice
  // instead, and a fresh run without the prompt keeps the default.
  if (engine.payload.languagePrompt && !maintenance && !patch) {
    std::optional<std::string> chosen = AskForLanguage(engine, languages);
    if (!chosen) return LanguageChoice::kCancelled;
    language.current = *chosen;
  } else if (maintenance || patch) {
    if (auto cached = CachedLanguage(engine)) language.current = *cached;
  }
  engine.variables.DefineVariable("LANGUAGE", language.current, kInitialization);
  return LanguageChoice::kChosen;
}

void FollowLanguage(Engine& engine, const std::string& name) {
  LanguageState& language = engine.language;
  language.current = name;
  // loaded changes only after a successful load, so repeating the same name does nothing, and a
  // name that failed is tried again next time.
  if (language.current.empty() || language.current == language.loaded) return;
  std::string missing;
  if (!language.tables.Load(engine.FileSystem(), SupportFolder(engine), engine.payload.matrixTitle,
                            language.current, missing)) {
    language.current.clear();
    throw ScriptError("The package has no translation into " + name + ": " + missing +
                      " is missing");
  }
  language.loaded = language.current;
  const std::string shared =
      SupportFolder(engine) + std::string(kSharedTranslationsPrefix) + language.current;
  // Engine messages are replaced only when a shared translation file exists for this language,
  // with the user's language selecting the block within it.
  if (platform::FileExists(engine.FileSystem(), shared)) LoadEngineMessages(engine, shared);
}

void ReloadTranslations(Engine& engine) {
  FollowLanguage(engine, engine.variables.GetVariable("LANGUAGE"));
  // Written back so LANGUAGE shows the name actually followed; when FollowLanguage throws, this
  // line is not reached.
  engine.variables.DefineVariable("LANGUAGE", engine.language.current, kInitialization);
}

std::string TranslateParameter(const Engine& engine, std::string_view text, std::string_view lineId,
                               int slot) {
  const std::string mode = LocalizationMode(engine);
  // A line id that carries both markers names a localization variable, which is translated even in
  // VARSONLY mode.
  const bool variableKey = lineId.find("CODEGEAR$") != std::string_view::npos &&
                           lineId.find("$CODEGEAR") != std::string_view::npos;
  // VARSONLY translates only variable keys. NEWONLY applies a row only while its recorded original
  // equals the text as it stands, so an edited line keeps its new text. Any other mode takes every
  // row found.
  if (SameText(mode, "VARSONLY", engine.Codes()) && !variableKey) return std::string(text);
  std::optional<TranslationRow> row = engine.language.tables.Row(lineId, slot);
  if (!row) return std::string(text);
  if (SameText(mode, "NEWONLY", engine.Codes()) && row->original != text) return std::string(text);
  return engine.program.ExpandSettings(row->translation);
}

bool LineTranslator::Active() const { return engine_.language.Active(); }

std::string LineTranslator::Translate(std::string_view raw, std::string_view identifier,
                                      int slot) const {
  return TranslateParameter(engine_, raw, identifier, slot);
}

std::optional<std::string> LookupTranslation(const Engine& engine, std::string_view dialogFile,
                                             std::string_view controlName) {
  return engine.language.tables.DialogText(dialogFile, controlName);
}

void LoadEngineMessages(Engine& engine, const std::string& path) {
  engine.messages.Load(engine.FileSystem(), path, UserLanguageName(engine.Machine().SystemInfo()),
                       engine.Codes());
}

std::string CachedLanguagePath(const Engine& engine) {
  const std::string cache = engine.variables.GetVariable("ENGINECACHE");
  // Empty when ENGINECACHE is unset; WriteCachedLanguage then does nothing.
  if (cache.empty()) return std::string();
  return IncludeTrailingBackslash(cache) + engine.startup.ExeBaseName + ".lan";
}

void WriteCachedLanguage(Engine& engine) {
  const std::string path = CachedLanguagePath(engine);
  if (path.empty()) return;
  if (engine.language.Active()) {
    platform::WriteWholeFile(engine.FileSystem(), path, engine.language.current + "\r\n");
  } else {
    // With no active language the file is deleted, so a later maintenance or patch run finds none
    // and keeps the default.
    engine.FileSystem().DeleteFile(path);
  }
}

void LocalizationVariableCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string value = line.Raw(2);
  if (engine.language.Active()) {
    // The value from the second parameter is looked up under the key built from the variable's
    // name, in slot 1, before its variables are expanded into the result.
    value =
        TranslateParameter(engine, value, LocalizationVariableKey(VariableNameOf(line.Raw(1))), 1);
  }
  line.SetResult(1, engine.variables.ExpandVariables(value));
}

}  // namespace qm
