/*
 * Tests the sandboxed machine's user-facing services. Questions answers message boxes, folder
 * browsers and the language dialog either from an optional INI answers file or from each dialog's
 * default, and it journals every question with its outcome. Answers writes that file under the
 * test root and points answers_ at it. Further tests check that startup forms are journaled, that
 * timers tick during ProcessMessages, and that taskbar progress depends on the configured Windows
 * release.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace qm::platform::sandbox {
namespace {

class SandboxUiTest : public MachineTest {
 protected:
  // Writes the INI text to answers.ini under the test root and points answers_ at it, so questions
  // asked afterwards are answered from it.
  void Answers(const std::string& text) {
    WriteHost(root_ / "answers.ini", text);
    answers_ = (root_ / "answers.ini").string();
  }
  std::string JournalText() { return ReadHost(machine_ / "journal.log"); }
  // Matches a substring anywhere in the journal, so a test can check the tail of a line without
  // knowing its prefix.
  bool Journaled(const std::string& line) { return JournalText().find(line) != std::string::npos; }
};

// Without answers, each box returns its default button. kMbDefButtonN picks the Nth button when
// the box has one; otherwise it picks the first.
TEST_F(SandboxUiTest, MessageBoxesWithoutAnswersTakeTheirDefaultButton) {
  struct Case {
    uint32_t style;
    int answer;
  } cases[] = {
      {kMbOk, kIdOk},
      {kMbOkCancel, kIdOk},
      {kMbYesNo | kMbDefButton2, kIdNo},
      {kMbYesNoCancel | kMbDefButton3, kIdCancel},
      {kMbAbortRetryIgnore | kMbDefButton2 | kMbIconError, kIdRetry},
      {kMbYesNo | kMbDefButton3, kIdYes},  // no third button: the first
      {kMbRetryCancel, kIdRetry},
  };
  Questions& ui = Machine().Questions();
  // The journal line checked below comes from the third case, where No, the second button, is the
  // default.
  for (const auto& c : cases) EXPECT_EQ(ui.MessageBox(0, "Go on?", "Setup", c.style), c.answer);
  EXPECT_TRUE(
      Journaled(" MessageBox caption=\"Setup\" text=\"Go on?\" buttons=\"Yes,No\" "
                "default=\"No\" answer=\"No\" from=\"default\"\n"));
}

// Keys match the text or the caption as case-insensitive substrings. Each matching line is used
// once, in file order, and * matches any box.
TEST_F(SandboxUiTest, AnswersMatchTextOrCaptionOnceInFileOrder) {
  Answers(
      "; answers for the test\n"
      "[MessageBox]\n"
      "restart = No\n"
      "restart = Yes\n"
      "Acme Setup = cancel\n"
      "overwrite = Maybe\n"
      "* = 7\n"
      "[BrowseForFolder]\n"
      "target = D:\\Acme\n"
      "never = <cancel>\n");
  Questions& ui = Machine().Questions();
  // The first restart line answers No and is used up. The next call differs only in case and takes
  // the second restart line, Yes.
  EXPECT_EQ(ui.MessageBox(0, "Restart now?", "Setup", kMbYesNo), kIdNo);
  EXPECT_EQ(ui.MessageBox(0, "RESTART now?", "Setup", kMbYesNo), kIdYes);
  // Both restart answers are used up; the wildcard stays.
  EXPECT_EQ(ui.MessageBox(0, "Restart now?", "Setup", kMbYesNo), kIdNo);
  // The wildcard's value 7 comes back as kIdNo both here and on the call before, so an answer may
  // also name a button by its number.
  EXPECT_EQ(ui.MessageBox(0, "Restart again?", "Setup", kMbYesNo), kIdNo);
  // Here the key matches the caption, not the text. The answer word cancel maps to kIdCancel
  // regardless of case.
  EXPECT_EQ(ui.MessageBox(0, "Continue?", "Acme Setup", kMbOkCancel), kIdCancel);
  // An answer that is no button of the box leaves the default.
  EXPECT_EQ(ui.MessageBox(0, "Overwrite file?", "Setup", kMbYesNo | kMbDefButton2), kIdNo);
  EXPECT_TRUE(Journaled("ignored=\"Maybe\" answer=\"No\" from=\"default\"\n"));
  EXPECT_TRUE(
      Journaled("text=\"Restart now?\" buttons=\"Yes,No\" default=\"Yes\" answer=\"No\" "
                "from=\"answers\"\n"));

  EXPECT_EQ(ui.BrowseForFolder(0, "Choose the target folder", "C:\\Program Files\\Acme").value(),
            "D:\\Acme");
  // The target line was used up by the call before, so the same browse now returns the initial
  // folder. On the next call, the never line's <cancel> makes it return no value.
  EXPECT_EQ(ui.BrowseForFolder(0, "Choose the target folder", "C:\\Program Files\\Acme").value(),
            "C:\\Program Files\\Acme");
  EXPECT_FALSE(ui.BrowseForFolder(0, "never mind", "C:\\"));
  EXPECT_TRUE(
      Journaled(" BrowseForFolder title=\"Choose the target folder\" "
                "initial=\"C:\\\\Program Files\\\\Acme\" answer=\"D:\\\\Acme\" "
                "from=\"answers\"\n"));
  EXPECT_TRUE(Journaled("answer=\"<cancel>\" from=\"answers\"\n"));
}

// An answers file that does not exist is not an error: a journal entry names it, and the box falls
// back to its default button, OK.
TEST_F(SandboxUiTest, AMissingAnswersFileIsJournaledAndDefaultsApply) {
  answers_ = (root_ / "none.ini").string();
  EXPECT_EQ(Machine().Questions().MessageBox(0, "x", "y", kMbOkCancel), kIdOk);
  EXPECT_TRUE(Journaled(" Answers.Missing file="));
}

// Opens and drives one glowing form and one plain form. The second Close, and the plain form's
// ReloadPicture, must add nothing to the journal.
TEST_F(SandboxUiTest, StartupFormsAreJournaled) {
  auto forms = Machine().DialogWindows().CreateStartupForms(
      "Acme", "Preparing", {true, "C:\\Temp\\tul1\\quillmark.png", 224});
  forms->Show("C:\\splash.bmp");
  forms->SetRange(0, 10, 2);
  forms->Advance();
  forms->ReloadPicture("C:\\Temp\\tul1\\quillmark.png");
  forms->Close();
  forms->Close();
  // The plain form has no place for the package's picture.
  Machine()
      .DialogWindows()
      .CreateStartupForms("Acme", "Plain", {false, "", 255})
      ->ReloadPicture("C:\\p.png");
  Machine().MessageLoop().ProcessMessages(false);
  std::string text = JournalText();
  for (const char* expected :
       {" StartupForms.Create caption=\"Acme\" text=\"Preparing\" "
        "variant=\"glowing\" picture=\"built-in\" alpha=\"224\"\n",
        " StartupForms.Create caption=\"Acme\" text=\"Plain\" "
        "variant=\"plain\" picture=\"icon\" alpha=\"255\"\n",
        " StartupForms.Picture png=\"C:\\\\Temp\\\\tul1\\\\quillmark.png\"\n",
        " StartupForms.Show splash=\"C:\\\\splash.bmp\"\n",
        " StartupForms.Range min=\"0\" max=\"10\" position=\"2\"\n",
        " StartupForms.Advance position=\"3\"\n", " StartupForms.Close\n"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // Once the earlier loop has found the line, find equal to rfind means it occurs exactly once.
  EXPECT_EQ(text.find("StartupForms.Close"), text.rfind("StartupForms.Close"));
  EXPECT_EQ(text.find("StartupForms.Picture"), text.rfind("StartupForms.Picture"));
}

// Answers name a language by its display name, regardless of case. An unknown name is used up and
// leaves the preselection, and <cancel> gives nullopt. Once the lines run out, the dialog's
// selected index becomes the answer.
TEST_F(SandboxUiTest, TheLanguageDialogIsAnsweredByLanguageName) {
  Answers(
      "[SelectLanguage]\n"
      "Setup Language = german\n"
      "Setup Language = Klingon\n"
      "Setup Language = <cancel>\n");
  Questions& ui = Machine().Questions();
  LanguageDialog dialog{"Select Setup Language", "Please select", "&OK", "&Cancel",
                        {"English", "German"}, 0, true};
  EXPECT_EQ(ui.ChooseLanguage(dialog), 1u);
  // A language the dialog does not offer leaves the preselection.
  EXPECT_EQ(ui.ChooseLanguage(dialog), 0u);
  EXPECT_TRUE(Journaled("ignored=\"Klingon\" answer=\"English\" from=\"default\"\n"));
  EXPECT_EQ(ui.ChooseLanguage(dialog), std::nullopt);
  dialog.selected = 1;
  EXPECT_EQ(ui.ChooseLanguage(dialog), 1u);
  EXPECT_TRUE(
      Journaled(" SelectLanguage caption=\"Select Setup Language\" languages=\"English,German\" "
                "default=\"German\" answer=\"German\" from=\"default\"\n"));
}

// The zero-interval timer fires on the first ProcessMessages and stops itself from inside its own
// callback, so the second pass does not run it again. The one-minute timer does not fire within
// the two passes.
TEST_F(SandboxUiTest, TimersTickWhileMessagesAreProcessed) {
  MessageLoop& ui = Machine().MessageLoop();
  int first = 0, second = 0;
  TimerId one = 0;
  one = ui.StartTimer(0, [&] {
    ++first;
    ui.StopTimer(one);  // a tick may stop its own timer
  });
  ui.StartTimer(60000, [&] { ++second; });
  ui.ProcessMessages(false);
  ui.ProcessMessages(false);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

// The default machine offers taskbar progress. Rewriting machine.ini to Windows Vista and
// reopening the machine turns it off.
TEST_F(SandboxUiTest, TaskbarProgressExistsFromWindows7On) {
  EXPECT_TRUE(Machine().Notifications().TaskbarAvailable());
  WriteHost(machine_ / "machine.ini", "[Windows]\nRelease=Windows Vista\n");
  EXPECT_FALSE(Reopen().Notifications().TaskbarAvailable());
}

}  // namespace
}  // namespace qm::platform::sandbox
