/*
 * Checks how language names and identifiers map to each other, how the user's language follows the
 * machine locale, how window captions are built from the title and logo flag, and how engine
 * message files are loaded. UserLanguageTest runs on ScriptTest's engine. Its Locale helper
 * replaces the machine description, so SystemInfo read afterwards reports the chosen locale id.
 * Message-file tests write the file into the engine's file system before each load.
 */
#include "localization/languages.h"

#include <gtest/gtest.h>

#include "localization/engine_messages.h"
#include "localization/localization.h"
#include "script/script_fixture.h"

namespace qm {
namespace {

// Names match without regard to case and also accept the spelling "portugese"; an unknown or empty
// name falls back to 1033.
TEST(LanguageTableTest, NamesGiveTheirIdentifiers) {
  struct Case {
    const char* name;
    const char* id;
  } cases[] = {
      {"German", "1031"},
      {"GERMAN", "1031"},
      {"portugese (brazil)", "1046"},
      {"Portuguese (Portugal)", "2070"},
      {"PORTUGESE (PORTUGAL)", "2070"},
      {"Chinese (PRC)", "2052"},
      {"Spanish", "3082"},
      {"Klingon", "1033"},
      {"", "1033"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LanguageIdOfName(c.name, CodePage::Windows1252()), c.id) << c.name;
}

class UserLanguageTest : public ScriptTest {
 protected:
  // Each call replaces the whole machine with one whose [Locale] section holds only LocaleId, so a
  // test can switch locales midway.
  void Locale(int localeId) { UseMachine("[Locale]\nLocaleId=" + std::to_string(localeId) + "\n"); }
  platform::SystemInfo& System() { return engine().Machine().SystemInfo(); }
};

// An id missing from the table gives the name of its language when the table lists that language,
// otherwise "English"; 0 and an unknown id give "English" too.
TEST_F(UserLanguageTest, IdentifiersGiveTableNamesOrTheirLanguagesName) {
  struct Case {
    int id;
    const char* name;
  } cases[] = {
      {1031, "German"},
      {3079, "German"},  // German (Austria): the table has only the language
      {2055, "German"},  // German (Switzerland)
      {1028, "Chinese (Taiwan)"},
      {3076, "English"},  // Chinese (Hong Kong): "Chinese" is no table name
      {1046, "Portuguese (Brazil)"},
      {1050, "Croatian"},
      {0, "English"},
      {0x7F7F, "English"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageNameOfId(System(), c.id), c.name) << c.id;
}

// Both flag combinations give the locale id unchanged here, and the name follows a later locale
// change.
TEST_F(UserLanguageTest, TheUsersLanguageComesFromTheLocale) {
  Locale(3079);
  EXPECT_EQ(UserLanguageId(System(), true, true), 3079);
  EXPECT_EQ(UserLanguageId(System(), false, false), 3079);
  EXPECT_EQ(UserLanguageName(System()), "German");
  Locale(1036);
  EXPECT_EQ(UserLanguageName(System()), "French");
}

// A message file: the default block, then named blocks of 126 lines each.
std::string MessageBlock(const std::string& marker) {
  // One "marker i" line for each of kCount messages, so a loaded message shows by its marker and
  // index which block it came from.
  std::string block;
  for (int i = 0; i < EngineMessages::kCount; ++i) {
    block += marker + " " + std::to_string(i) + "\r\n";
  }
  return block;
}

// Until run.started is set, the caption is the wizard caption message; after that, it is the title
// plus the suffix, the title alone when logoOff is set, and an empty title drops the " - ".
TEST_F(UserLanguageTest, MessageBoxCaptionsFollowTheTitle) {
  Engine& e = engine();
  e.messages.Set(kMsgWizardCaption, "Assistent");
  EXPECT_EQ(e.WindowTitle(), "Assistent");  // before the first line
  struct Case {
    const char* title;
    bool logoOff;
    const char* caption;
  } cases[] = {
      {"Sample", false, "Sample - Quillmark Wizard"},
      {"", false, "Quillmark Wizard"},
      {"Sample", true, "Sample"},
      {"", true, ""},
  };
  e.run.started = true;
  for (const auto& c : cases) {
    e.run.sync.title = c.title;
    e.run.sync.logoOff = c.logoOff;
    EXPECT_EQ(e.WindowTitle(), c.caption);
  }
  EXPECT_EQ(Engine::CaptionSuffix(), " - Quillmark Wizard");
}

TEST_F(UserLanguageTest, MessageFilesGiveTheBlockOfTheUsersLanguage) {
  const std::string file = "C:\\lang.loc";
  // The default block comes first, then, for each language, a name line followed by that
  // language's block.
  const std::string bytes = MessageBlock("default") + "French\r\n" + MessageBlock("french") +
                            "GERMAN\r\n" + MessageBlock("german") + "Dutch\r\n" +
                            MessageBlock("dutch");
  struct Case {
    int locale;
    const char* line19;
  } cases[] = {
      {1031, "german 19"},  // the name matches without regard to case
      {1036, "french 19"},
      {1041, "default 19"},  // Japanese is in no block: the default block stays
  };
  for (const auto& c : cases) {
    // The locale is set before each load, so the block chosen follows the locale at load time.
    Locale(c.locale);
    ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), file, bytes));
    LoadEngineMessages(engine(), file);
    const EngineMessages& messages = engine().messages;
    EXPECT_EQ(messages.Get(19), c.line19) << c.locale;
    // Lines 90 to 110 are not taken from files.
    EXPECT_EQ(messages.Get(95), "");
    EXPECT_NE(messages.Get(111).find(" 111"), std::string::npos);
  }
}

TEST_F(UserLanguageTest, AShortMessageFileKeepsTheRemainingDefaults) {
  // A file with fewer lines than kCount fills messages from 0 in order, LF endings included, and
  // the messages past its end keep their defaults.
  ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), "C:\\short.loc", "one\ntwo\n"));
  LoadEngineMessages(engine(), "C:\\short.loc");
  EXPECT_EQ(engine().messages.Get(0), "one");
  EXPECT_EQ(engine().messages.Get(1), "two");
  EXPECT_EQ(engine().messages.Get(kMsgSetupCancelled), "Setup cancelled");
  // A file that does not exist leaves the messages loaded before it as they were.
  LoadEngineMessages(engine(), "C:\\missing.loc");
  EXPECT_EQ(engine().messages.Get(0), "one");
}

}  // namespace
}  // namespace qm
