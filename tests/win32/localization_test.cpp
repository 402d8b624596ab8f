// The multilingual path on real windows: the language dialog, translated
// message boxes and variable values, with the package's tables in a
// temporary support folder.
#include "localization/localization.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/engine.h"
#include "win32/wide_text.h"
#include "project.h"
#include "run/dispatch.h"
#include "run/run_script.h"
#include "script/script_lines.h"
#include "window_helper.h"

namespace qm {
namespace {

using platform::WindowAnswerer;

// Fixture giving each test an engine on the real platform and its own support folder under the
// temp folder. SetUp creates the folder and TearDown empties and removes it.
class Win32LocalizationTest : public ::testing::Test {
 protected:
  // The engine's parameter block is the payload's own. The folder name carries the process id, so
  // two runs of this program never share tables. The title "Sample" matches the name of the .mtx
  // table the first test writes.
  void SetUp() override {
    engine_.program.AddParameterBlock(engine_.payload.parameters);
    support_ =
        machine_->FileSystem().TempFolder() + "qm_loc_" + std::to_string(GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(platform::ForceDirectories(machine_->FileSystem(), support_));
    engine_.startup.SupportFolder = support_;
    engine_.startup.ExeBaseName = "setup";
    engine_.payload.matrixTitle = "Sample";
    engine_.payload.defaultLanguage = "English";
    engine_.variables.DefineVariable("SILENT", "FALSE", "Test");
    engine_.variables.DefineVariable("MAINTENANCE", "FALSE", "Test");
  }
  // Deletes only the files listed directly in the folder, then the folder itself. RemoveDirectory
  // succeeds only on an empty folder.
  void TearDown() override {
    for (const auto& entry : machine_->FileSystem().List(support_)) {
      machine_->FileSystem().DeleteFile(support_ + entry.name);
    }
    machine_->FileSystem().RemoveDirectory(support_);
  }

  // A failing ASSERT here returns from this helper only, not from the calling test.
  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteWholeFile(machine_->FileSystem(), support_ + name, bytes));
  }

  void RunLine(size_t index) { Dispatch(engine_, index); }

  // Shows the line's message box and answers it; its texts.
  std::wstring MessageBoxOf(size_t index, const std::wstring& caption) {
    // The answerer is set up before the line runs, since a message box keeps RunLine from
    // returning until it is closed. Join waits for the answerer to finish, so texts is complete
    // when it is returned.
    std::wstring texts;
    WindowAnswerer answerer(caption, [&texts](HWND box) {
      texts = platform::ChildTexts(box);
      platform::Press(box, IDOK);
    });
    RunLine(index);
    answerer.Join();
    return texts;
  }

  // machine_ is declared before engine_ so that it already exists when engine_ is built from
  // *machine_. Members are initialised in declaration order.
  std::unique_ptr<platform::Platform> machine_ = platform::CreatePlatform();
  Engine engine_{*machine_};
  std::string support_;
};

TEST_F(Win32LocalizationTest, TextsFollowTheChosenLanguage) {
  const size_t greet = AddScriptLine(engine_.payload, "Set Variable", {"GREETING", "Welcome"});
  const size_t changed = AddScriptLine(engine_.payload, "Set Variable", {"HINT", "Press OK now."});
  const size_t box = AddScriptLine(engine_.payload, "MessageBox",
                                   {"Setup", "$GREETING$ $HINT$", "0", "1", "ANSWER"});
  // The three line identifiers go one per row into Sample.mtx below.
  const std::string ids[] = {engine_.program.Identifier(greet), engine_.program.Identifier(changed),
                             engine_.program.Identifier(box)};
  // Each language table holds four rows in the same order. German differs from Original in its
  // first three rows. The Original row "Press OK." is not the text the HINT line sets.
  Write("translations.Map", "\r\n\r\n\r\n\r\n");
  Write("Sample.mtx", ids[0] + "\r\n" + ids[1] + "\r\n" + ids[2] + "\r\n\r\n");
  Write("translations.Original", "Welcome\r\nPress OK.\r\nSetup\r\n$GREETING$ $HINT$\r\n");
  Write("translations.English", "Welcome\r\nPress OK.\r\nSetup\r\n$GREETING$ $HINT$\r\n");
  // The literal is split after the escaped byte because a hex escape would otherwise also take the
  // following "c", a hex digit, into its value.
  Write("translations.German",
        "Willkommen\r\nOK dr\xFC"
        "cken.\r\nInstallation\r\n$GREETING$ $HINT$\r\n");
  // With the prompt on, ChooseSetupLanguage puts up the dialog that the chooser answers by
  // selecting German in its combo box.
  engine_.payload.languagePrompt = true;

  {
    WindowAnswerer chooser(L"Select Setup Language", [](HWND dialog) {
      HWND combo = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr);
      LRESULT german = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(L"German"));
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(german), 0);
      platform::Press(dialog, IDOK);
    });
    // If Join reports that no window ever appeared, the test is skipped rather than failed.
    ASSERT_EQ(ChooseSetupLanguage(engine_), LanguageChoice::kChosen);
    if (!chooser.Join()) GTEST_SKIP() << "no display to open windows on";
  }
  // Reloading after the choice loads the German table. LANGUAGE is expected to name it, and
  // running the GREETING line then gives its German text.
  ReloadTranslations(engine_);
  EXPECT_EQ(engine_.variables.GetVariable("LANGUAGE"), "German");
  RunLine(greet);
  RunLine(changed);
  EXPECT_EQ(engine_.variables.GetVariable("GREETING"), "Willkommen");
  // Changed after its translation: it keeps its new text.
  EXPECT_EQ(engine_.variables.GetVariable("HINT"), "Press OK now.");
  // The box is looked for under the German row for "Setup", and its text expands both variables
  // with their current values.
  EXPECT_NE(MessageBoxOf(box, L"Installation").find(L"Willkommen Press OK now."),
            std::wstring::npos);
  // ANSWER receives the name of the button the answerer pressed.
  EXPECT_EQ(engine_.variables.GetVariable("ANSWER"), "OK");

  // Setting LANGUAGE directly and reloading switches back to English without showing the dialog
  // again.
  engine_.variables.AssignVariable("LANGUAGE", "English", "Test");
  ReloadTranslations(engine_);
  RunLine(greet);
  EXPECT_NE(MessageBoxOf(box, L"Setup").find(L"Welcome Press OK now."), std::wstring::npos);

  // Only "Localization Variable" values in VARSONLY mode.
  engine_.payload.compilerVariables = {"LOCMODE", "VARSONLY"};
  engine_.variables.AssignVariable("LANGUAGE", "German", "Test");
  ReloadTranslations(engine_);
  RunLine(greet);
  // A plain Set Variable line stays untranslated even though LANGUAGE is German again.
  EXPECT_EQ(engine_.variables.GetVariable("GREETING"), "Welcome");
}

// The example package's script and translations, run by the interpreter on
// Windows with its tables in the support folder, as the bootstrap leaves
// them; a helper answers the language dialog and the message boxes.
TEST_F(Win32LocalizationTest, TheMultilingualExampleRunsInGerman) {
  // The project's generated support files are written into the support folder before anything
  // runs.
  pack::Project project = pack::ReadProject(QM_EXAMPLES "/multilingual");
  ASSERT_FALSE(project.supportFiles.empty());
  for (const pack::GeneratedFile& file : project.supportFiles) Write(file.name, file.bytes);
  // The fixture's parameter block is cleared before engine_.payload is replaced, and the project
  // payload's block is then added in its place.
  engine_.program.ClearParameterBlocks();
  engine_.payload = project.payload;
  engine_.program.AddParameterBlock(engine_.payload.parameters);
  // TempFolder points at the support folder too, so the saved selections file is read from there
  // at the end.
  engine_.startup.TempFolder = support_;

  std::vector<std::wstring> shown;
  bool dialog = false;
  {
    // One answerer handles every dialog of the run. The language dialog gets German selected, and
    // every other window is recorded as "caption: child texts". Each window then has OK pressed.
    platform::DialogAnswerer answerer([&](HWND window) {
      wchar_t caption[128] = {};
      GetWindowTextW(window, caption, 128);
      if (std::wstring(caption) == L"Select Setup Language") {
        dialog = true;
        HWND combo = FindWindowExW(window, nullptr, L"ComboBox", nullptr);
        LRESULT german = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(L"German"));
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(german), 0);
      } else {
        shown.push_back(std::wstring(caption) + L": " + platform::ChildTexts(window));
      }
      platform::Press(window, IDOK);
    });
    RunScript(engine_);
  }
  if (!dialog) GTEST_SKIP() << "no display to open windows on";
  // Three boxes are expected. The first has a German caption and greeting, the second shows an
  // untranslated line, and the third keeps the English caption and text.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].rfind(L"Installation: ", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find(L"Willkommen bei Beispielwerkzeuge"), std::wstring::npos) << shown[0];
  EXPECT_NE(shown[1].find(L"Press OK to finish the setup."), std::wstring::npos) << shown[1];
  EXPECT_EQ(shown[2].rfind(L"Setup: ", 0), 0u) << shown[2];
  EXPECT_NE(shown[2].find(L"Goodbye from Sample Tools"), std::wstring::npos) << shown[2];
  auto saved = platform::ReadWholeFile(machine_->FileSystem(), support_ + "sample-selections.dat");
  ASSERT_TRUE(saved);
  // The saved file holds the variable name and its German value on consecutive CRLF-ended lines.
  EXPECT_NE(saved->find("\r\nGREETING\r\nWillkommen bei Beispielwerkzeuge\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qm
