/*
 * Drives the engine's translation tables through ScriptTest. Tables writes a package's map, keys,
 * originals and one file per language into the support folder. Language sets LANGUAGE and calls
 * ReloadTranslations, and the tests then check TranslateParameter, LookupTranslation, command
 * runs, conditions and the engine messages. The files run in parallel: row n of every file
 * describes the same entry, and a keyed row is followed by unkeyed rows for the later slots of the
 * same line. LanguageChoiceTest covers ChooseSetupLanguage, which runs before the first script
 * line from a machine profile and recorded answers, and WriteCachedLanguage, which saves the
 * choice for later maintenance runs.
 */
#include <gtest/gtest.h>

#include <map>

#include "localization/localization.h"
#include "commands/component_table.h"
#include "localization/engine_messages.h"
#include "script/conditions.h"
#include "script/script_error.h"
#include "script/script_fixture.h"

namespace qm {
namespace {

// One row of the parallel tables, with each field going to its own file at the same row index. An
// empty key continues the keyed row above it with the next slot. An empty dialog marks a script
// text rather than a dialog control.
struct Row {
  std::string dialog;
  std::string key;
  std::string original;
  std::map<std::string, std::string> translations;
};

// Every helper acts on engine(). Prepare sets the folder and payload, Tables and Write lay down
// files, and Setting and Language change what TranslateParameter sees.
class TranslationTest : public ScriptTest {
 protected:
  // LanguageChoiceTest overrides this, because its Choose calls Prepare itself after UseMachine.
  void SetUp() override { Prepare(); }

  // The support folder, the title the tables are named after, and the
  // package's languages.
  void Prepare() {
    engine().startup.SupportFolder = "C:\\Support\\";
    engine().startup.ExeBaseName = "setup";
    // The folder must exist in the engine's file system before Write can put any table there; a
    // failure stops the test.
    ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), "C:\\Support"));
    // Tables writes the key file as Sample.mtx to match this title. Several choice tests rely on
    // English being the package default.
    engine().payload.matrixTitle = "Sample";
    engine().payload.defaultLanguage = "English";
  }

  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), "C:\\Support\\" + name, bytes));
  }

  // The four tables, one file per language of `languages`.
  void Tables(const std::vector<Row>& rows,
              const std::vector<std::string>& languages = {"English", "German"}) {
    // All files are built in one pass over the rows, so row n of the map, the keys, the originals
    // and every language file describe the same entry. Each row ends in CRLF, the last one
    // included.
    std::string map, keys, originals;
    std::map<std::string, std::string> columns;
    for (const Row& row : rows) {
      map += row.dialog + "\r\n";
      keys += row.key + "\r\n";
      originals += row.original + "\r\n";
      for (const std::string& language : languages) {
        auto found = row.translations.find(language);
        // A language the row does not translate gets the original text, so the English column for
        // kRows equals translations.Original.
        columns[language] +=
            (found == row.translations.end() ? row.original : found->second) + "\r\n";
      }
    }
    Write("translations.Map", map);
    Write("Sample.mtx", keys);
    Write("translations.Original", originals);
    // The std::map writes languages in sorted order. Each listed language gets a file even when no
    // row translates into it.
    for (const auto& [language, column] : columns) Write("translations." + language, column);
  }

  // compilerVariables is a flat list of name, value, name, value. This appends one pair without
  // removing an earlier pair of the same name, which is why the case loop resets the list first.
  void Setting(const std::string& name, const std::string& value) {
    engine().payload.compilerVariables.push_back(name);
    engine().payload.compilerVariables.push_back(value);
  }

  // LANGUAGE must be set before ReloadTranslations, because the reload acts on it; an empty value
  // switches translation off.
  void Language(const std::string& name) {
    Set("LANGUAGE", name);
    ReloadTranslations(engine());
  }

  // slot counts a line's translatable parameters. Slot 1 reads the keyed row and slot n the row
  // n-1 below it; for example, {LINE-A} slot 2 gives "World" -> "Welt".
  std::string Translate(const std::string& text, const std::string& key, int slot) {
    return TranslateParameter(engine(), text, key, slot);
  }
};

// Two rows for the {LINE-A} script line, one for the localization variable GREET (key wrapped in
// CODEGEAR markers) and one dialog control. German "Hallo #PRODUCT#" shows that #NAME# is filled
// from compilerVariables after the text is translated.
const std::vector<Row> kRows = {
    {"", "{LINE-A}", "Hello", {{"German", "Hallo #PRODUCT#"}}},
    {"", "", "World", {{"German", "Welt"}}},
    {"", "CODEGEAR$GREET$CODEGEAR", "Hi", {{"German", "Servus"}}},
    {"welcome.dfm", "Label1", "Welcome", {{"German", "Willkommen"}}},
};

TEST_F(TranslationTest, ParametersFollowTheLocalizationMode) {
  struct Case {
    const char* mode;  // nullptr: #LOCMODE# not set
    const char* key;
    int slot;
    const char* text;
    const char* expected;
  } cases[] = {
      {nullptr, "{LINE-A}", 1, "Hello", "Hallo Quill"},
      {nullptr, "{line-a}", 1, "Hello", "Hallo Quill"},  // keys ignore letter case
      {nullptr, "{LINE-A}", 2, "World", "Welt"},         // the next slot, one row down
      {nullptr, "{LINE-A}", 1, "hello", "hello"},        // changed after translation
      {nullptr, "{LINE-A}", 1, "Hello!", "Hello!"},
      {nullptr, "{LINE-B}", 1, "Hello", "Hello"},  // no such line
      {nullptr, "{LINE-A}", 9, "Hello", "Hello"},  // past the tables' end
      {nullptr, "CODEGEAR$GREET$CODEGEAR", 1, "Hi", "Servus"},
      {"NEWONLY", "{LINE-A}", 1, "Changed", "Changed"},
      {"newonly", "{LINE-A}", 1, "Changed", "Changed"},
      {"VARSONLY", "{LINE-A}", 1, "Hello", "Hello"},
      {"varsonly", "{LINE-A}", 1, "Hello", "Hello"},
      {"VARSONLY", "CODEGEAR$GREET$CODEGEAR", 1, "Hi", "Servus"},
      {"VARSONLY", "CODEGEAR$GREET$CODEGEAR", 1, "Changed", "Servus"},
      {"ALWAYS", "{LINE-A}", 1, "Changed", "Hallo Quill"},
      {"", "{LINE-A}", 1, "Changed", "Hallo Quill"},
  };
  // The tables and language are set once; each case changes only compilerVariables, so the loaded
  // German tables serve every case.
  Tables(kRows);
  Language("German");
  for (const auto& c : cases) {
    // This resets the list to PRODUCT=Quill alone, dropping the previous case's LOCMODE. An unset
    // LOCMODE and an empty one differ: unset translates only text still equal to the original,
    // while empty translates "Changed" as ALWAYS does.
    engine().payload.compilerVariables = {"PRODUCT", "Quill"};
    // NEWONLY leaves changed text alone. VARSONLY translates only the CODEGEAR-keyed variable row,
    // even changed text, and leaves {LINE-A} as written. Mode names match in any letter case.
    if (c.mode) Setting("LOCMODE", c.mode);
    EXPECT_EQ(Translate(c.text, c.key, c.slot), c.expected)
        << (c.mode ? c.mode : "(unset)") << " " << c.key << " " << c.slot << " " << c.text;
  }
}

TEST_F(TranslationTest, DialogTextsAreFoundByDialogAndControl) {
  Tables(kRows);
  Language("German");
  // The dialog file and control names both match regardless of letter case. An unknown control, or
  // a dialog with no rows, gives nullopt rather than the original text.
  EXPECT_EQ(LookupTranslation(engine(), "WELCOME.DFM", "label1"), "Willkommen");
  EXPECT_EQ(LookupTranslation(engine(), "welcome.dfm", "Label2"), std::nullopt);
  EXPECT_EQ(LookupTranslation(engine(), "license.dfm", "Label1"), std::nullopt);
}

TEST_F(TranslationTest, TablesLoadOnceForEachNewLanguage) {
  Tables(kRows);
  // No table is active until a LANGUAGE has been loaded.
  EXPECT_FALSE(engine().language.Active());
  Language("German");
  EXPECT_TRUE(engine().language.Active());
  EXPECT_EQ(Get("LANGUAGE"), "German");
  EXPECT_EQ(Translate("World", "{LINE-A}", 2), "Welt");

  // Emptying LANGUAGE switches translation off and keeps the tables.
  ASSERT_TRUE(engine().FileSystem().DeleteFile("C:\\Support\\translations.German"));
  Language("");
  EXPECT_FALSE(engine().language.Active());
  // German works again although its file is gone, so the tables read earlier for the same language
  // are reused rather than read again.
  Language("German");
  EXPECT_EQ(Translate("World", "{LINE-A}", 2), "Welt");

  // A new language does load; its column holds the originals, so "World" translates to itself.
  Language("English");
  EXPECT_EQ(engine().language.loaded, "English");
  EXPECT_EQ(Translate("World", "{LINE-A}", 2), "World");
}

TEST_F(TranslationTest, ALanguageWithoutTablesIsAScriptError) {
  Tables(kRows);
  Set("LANGUAGE", "French");
  try {
    // A language whose file is missing throws ScriptError naming the language and the file.
    ReloadTranslations(engine());
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The package has no translation into French: translations.French is missing");
  }
  EXPECT_FALSE(engine().language.Active());
  // The next language still loads.
  Language("German");
  EXPECT_TRUE(engine().language.Active());
}

TEST_F(TranslationTest, SharedTranslationsReplaceTheEngineMessages) {
  Tables(kRows);
  std::string messages;
  // One line per message index i, reading "Meldung i", for all kCount messages.
  for (int i = 0; i < EngineMessages::kCount; ++i)
    messages += "Meldung " + std::to_string(i) + "\r\n";
  Write("shared.translations.German", messages);
  // There is no shared.translations.English, yet English loads and the built-in message stays.
  Language("English");
  EXPECT_EQ(engine().messages.Get(kMsgSetupCancelled), "Setup cancelled");
  Language("German");
  // For German, the shared file replaces the message with the text on its row.
  EXPECT_EQ(engine().messages.Get(kMsgSetupCancelled), "Meldung 115");
}

TEST_F(TranslationTest, CommandsTranslateTheirParametersBySlot) {
  // Line appends a script line and returns its index; Identifier turns the index into the table
  // key and Run executes the line.
  const size_t variable = Line("Localization Variable", {"$GREET$", "Hi $SUFFIX$"});
  const size_t message = Line("MessageBox", {"Hello", "World", "0", "1", "ANSWER"});
  // The second parameter "TRUE" is not translated, so the description, the third parameter, is
  // slot 2: one row below the identifier.
  const size_t component = Line("Define Component", {"Hello", "TRUE", "World"});
  // The variable's original "Hi $SUFFIX$" must equal its text as written. $SUFFIX$ is expanded
  // only after the translation is chosen, giving "Servus !".
  Tables({{"", "CODEGEAR$GREET$CODEGEAR", "Hi $SUFFIX$", {{"German", "Servus $SUFFIX$"}}},
          {"", engine().program.Identifier(message), "Hello", {{"German", "Hallo"}}},
          {"", "", "World", {{"German", "Welt"}}},
          {"", engine().program.Identifier(component), "Hello", {{"German", "Hallo"}}},
          {"", "", "World", {{"German", "Welt"}}}});
  Set("SUFFIX", "!");
  Language("German");
  Run(variable);
  EXPECT_EQ(Get("GREET"), "Servus !");
  Run(message);
  EXPECT_TRUE(Journaled("MessageBox caption=\"Hallo\" text=\"Welt\""));
  Run(component);
  // The component is defined under its translated name, with the translated description.
  EXPECT_TRUE(engine().components.IsDefined("Hallo"));
  EXPECT_EQ(engine().components.ComponentDescription("Hallo"), "Welt");

  // With LANGUAGE emptied, the same line yields the untranslated text again.
  Language("");
  Run(variable);
  EXPECT_EQ(Get("GREET"), "Hi !");
}

TEST_F(TranslationTest, SetVariableValuesAndConditionsAreTranslated) {
  const size_t set = Line("Set Variable", {"GREETING", "Hello $USER$"});
  const size_t changed = Line("Set Variable", {"FAREWELL", "Goodbye, see you"});
  const size_t condition = Line("If", {"GREETING", "0", "Hello Ann", "FALSE"});
  Tables({{"", engine().program.Identifier(set), "Hello $USER$", {{"German", "Hallo $USER$"}}},
          // Exported when the text was still "Goodbye".
          {"", engine().program.Identifier(changed), "Goodbye", {{"German", "Auf Wiedersehen"}}},
          {"", engine().program.Identifier(condition), "GREETING", {{"German", "GREETING"}}},
          {"", "", "Hello Ann", {{"German", "Hallo Ann"}}}});
  Set("USER", "Ann");
  Language("German");
  Run(set);
  Run(changed);
  // $USER$ in the translated "Hallo $USER$" is expanded to Ann.
  EXPECT_EQ(Get("GREETING"), "Hallo Ann");
  // The value no longer equals the exported original "Goodbye", so without a LOCMODE it stays as
  // written.
  EXPECT_EQ(Get("FAREWELL"), "Goodbye, see you");
  // Slot 1 of the If line is the variable name and slot 2 the compared value. German compares
  // "Hallo Ann" with "Hallo Ann" and English compares both untranslated, so the condition holds
  // either way.
  EXPECT_TRUE(EvaluateCondition(engine(), condition));
  Language("English");
  Run(set);
  EXPECT_EQ(Get("GREETING"), "Hello Ann");
  EXPECT_TRUE(EvaluateCondition(engine(), condition));
}

TEST_F(TranslationTest, ATranslatedComponentKeepsItsSize) {
  const size_t line = Line("Define Component", {"Help", "FALSE", ""});
  // Sizes are a flat name, value list keyed by the untranslated name.
  engine().components.sizes = {"Help", "4096"};
  Tables({{"", engine().program.Identifier(line), "Help", {{"German", "Hilfe"}}}});
  Language("German");
  Run(line);
  // The size follows the component to its translated name "Hilfe" and is still found under "Help".
  EXPECT_EQ(engine().components.ComponentSize("Hilfe"), 4096);
  EXPECT_EQ(engine().components.ComponentSize("Help"), 4096);
}

// The language choice before the first line.
class LanguageChoiceTest : public TranslationTest {
 protected:
  // Does nothing, because each Choose calls UseMachine and then Prepare itself.
  void SetUp() override {}

  // What one ChooseSetupLanguage run produced: the LANGUAGE it left, whether it returned
  // kCancelled, and whether a SelectLanguage dialog was journaled.
  struct Choice {
    std::string language;
    bool cancelled = false;
    bool dialog = false;
  };

  // Runs one choice on a machine built from profile and answers, with tables for three languages.
  // before runs last, after the SILENT and MAINTENANCE defaults, so it can override them, change
  // the payload or delete files.
  Choice Choose(const std::string& profile, const std::string& answers, bool prompt,
                const std::function<void()>& before = nullptr) {
    UseMachine(profile, answers);
    Prepare();
    Tables(kRows, {"English", "German", "Dutch"});
    // An empty shared messages file, for German only.
    Write("shared.translations.German", "");
    engine().payload.languagePrompt = prompt;
    Set("SILENT", "FALSE");
    Set("MAINTENANCE", "FALSE");
    if (before) before();
    Choice result;
    result.cancelled = ChooseSetupLanguage(engine()) == LanguageChoice::kCancelled;
    result.language = Get("LANGUAGE");
    result.dialog = Journaled("SelectLanguage");
    return result;
  }
};

// Machine profiles that set the user's locale; the package has no tables for Japanese.
constexpr const char* kEnglishUser = "[Locale]\nLocaleId=1033\n";
constexpr const char* kGermanUser = "[Locale]\nLocaleId=1031\n";
constexpr const char* kJapaneseUser = "[Locale]\nLocaleId=1041\n";

TEST_F(LanguageChoiceTest, ThePackageDefaultWithoutAPrompt) {
  Choice run = Choose(kGermanUser, "", false);
  EXPECT_EQ(run.language, "English");
  EXPECT_FALSE(run.dialog);
  // A default language the package has no tables for chooses none.
  run = Choose(kEnglishUser, "", false, [this] { engine().payload.defaultLanguage = "French"; });
  // French has no tables, so the choice leaves LANGUAGE empty.
  EXPECT_EQ(run.language, "");
}

TEST_F(LanguageChoiceTest, AskedLanguagesComeFromTheTablesOfThePackage) {
  // The lowercase answer "german" selects German. The journal lists Dutch,English,German, although
  // Tables was given English, German, Dutch.
  Choice run = Choose(kEnglishUser, "[SelectLanguage]\n* = german\n", true);
  EXPECT_EQ(run.language, "German");
  EXPECT_TRUE(Journaled(
      "SelectLanguage caption=\"Select Setup Language\" languages=\"Dutch,English,German\" "
      "default=\"English\" answer=\"German\" from=\"answers\""));
}

TEST_F(LanguageChoiceTest, ThePreselectionIsTheUsersLanguageThenTheDefault) {
  // A German user gets German preselected; a Japanese user, with no tables for that language, gets
  // the package default.
  EXPECT_EQ(Choose(kGermanUser, "", true).language, "German");
  EXPECT_EQ(Choose(kJapaneseUser, "", true).language, "English");
  // No default among the languages: the first one.
  EXPECT_EQ(
      Choose(kJapaneseUser, "", true, [this] { engine().payload.defaultLanguage = ""; }).language,
      "Dutch");
}

TEST_F(LanguageChoiceTest, CancelEndsTheRun) {
  // Here the answer is keyed by the field name, while other tests use *; <cancel> makes
  // ChooseSetupLanguage return kCancelled.
  Choice run = Choose(kEnglishUser, "[SelectLanguage]\nSetup Language = <cancel>\n", true);
  EXPECT_TRUE(run.cancelled);
  EXPECT_TRUE(Journaled("answer=\"<cancel>\" from=\"answers\""));
}

TEST_F(LanguageChoiceTest, SilentRunsTakeThePreselectionWithoutAsking) {
  // The recorded <cancel> is never consulted: SILENT skips the dialog and takes the German user's
  // preselection.
  Choice run = Choose(kGermanUser, "[SelectLanguage]\n* = <cancel>\n", true,
                      [this] { Set("SILENT", "TRUE"); });
  EXPECT_EQ(run.language, "German");
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.dialog);
}

TEST_F(LanguageChoiceTest, MaintenanceAndPatchRunsKeepTheInstalledLanguage) {
  // Puts setup.lan holding German into ENGINECACHE, as an earlier run would have left it.
  auto cache = [this] {
    Set("ENGINECACHE", "C:\\Cache\\");
    ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), "C:\\Cache"));
    ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), "C:\\Cache\\setup.lan", "German\r\n"));
  };
  // MAINTENANCE TRUE takes the cached German over both the English user and the recorded Dutch
  // answer, with no dialog.
  Choice run = Choose(kEnglishUser, "[SelectLanguage]\n* = Dutch\n", true, [&] {
    cache();
    Set("MAINTENANCE", "TRUE");
  });
  EXPECT_EQ(run.language, "German");
  EXPECT_FALSE(run.dialog);

  // A setup.msp in the support folder acts like MAINTENANCE, which stays FALSE in this run.
  run = Choose(kEnglishUser, "[SelectLanguage]\n* = Dutch\n", true, [&] {
    cache();
    Write("setup.msp", "");
  });
  EXPECT_EQ(run.language, "German");
  EXPECT_FALSE(run.dialog);

  // Without a cached language, the default stays.
  run = Choose(kEnglishUser, "", true, [&] { Set("MAINTENANCE", "TRUE"); });
  EXPECT_EQ(run.language, "English");
}

TEST_F(LanguageChoiceTest, APackageWithoutTranslationsHasNoLanguage) {
  // Without the key file Sample.mtx the package counts as untranslated: no dialog despite the
  // prompt and the German tables, and nothing is loaded.
  Choice run = Choose(kGermanUser, "[SelectLanguage]\n* = German\n", true,
                      [this] { engine().FileSystem().DeleteFile("C:\\Support\\Sample.mtx"); });
  EXPECT_EQ(run.language, "");
  EXPECT_FALSE(run.dialog);
  EXPECT_EQ(engine().language.loaded, kNoLanguageLoaded);
}

TEST_F(LanguageChoiceTest, TheCachedLanguageIsWrittenForMaintenanceRuns) {
  UseMachine(kEnglishUser);
  Prepare();
  // No trailing backslash here, unlike the maintenance test, yet the file still lands at
  // C:\Cache\setup.lan.
  Set("ENGINECACHE", "C:\\Cache");
  ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), "C:\\Cache"));
  engine().language.current = "German";
  WriteCachedLanguage(engine());
  // The language is written followed by CRLF.
  EXPECT_EQ(platform::ReadWholeFile(engine().FileSystem(), "C:\\Cache\\setup.lan"), "German\r\n");
  engine().language.current.clear();
  // An empty current language removes the cached file instead of writing an empty one.
  WriteCachedLanguage(engine());
  EXPECT_FALSE(platform::FileExists(engine().FileSystem(), "C:\\Cache\\setup.lan"));
}

}  // namespace
}  // namespace qm
