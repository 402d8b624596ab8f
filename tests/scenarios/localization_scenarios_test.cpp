// The multilingual example package: its texts, message boxes and variable
// values follow the language chosen at start and LANGUAGE.
#include <string>
#include <vector>

#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;

// Each test starts from its own copy of the multilingual example project, so a test that rewrites
// variables.txt or main.qms changes only that copy.
class MultilingualScenario : public PackageScenario {
 protected:
  void SetUp() override {
    PackageScenario::SetUp();
    // This runs after the base SetUp has created root_/project. overwrite_existing lets the
    // example's files replace any files of the same name already there.
    fs::copy(fs::path(QM_EXAMPLES) / "multilingual", root_ / "project",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // The message boxes of the last run as "caption: text".
  std::vector<std::string> MessageBoxes() {
    std::vector<std::string> boxes;
    const std::string journal = Journal();
    // Each match starts a record of the form ` MessageBox caption="Setup" text="Hi"`, which yields
    // "Setup: Hi". The search resumes one byte past the previous match.
    for (size_t at = journal.find(" MessageBox caption=\""); at != std::string::npos;
         at = journal.find(" MessageBox caption=\"", at + 1)) {
      // 21 is the length of ` MessageBox caption="`, so caption is the index of the caption's
      // first character.
      const size_t caption = at + 21;
      const size_t captionEnd = journal.find('"', caption);
      // 6 is the length of `text="`. The text is searched for after the caption's closing quote,
      // so a caption containing "text=" is not taken for it.
      const size_t text = journal.find("text=\"", captionEnd) + 6;
      boxes.push_back(journal.substr(caption, captionEnd - caption) + ": " +
                      journal.substr(text, journal.find('"', text) - text));
    }
    return boxes;
  }

  // The example writes this file into the machine's temp folder. The tests look in it for a name
  // line followed by a value line, both ending in CRLF.
  std::string Selections() { return ReadFile(TempFolder() / "sample-selections.dat"); }

  // Answers every message box with OK. Tests that want the language dialog answered put a
  // [SelectLanguage] section before it.
  static constexpr const char* kOk = "[MessageBox]\n* = OK\n";
};

TEST_F(MultilingualScenario, TheChosenLanguageTranslatesTextsAndValues) {
  Pack();
  // The answer is given in lower case, yet the journal records German, the package's spelling of
  // the name.
  EXPECT_EQ(Start("", std::string("[SelectLanguage]\n* = german\n") + kOk), 0);
  EXPECT_NE(Journal().find("SelectLanguage caption=\"Select Setup Language\" "
                           "languages=\"English,German\" default=\"English\" answer=\"German\""),
            std::string::npos);
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{
                                "Installation: Willkommen bei Beispielwerkzeuge",
                                // Changed after translation: the new text in every language.
                                "Installation: Press OK to finish the setup.",
                                // LANGUAGE switched to English by the script.
                                "Setup: Goodbye from Sample Tools",
                            }));
  EXPECT_NE(Selections().find("\r\nGREETING\r\nWillkommen bei Beispielwerkzeuge\r\n"),
            std::string::npos);

  // The machine and its selections file remain, so this clears the journal to let MessageBoxes see
  // only the second run.
  ForgetJournal();
  EXPECT_EQ(Start("", std::string("[SelectLanguage]\n* = English\n") + kOk), 0);
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{
                                "Setup: Welcome to Sample Tools",
                                "Setup: Press OK to finish the setup.",
                                "Setup: Goodbye from Sample Tools",
                            }));
  EXPECT_NE(Selections().find("\r\nGREETING\r\nWelcome to Sample Tools\r\n"), std::string::npos);
}

TEST_F(MultilingualScenario, OnlyLocalizationVariablesInVarsOnlyMode) {
  // In VARSONLY mode only the localization variables take the German values. Captions and the
  // other texts stay English, as the expected boxes show.
  WriteFile(root_ / "project" / "variables.txt", "LOCMODE = VARSONLY\n");
  Pack();
  EXPECT_EQ(Start("", std::string("[SelectLanguage]\n* = German\n") + kOk), 0);
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{
                                "Setup: Welcome to Beispielwerkzeuge",
                                "Setup: Press OK to finish the setup.",
                                "Setup: Goodbye from Sample Tools",
                            }));
}

TEST_F(MultilingualScenario, SilentRunsTakeTheCommandLineLanguage) {
  Pack();
  // Naming the language in a silent run shows no language dialog and no message boxes.
  EXPECT_EQ(Start("/s LANGUAGE=German"), 0);
  EXPECT_EQ(Journal().find("SelectLanguage"), std::string::npos);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_NE(Selections().find("\r\nGREETING\r\nWillkommen bei Beispielwerkzeuge\r\n"),
            std::string::npos);
  // Without it, the user's language when the package has it, else the default.
  EXPECT_EQ(Start("/s"), 0);
  // The second run overwrites the selections file, so this checks the English value and not the
  // earlier German one.
  EXPECT_NE(Selections().find("\r\nGREETING\r\nWelcome to Sample Tools\r\n"), std::string::npos);
}

TEST_F(MultilingualScenario, CancellingTheLanguageDialogEndsTheRunBeforeItsFirstLine) {
  Pack();
  // Cancelling still exits with 0, and no line runs, so the selections file is never written.
  EXPECT_EQ(Start("", std::string("[SelectLanguage]\n* = <cancel>\n") + kOk), 0);
  EXPECT_NE(Journal().find("answer=\"<cancel>\""), std::string::npos);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_FALSE(fs::exists(TempFolder() / "sample-selections.dat"));
}

// As the system's failed table reload: a runtime error before the first
// line that would have used it, and the run fails.
TEST_F(MultilingualScenario, ALanguageWithoutTablesIsARuntimeError) {
  Pack();
  // The host keeps the low 8 bits of 1603, so the expected value is 67.
  EXPECT_EQ(Start("/s LANGUAGE=French"), 1603 & 0xFF);
  EXPECT_NE(Journal().find(" Script.RuntimeError source=\"main\" line=\"3\" command=\"Localization "
                           "Variable\" message=\"The package has no translation into French: "
                           "translations.French is missing\"\n"),
            std::string::npos)
      << Journal();
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(MultilingualScenario, EngineMessagesComeWithTheArchiveLibrary) {
  std::string messages;
  // The default block has 126 entries, followed by a "German" line and 126 more entries. Entry 19
  // is the only one that differs, and the assertion below finds it at the start of the
  // runtime-error box.
  for (int i = 0; i < 126; ++i) messages += "^e\n";
  std::string german;
  for (int i = 0; i < 126; ++i) german += i == 19 ? "Laufzeitfehler im Skript:\n" : "^e\n";
  WriteFile(root_ / "project" / "engine-messages.txt", messages + "German\n" + german);
  // A last line that fails: PROGRESS takes only numbers.
  WriteFile(root_ / "project" / "main.qms", ReadFile(root_ / "project" / "main.qms") +
                                                "Set Variable | PROGRESS | not a number\n");
  Pack();
  // This machine locale makes the engine pick the German messages, as the expected box text shows.
  WriteFile(machine_ / "machine.ini", "[Locale]\nLocaleId=1031\n");
  EXPECT_EQ(Start("", kOk), 1603 & 0xFF);
  // The journal writes carriage returns as \r, so the two line breaks after the heading appear as
  // \\r\\r here.
  EXPECT_NE(Journal().find("text=\"Laufzeitfehler im Skript:\\r\\rSource File: main"),
            std::string::npos)
      << Journal();
}

}  // namespace
