// The dialogs at run time: the control handlers on the user's actions, the
// button actions, folder browsing, "Display Dialog" and "Hide Dialog", and
// what a dialog's window does when it is closed or minimised.
#include "dialogs/dialog_runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "dialogs/control_handlers.h"
#include "dialogs/dialog_commands.h"
#include "dialogs/dialog_run_state.h"
#include "dialogs/folder_browsing.h"
#include "dialogs/host_state.h"
#include "dialogs/tray.h"

namespace qm {
namespace {

using platform::DialogEvents;

std::string Page(const std::string& body) {
  return "object Page: TPoolTemplate\n  Hint = 'page.dfm'\n" + body + "end\n";
}

class DialogRuntimeTest : public DialogTest {
 protected:
  // The dialog prepared under key "0" with its window, and the ear the
  // window reports the user's actions to.
  DialogEvents& Open(const std::string& body, const std::string& rules = "") {
    form_ = &Prepared(Page(body), rules);
    DialogWindowOf(engine(), *form_);
    return *form_->dialog.events;
  }
  Component& Control(const std::string& name) { return *form_->FindComponent(name); }

  DialogForm* form_ = nullptr;
};

// Every handler of the table stores what its control holds in the variable
// the control's Hint names.
TEST_F(DialogRuntimeTest, ControlHandlersWriteTheBoundVariable) {
  ASSERT_TRUE(platform::DirectoryExists(engine().FileSystem(), "C:\\Windows"));
  struct Case {
    const char* object;  // one control named C
    std::function<void(DialogEvents&, Component&)> act;
    const char* expected;  // of V; nullptr: V is not written
  };
  const Case cases[] = {
      {"TEdit\n    Hint = 'V'", [](auto& e, auto& c) { e.TextChange(c, "typed"); }, "typed"},
      {"TEdit\n    Hint = '$V$'", [](auto& e, auto& c) { e.TextChange(c, "typed"); }, "typed"},
      {"TMaskEdit\n    Hint = 'V'", [](auto& e, auto& c) { e.TextChange(c, "12-34"); }, "12-34"},
      {"TMemo\n    Hint = 'V'", [](auto& e, auto& c) { e.TextChange(c, "one\r\ntwo"); },
       "one$NEWLINE$two"},
      {"TRichEdit\n    Hint = 'V'", [](auto& e, auto& c) { e.TextChange(c, "a\r\nb"); },
       "a$NEWLINE$b"},
      {"TRzCheckBox\n    Hint = 'V'", [](auto& e, auto& c) { e.CheckClick(c, true); }, "TRUE"},
      {"TRzCheckBox\n    Hint = 'V'\n    Checked = True",
       [](auto& e, auto& c) { e.CheckClick(c, false); }, "FALSE"},
      {"TListBox\n    Hint = 'V'\n    MultiSelect = True\n    Items.Strings = (\n      'A'\n"
       "      'B'\n      'C')",
       [](auto& e, auto& c) {
         e.ItemPick(c, {0, 2});
       },
       "A$NEWLINE$C"},
      {"TComboBox\n    Hint = 'V'\n    Items.Strings = (\n      'X'\n      'Y')",
       [](auto& e, auto& c) { e.ItemPick(c, {1}); }, "Y"},
      {"TComboBox\n    Hint = 'V'", [](auto& e, auto& c) { e.TextChange(c, "free"); }, "free"},
      {"TTrackBar\n    Hint = 'V'", [](auto& e, auto& c) { e.PositionChange(c, 7); }, "7"},
      {"TCheckListBox\n    Hint = 'V'\n    Items.Strings = (\n      'P'\n      'Q'\n      'R')",
       [](auto& e, auto& c) {
         e.ItemCheck(c, 0, true);
         e.ItemCheck(c, 2, true);
       },
       "P$NEWLINE$R"},
      {"TTreeView\n    Hint = 'V'",
       [](auto& e, auto& c) {
         c.Nodes() = {{"Root", 0, 0, -1, -1, {{"Leaf\\One"}}}};
         e.NodePick(c, {0, 0});
       },
       "Leaf\\One"},
      {"TDirectoryListBox\n    Hint = 'V'",
       [](auto& e, auto& c) { e.FolderPick(c, "C:\\Windows"); }, "C:\\Windows"},
      {"TDriveComboBox\n    Hint = 'V'", [](auto& e, auto& c) { e.FolderPick(c, "D:\\"); }, "D:\\"},
      {"TFileListBox\n    Hint = 'V'",
       [](auto& e, auto& c) { e.FolderPick(c, "C:\\Windows\\win.ini"); }, "C:\\Windows\\win.ini"},
      {"TPTShellTree\n    Hint = 'V'", [](auto& e, auto& c) { e.FolderPick(c, "C:\\Windows"); },
       "C:\\Windows"},
      {"TPTShellCombo\n    Hint = 'V'", [](auto& e, auto& c) { e.FolderPick(c, "C:\\Users"); },
       "C:\\Users"},
      {"TPTShellList\n    Hint = 'V'",
       [](auto& e, auto& c) { e.FolderPick(c, "C:\\Windows\\notes.txt"); },
       "C:\\Windows\\notes.txt"},
      // An existing folder picked in a shell list is gone into, not chosen.
      {"TPTShellList\n    Hint = 'V'", [](auto& e, auto& c) { e.FolderPick(c, "C:\\Windows"); },
       nullptr},
      {"TPTShellList\n    Hint = 'V'", [](auto& e, auto& c) { e.FolderChange(c, "C:\\Users"); },
       "C:\\Users"},
      // Without a Hint nothing is written.
      {"TEdit", [](auto& e, auto& c) { e.TextChange(c, "typed"); }, nullptr},
  };
  for (const Case& c : cases) {
    Restart();
    DialogEvents& events = Open(std::string("  object C: ") + c.object + "\n  end\n");
    c.act(events, Control("C"));
    if (c.expected) {
      EXPECT_EQ(Get("V"), c.expected) << c.object;
    } else {
      EXPECT_FALSE(engine().variables.Exists("V")) << c.object;
    }
  }
}

TEST_F(DialogRuntimeTest, ARadioButtonWritesItsWholeGroup) {
  DialogEvents& events = Open(
      "  object R1: TRzRadioButton\n    Hint = 'FIRST'\n    Checked = True\n  end\n"
      "  object R2: TRzRadioButton\n    Hint = 'SECOND'\n  end\n"
      "  object R3: TRzRadioButton\n  end\n");
  events.CheckClick(Control("R2"), true);
  EXPECT_EQ(Get("FIRST"), "FALSE");
  EXPECT_EQ(Get("SECOND"), "TRUE");
  EXPECT_FALSE(Control("R1").Flag("Checked"));
}

// Every clickable class acts by its Tag; the result of the last click
// stands.
TEST_F(DialogRuntimeTest, ButtonsEndTheDialogByTheirTag) {
  struct Case {
    const char* cls;
    int tag;
    int result;
  } cases[] = {
      {"TButton", 1, 6},         {"TBitBtn", 2, 7},     {"TSpeedButton", 5, 8},
      {"TLabel", 1, 6},          {"TImage", 2, 7},      {"TShape", 1, 6},
      {"TRzBmpButton", 5, 8},    {"TAeroButton", 1, 6}, {"TAeroPngButton", 2, 7},
      {"TAeroBackButton", 2, 7}, {"TButton", 0, -1},    {"TButton", 7, -1},
  };
  for (const Case& c : cases) {
    Restart();
    DialogEvents& events = Open(std::string("  object btnRepair: ") + c.cls +
                                "\n    Tag = " + std::to_string(c.tag) + "\n  end\n");
    form_->dialog.resultCode = 3;
    events.Click(Control("btnRepair"));
    EXPECT_EQ(form_->dialog.resultCode, c.result) << c.cls << " " << c.tag;
    if (c.result == 8) {
      EXPECT_EQ(form_->dialog.customResult, "btnRepair");
    }
  }
}

TEST_F(DialogRuntimeTest, CancelAsksAndAWorkerDialogStaysOpen) {
  struct Case {
    const char* answer;
    bool workerStarted;
    int result;
    const char* cancelled;
  } cases[] = {
      {"Yes", false, 2, "TRUE"},
      {"No", false, -1, "FALSE"},
      // The worker learns of the cancel; its dialog waits for it to end.
      {"Yes", true, -1, "TRUE"},
  };
  for (const Case& c : cases) {
    Restart("", std::string("[MessageBox]\nsure you want to cancel = ") + c.answer + "\n");
    Set("PROGRESSMODE", "MARQUEE");
    DialogEvents& events = Open("  object Cancel: TButton\n    Tag = 3\n  end\n");
    engine().host.taskbarWindow = form_->dialog.window->Handle();
    form_->dialog.workerStarted = c.workerStarted;
    events.Click(Control("Cancel"));
    EXPECT_EQ(form_->dialog.resultCode, c.result);
    EXPECT_EQ(Get("ZELK_IsCancelled"), c.cancelled);
    EXPECT_EQ(Control("Cancel").Flag("Enabled"), std::string(c.cancelled) == "FALSE");
    // The question pauses the taskbar progress; afterwards it is as before.
    EXPECT_TRUE(Journaled(" Taskbar.State window=\"65552\" state=\"paused\"\n"));
    EXPECT_EQ(Get("PROGRESSMODE"), "MARQUEE");
    EXPECT_TRUE(
        Journaled(" MessageBox caption=\"Quillmark Wizard\" text=\"Are you sure you want to "
                  "cancel?\" buttons=\"Yes,No\" icon=\"question\" default=\"No\""));
  }
}

TEST_F(DialogRuntimeTest, AFolderPickedKeepsTheTargetFoldersNewPart) {
  struct Case {
    const char* target;  // TARGETDIR when the dialog is shown
    const char* picked;
    const char* text;
  } cases[] = {
      // Only C:\Program Files exists: Acme\Product is still to be made.
      {"C:\\Program Files\\Acme\\Product", "D:\\Apps", "D:\\Apps\\Acme\\Product"},
      {"C:\\Program Files\\Acme\\Product", "c:\\program files", "C:\\Program Files\\Acme\\Product"},
      {"C:\\\\Program Files\\\\Acme", "E:\\", "E:\\Acme"},
      {"", "D:\\Apps", "D:\\Apps"},
      {"C:\\Windows", "D:\\Apps", "D:\\Apps\\"},
  };
  for (const Case& c : cases) {
    Restart("", std::string("[BrowseForFolder]\n* = ") + c.picked + "\n");
    Set("TARGETDIR", c.target);
    DialogEvents& events = Open(
        "  object Target: TEdit\n    Tag = 2\n    Hint = 'TARGETDIR'\n  end\n"
        "  object Browse: TButton\n    Tag = 4\n  end\n");
    FormShow(engine(), *form_);
    events.Click(Control("Browse"));
    EXPECT_EQ(Control("Target").Str("Text"), c.text) << c.target;
    // The edit's own handler took the text into its variable.
    EXPECT_EQ(Get("TARGETDIR"), c.text) << c.target;
  }
}

TEST_F(DialogRuntimeTest, BrowsingIntoAVariableNamedLikeTheButton) {
  Restart("", "[BrowseForFolder]\n* = D:\\Data\n");
  Set("DATADIR", "C:\\Old");
  DialogEvents& events = Open(
      "  object DataDir: TButton\n    Tag = 6\n  end\n"
      "  object Shown: TEdit\n    Tag = 100\n    Hint = 'DATADIR'\n  end\n");
  events.Click(Control("DataDir"));
  EXPECT_EQ(Get("DATADIR"), "D:\\Data\\");
  // The folder controls follow their variables.
  EXPECT_EQ(Control("Shown").Str("Text"), "D:\\Data\\");
  EXPECT_TRUE(Journaled(" BrowseForFolder title=\"\" initial=\"\" answer=\"D:\\\\Data\""));

  // A cancelled picker changes nothing.
  Restart("", "[BrowseForFolder]\n* = <cancel>\n");
  Set("DATADIR", "C:\\Old");
  Open("  object DataDir: TButton\n    Tag = 6\n  end\n").Click(Control("DataDir"));
  EXPECT_EQ(Get("DATADIR"), "C:\\Old");
}

TEST_F(DialogRuntimeTest, AFullEditHandsTheFocusOn) {
  DialogEvents& events = Open(
      "  object Code1: TEdit\n    Hint = 'CODE1'\n    MaxLength = 3\n    TabOrder = 0\n  end\n"
      "  object Code2: TEdit\n    TabOrder = 1\n  end\n");
  form_->dialog.window->Show(false);
  events.TextChange(Control("Code1"), "ab");
  EXPECT_FALSE(Journaled("Dialog.Focus"));
  events.TextChange(Control("Code1"), "abc");
  EXPECT_TRUE(Journaled(" Dialog.Focus dialog=\"page\" control=\"Code2\"\n"));
}

// Rules run after every handler: the licence memo read to its end enables
// Next.
TEST_F(DialogRuntimeTest, ScrollingTheLicenceToItsEndEnablesNext) {
  WriteSupportFile("license.txt", std::string(200, 'x') + "\r\n" + std::string(40, 'y'));
  DialogEvents& events = Open(
      "  object Memo1: TMemo\n    Tag = 2\n    ReadOnly = True\n    ScrollBars = ssVertical\n"
      "    Height = 20\n  end\n"
      "  object Next: TButton\n    Tag = 1\n  end\n"
      "  object Other: TMemo\n    ReadOnly = True\n  end\n",
      "IF (Memo1.MaxLength <> 2147483647)  THEN  Next.Enabled := False;\n"
      "IF (Memo1.MaxLength = 2147483647)  THEN  Next.Enabled := True;\n");
  EXPECT_FALSE(Control("Next").Flag("Enabled"));
  // Only the watched memo counts.
  events.ScrollToEnd(Control("Other"));
  EXPECT_FALSE(Control("Next").Flag("Enabled"));
  events.ScrollToEnd(Control("Memo1"));
  EXPECT_TRUE(Control("Next").Flag("Enabled"));
}

// An unbound dialog reacts to nothing.
TEST_F(DialogRuntimeTest, AnUnboundDialogRunsNoHandler) {
  DialogEvents& events = Open("  object E: TEdit\n    Hint = 'V'\n  end\n");
  UnbindDialog(engine(), "0");
  events.TextChange(Control("E"), "typed");
  EXPECT_FALSE(engine().variables.Exists("V"));
}

class DisplayDialogTest : public DialogRuntimeTest {
 protected:
  // A "Display Dialog" line and its dialog in the pool, as the bootstrap
  // preloads it.
  size_t DialogLine(const std::string& body, const std::vector<std::string>& parameters) {
    const size_t line = Line("Display Dialog", parameters);
    WriteDialog(parameters[0], Page(body));
    Preload(std::to_string(line), parameters[0]);
    return line;
  }
};

TEST_F(DisplayDialogTest, ResultWordsOfAModalDisplay) {
  struct Case {
    const char* answer;  // the button clicked
    const char* word;
  } cases[] = {
      {"Next", "NEXT"}, {"Back", "BACK"}, {"btnRepair", "BTNREPAIR"}, {"Cancel = Yes", "CANCEL"}};
  for (const Case& c : cases) {
    std::string answer = c.answer;
    if (answer.find('=') == std::string::npos) answer += " =";
    Restart("", "[Dialog page]\n" + answer + "\n");
    const size_t line = DialogLine(
        "  object Next: TButton\n    Tag = 1\n  end\n  object Back: TButton\n    Tag = 2\n  end\n"
        "  object btnRepair: TButton\n    Tag = 5\n  end\n"
        "  object Cancel: TButton\n    Tag = 3\n  end\n",
        {"page", "$WIZARD$", "TRUE", "", "", ""});
    Run(line);
    EXPECT_EQ(Get("WIZARD"), c.word);
    EXPECT_EQ(Get("WINDOWHANDLE"), "0");
    EXPECT_EQ(engine().dialogRun.modelessWindow, 0u);
  }
}

TEST_F(DisplayDialogTest, ADialogShownWithoutWaitingStaysWhileTheScriptGoesOn) {
  const size_t first = DialogLine("  object Next: TButton\n    Tag = 1\n  end\n",
                                  {"progress", "STATE", "FALSE", "", "", ""});
  const size_t second = Line("Hide Dialog");
  Run(first);
  EXPECT_EQ(Get("STATE"), "NOTMODAL");
  EXPECT_EQ(Get("WINDOWHANDLE"), "65552");
  EXPECT_EQ(engine().dialogRun.modelessWindow, 65552u);
  EXPECT_TRUE(Journaled(" Dialog.Show dialog=\"progress\" window=\"65552\" modal=\"FALSE\""));
  Run(second);
  EXPECT_EQ(Get("WINDOWHANDLE"), "0");
  EXPECT_EQ(engine().dialogRun.modelessWindow, 0u);
  EXPECT_TRUE(Journaled(" Dialog.Hide dialog=\"progress\"\n"));
}

// Skipped while the skip variable is as true as the skip value.
TEST_F(DisplayDialogTest, SkipVariableAndSkipValue) {
  struct Case {
    const char* modify;  // nullptr: undefined
    const char* skipValue;
    bool shown;
  } cases[] = {
      {nullptr, "FALSE", false}, {"FALSE", "FALSE", false}, {"TRUE", "FALSE", true},
      {"-1", "FALSE", true},     {"true", "TRUE", false},   {"FALSE", "TRUE", true},
  };
  for (const Case& c : cases) {
    Restart("", "[Dialog repair]\nNext =\n");
    if (c.modify) Set("MODIFY", c.modify);
    const size_t line = DialogLine("  object Next: TButton\n    Tag = 1\n  end\n",
                                   {"repair", "WIZARD", "TRUE", "$MODIFY$", "TRUE", c.skipValue});
    Run(line);
    EXPECT_EQ(Journaled("Dialog.Show"), c.shown) << (c.modify ? c.modify : "-") << c.skipValue;
    EXPECT_EQ(Get("WIZARD"), c.shown ? "NEXT" : "") << (c.modify ? c.modify : "-");
  }
}

// A run silent from the command line shows nothing and takes the Next path.
TEST_F(DisplayDialogTest, ASilentRunGoesAlongTheNextPath) {
  engine().startup.SilentMode = true;
  const size_t modal =
      DialogLine("  object Next: TButton\n  end\n", {"page", "WIZARD", "TRUE", "", "", ""});
  const size_t modeless =
      DialogLine("  object Next: TButton\n  end\n", {"page", "STATE", "FALSE", "", "", ""});
  Run(modal);
  Run(modeless);
  EXPECT_EQ(Get("WIZARD"), "NEXT");
  EXPECT_EQ(Get("STATE"), "NOTMODAL");
  // No window: the interpreter has no dialog to refresh.
  EXPECT_EQ(Get("WINDOWHANDLE"), "0");
  EXPECT_FALSE(Journaled("Dialog.Show"));
}

TEST(DialogResultWords, CodesWithoutAWordKeepThePreviousOne) {
  EXPECT_EQ(DialogResultWord(0, "", "NEXT", CodePage::Windows1252()), "NOTMODAL");
  EXPECT_EQ(DialogResultWord(2, "", "NEXT", CodePage::Windows1252()), "CANCEL");
  EXPECT_EQ(DialogResultWord(8, "btnRepair", "NEXT", CodePage::Windows1252()), "BTNREPAIR");
  for (int code : {1, 3, 4, 5})
    EXPECT_EQ(DialogResultWord(code, "", "BACK", CodePage::Windows1252()), "BACK");
}

// Closing a dialog is refused unless the engine hides it; a dialog
// minimised while the tray icon shows goes to the tray, and one shown
// meanwhile comes back with the wizard.
TEST_F(DisplayDialogTest, WindowsCloseOnlyForTheEngineAndGoToTheTray) {
  const size_t first =
      DialogLine("  object Next: TButton\n  end\n", {"one", "", "FALSE", "", "", ""});
  const size_t second =
      DialogLine("  object Next: TButton\n  end\n", {"two", "", "FALSE", "", "", ""});
  Run(first);
  DialogForm& one = *FindDialog(engine(), std::to_string(first));
  EXPECT_FALSE(one.dialog.events->CloseQuery());
  EXPECT_TRUE(Journaled(" Window.Restore window=\"65552\"\n"));

  ShowTrayIcon(engine());
  one.dialog.events->Minimise();
  EXPECT_TRUE(engine().host.hiddenInTray);
  EXPECT_TRUE(Journaled(" Window.Hide window=\"65552\"\n"));
  // Shown while the wizard is in the tray: it waits for the wizard.
  Run(second);
  EXPECT_FALSE(Journaled("Dialog.Show dialog=\"two\""));
  EXPECT_TRUE(one.dialog.hiddenByEngine);
  EXPECT_TRUE(one.dialog.events->CloseQuery());
  RestoreWizard(engine());
  EXPECT_FALSE(engine().host.hiddenInTray);
  EXPECT_TRUE(Journaled(" Dialog.Show dialog=\"two\" window=\"65554\" modal=\"FALSE\""));
  EXPECT_TRUE(Journaled(" Window.Restore window=\"65554\"\n"));
}

}  // namespace
}  // namespace qm
