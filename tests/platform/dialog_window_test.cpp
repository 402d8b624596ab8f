// The sandbox's dialog windows: what the journal shows of a dialog, and the
// user's actions taken from the answers file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/form_text.h"
#include "machine_fixture.h"

namespace qm::platform::sandbox {
namespace {

// Form text is parsed and the dialog is built with this one code page, so the strings in kPage and
// those journaled or answered compare byte for byte.
const CodePage& Cp() { return CodePage::Windows1252(); }

// Records what the window reports and, like the core, lets a click set a
// result and a check box follow its click.
class RecordingEvents : public DialogEvents {
 public:
  // Holds the machine's Questions by reference. The Cancel, Browse and tree menu handlers ask
  // through it, so their answers come from the same answers file that drives the clicks.
  explicit RecordingEvents(Questions& ui) : ui_(ui) {}
  // The click is recorded before any follow-up question, so "click Cancel" is always directly
  // followed by its "question" entry in the expected sequences.
  void Click(Component& c) override {
    Add("click " + c.Name());
    // A cancel button asks its question.
    if (c.Name() == "Cancel") {
      // kMbDefButton2 makes No the default, journaled as default="No". The answer "Cancel = Yes"
      // overrides it, and the code MessageBox returns for that answer is what gets recorded.
      Add("question " +
          std::to_string(ui_.MessageBox(0, "Are you sure?", "Setup", kMbYesNo | kMbDefButton2)));
    }
    if (c.Name() == "Browse")
      Add("folder " + ui_.BrowseForFolder(0, "", "C:\\").value_or("<none>"));
  }
  // The text is written back into the component, into Text where it has that property and into
  // Caption otherwise, so a later Refresh of the window sees it as a change.
  void TextChange(Component& c, const std::string& text) override {
    c.SetStr(c.Has("Text") ? "Text" : "Caption", text);
    Add("text " + c.Name() + "=" + text);
  }
  // Storing the new state lets a second "Agree = yes" find the box already checked, so only one
  // "check Agree=1" appears.
  void CheckClick(Component& c, bool checked) override {
    c.SetFlag("Checked", checked);
    Add("check " + c.Name() + "=" + (checked ? "1" : "0"));
  }
  // Indices are joined without separators: picking Red and Blue from Colours gives "02".
  void ItemPick(Component& c, const std::vector<size_t>& items) override {
    std::string list;
    for (size_t i : items) list += std::to_string(i);
    Add("pick " + c.Name() + "=" + list);
  }
  // The mark follows the pick: "Parts = Docs" on the check list box gives "pick Parts=1" then
  // "mark Parts=1+".
  void ItemCheck(Component& c, size_t item, bool checked) override {
    Add("mark " + c.Name() + "=" + std::to_string(item) + (checked ? "+" : "-"));
  }
  void PositionChange(Component& c, int position) override {
    Add("position " + c.Name() + "=" + std::to_string(position));
  }
  // The path is the chain of child indices from the root: "Main\Docs" is root 0, then child 1,
  // recorded as "01".
  void NodePick(Component& c, const std::vector<size_t>& node) override {
    std::string path;
    for (size_t i : node) path += std::to_string(i);
    Add("node " + c.Name() + "=" + path);
  }
  // The node path and the coordinates are ignored and the same three-entry menu is always shown.
  // The recorded value is the chosen index, counting the "-" separator, so "T&wo" gives 2 and a
  // cancelled menu gives "none".
  void NodeMenu(Component& c, const std::vector<size_t>&, int, int) override {
    auto chosen = ui_.PopupMenu(0, {{"One1", "&One"}, {"N1", "-"}, {"Two1", "T&wo"}}, 0, 0);
    Add("menu " + c.Name() + "=" + (chosen ? std::to_string(*chosen) : "none"));
  }
  // FolderPick receives a full path. An answer for a drive box is turned into a root, so "Drive =
  // e" arrives as "e:\".
  void FolderPick(Component& c, const std::string& path) override {
    Add("folder " + c.Name() + "=" + path);
  }
  void FolderChange(Component& c, const std::string& folder) override {
    Add("into " + c.Name() + "=" + folder);
  }
  void KeyUp(Component&, int, bool) override {}
  // Recorded when an answer of "<end>" is given for a memo.
  void ScrollToEnd(Component& c) override { Add("end " + c.Name()); }
  bool HotSpot(Component&, const std::string& url) override {
    Add("link " + url);
    return true;
  }
  void MetaRefresh(Component&, int, const std::string&) override {}
  // Always refusing lets the answers test check that a refused close is journaled with reason
  // "closing refused" and that the answers after it are still acted on.
  bool CloseQuery() override {
    Add("close");
    return false;
  }
  void Minimise() override { Add("minimise"); }
  void Activate(bool) override {}

  // Every event in arrival order. The tests compare the whole vector, so a missing, extra or
  // reordered event fails them.
  std::vector<std::string> seen;

 private:
  void Add(std::string event) { seen.push_back(std::move(event)); }
  Questions& ui_;
};

// The designer-format form shared by most tests, journaled and answered as dialog "page". Back
// starts disabled and Next is the default button, which the refusal and default-button tests
// depend on. Colours allows several selections, which "Colours = red | Blue" needs.
constexpr const char* kPage = R"(object Page: TPoolTemplate
  Hint = 'page.dfm'
  Caption = 'Acme Setup'
  ClientWidth = 400
  ClientHeight = 300
  object Name1: TEdit
    Text = 'Jo'
  end
  object Agree: TRzCheckBox
    Caption = 'I agree'
  end
  object Colours: TListBox
    Items.Strings = (
      'Red'
      'Green'
      'Blue')
    MultiSelect = True
  end
  object Parts: TCheckListBox
    Items.Strings = (
      'Core'
      'Docs')
  end
  object Level: TTrackBar
  end
  object Folders: TDirectoryListBox
  end
  object Drive: TDriveComboBox
  end
  object Licence: TMemo
    ReadOnly = True
  end
  object Note: TLabel
    Caption = 'Hello'
  end
  object Browse: TButton
    Caption = 'Browse'
  end
  object Back: TButton
    Caption = '< Back'
    Enabled = False
  end
  object Next: TButton
    Caption = 'Next >'
    Default = True
  end
  object Cancel: TButton
    Caption = 'Cancel'
  end
end
)";

class SandboxDialogTest : public MachineTest {
 protected:
  // The file is written under root_ and its path is kept in answers_. Tests call this before Open,
  // so the dialog they show reads these sections.
  void Answers(const std::string& text) {
    WriteHost(root_ / "answers.ini", text);
    answers_ = (root_ / "answers.ini").string();
  }
  // The journal is reread whole on every call, so Journaled sees exactly what was written up to
  // that moment.
  std::string JournalText() { return ReadHost(machine_ / "journal.log"); }
  bool Journaled(const std::string& text) { return JournalText().find(text) != std::string::npos; }

  // A fresh event recorder is made for each form, and the window receives references to both the
  // form and the recorder. form_ and events_ must therefore outlive window_.
  void Open(const std::string& text = kPage) {
    form_ = BuildDialogForm(FormFromText(text, Cp()), Cp());
    events_ = std::make_unique<RecordingEvents>(Machine().Questions());
    window_ = Machine().DialogWindows().CreateDialogWindow(*form_, *events_);
  }
  // Waits for messages until nothing more happens.
  void Pump(int times = 30) {
    // Answers and default-button clicks are carried out while messages are processed, so events
    // appear only after pumping. A caller passing a small count limits how many steps run.
    for (int i = 0; i < times; ++i) Machine().MessageLoop().ProcessMessages(true);
  }

  // The window goes before the machine that made it.
  void TearDown() override {
    // The window is released while the machine that created it still exists.
    window_.reset();
    MachineTest::TearDown();
  }

  std::unique_ptr<DialogForm> form_;
  std::unique_ptr<RecordingEvents> events_;
  std::unique_ptr<DialogWindow> window_;
};

TEST_F(SandboxDialogTest, ShowingJournalsEveryControlAndARefreshWhatChanged) {
  Open();
  // The selection is set before Show, so the first Control line for Colours already reports
  // selected="Green".
  form_->FindComponent("Colours")->state.selected = {false, true, false};
  // A modeless Show writes one Dialog.Show line, then one Dialog.Control line per visible control,
  // with properties matching its class.
  window_->Show(false);
  for (const char* line :
       {" Dialog.Show dialog=\"page\" window=\"65552\" modal=\"FALSE\" caption=\"Acme Setup\" "
        "answers=\"0\"\n",
        " Dialog.Control dialog=\"page\" control=\"Name1\" class=\"TEdit\" text=\"Jo\" "
        "enabled=\"TRUE\" visible=\"TRUE\"\n",
        " Dialog.Control dialog=\"page\" control=\"Agree\" class=\"TRzCheckBox\" text=\"I agree\" "
        "checked=\"FALSE\" enabled=\"TRUE\"",
        " control=\"Colours\" class=\"TListBox\" items=\"Red|Green|Blue\" selected=\"Green\" ",
        " control=\"Level\" class=\"TTrackBar\" min=\"0\" max=\"10\" position=\"0\" ",
        " control=\"Back\" class=\"TButton\" text=\"< Back\" enabled=\"FALSE\" "
        "visible=\"TRUE\"\n"}) {
    EXPECT_TRUE(Journaled(line)) << line;
  }
  // The form's own non-visual components are not shown.
  EXPECT_FALSE(Journaled("control=\"Designer\""));

  // Two changes are made: a control's Enabled flag and the form's own caption. Each gives one
  // Dialog.Update line on the first Refresh; the second Refresh finds nothing new.
  form_->FindComponent("Back")->SetFlag("Enabled", true);
  form_->SetStr("Caption", "Acme Setup 2");
  window_->Refresh();
  window_->Refresh();
  const std::string journal = JournalText();
  EXPECT_NE(journal.find(" Dialog.Update dialog=\"page\" control=\"Back\" enabled=\"TRUE\"\n"),
            std::string::npos);
  EXPECT_NE(journal.find(" Dialog.Update dialog=\"page\" caption=\"Acme Setup 2\"\n"),
            std::string::npos);
  // Nothing changed the second time.
  size_t updates = 0;
  // Each search starts one character past the last hit, so every occurrence is counted exactly
  // once.
  for (size_t at = journal.find("Dialog.Update"); at != std::string::npos;
       at = journal.find("Dialog.Update", at + 1)) {
    ++updates;
  }
  EXPECT_EQ(updates, 2u);

  // A locked window shows nothing until it is unlocked.
  window_->LockUpdates(true);
  form_->FindComponent("Note")->SetStr("Caption", "Bye");
  window_->Refresh();
  EXPECT_FALSE(Journaled("text=\"Bye\""));
  window_->LockUpdates(false);
  EXPECT_TRUE(Journaled(" Dialog.Update dialog=\"page\" control=\"Note\" text=\"Bye\"\n"));
}

// Every kind of control answered by name, in file order; an action that
// asks a question takes the rest of its answer as the question's answer.
TEST_F(SandboxDialogTest, AnswersActOnTheControlsInOrder) {
  // "[Dialog page]" is read in file order. $NEWLINE$ becomes CR LF, and item names match
  // regardless of case ("red"). A disabled control (Back), an unknown name (Missing) and a refused
  // close are journaled as refusals, not events. An empty value on a label still clicks it.
  // <close> and <minimise> act on the window itself.
  Answers(
      "[Dialog page]\n"
      "Name1 = Jane$NEWLINE$Doe\n"
      "Agree = checked\n"
      "Agree = yes\n"
      "Colours = red | Blue\n"
      "Parts = Docs\n"
      "Level = 7\n"
      "Folders = D:\\Acme\n"
      "Drive = e\n"
      "Licence = <end>\n"
      "Note =\n"
      "Browse = D:\\Other\n"
      "Cancel = Yes\n"
      "Back = <click>\n"
      "Missing = 1\n"
      "<close> =\n"
      "<minimise> =\n");
  Open();
  window_->Show(false);
  // Nothing is acted on at Show. The answers run one after another while messages are pumped.
  Pump();
  EXPECT_EQ(events_->seen, (std::vector<std::string>{
                               "text Name1=Jane\r\nDoe",
                               "check Agree=1",  // then already checked
                               "pick Colours=02", "pick Parts=1", "mark Parts=1+",
                               "position Level=7", "folder Folders=D:\\Acme", "folder Drive=e:\\",
                               "end Licence", "click Note", "click Browse", "folder D:\\Other",
                               "click Cancel", "question 6", "close", "minimise"}));
  for (const char* line :
       {" Dialog.Answer dialog=\"page\" control=\"Cancel\" value=\"Yes\" from=\"answers\"\n",
        " MessageBox caption=\"Setup\" text=\"Are you sure?\" buttons=\"Yes,No\" default=\"No\" "
        "answer=\"Yes\" from=\"answers\"\n",
        " Dialog.Refused dialog=\"page\" control=\"Back\" reason=\"disabled\"\n",
        " Dialog.Refused dialog=\"page\" control=\"Missing\" reason=\"no such control\"\n",
        " Dialog.Refused dialog=\"page\" control=\"<close>\" reason=\"closing refused\"\n"}) {
    EXPECT_TRUE(Journaled(line)) << line;
  }
  // A modeless dialog without answers left waits for nobody.
  EXPECT_FALSE(Journaled("from=\"default\""));
}

TEST_F(SandboxDialogTest, AModalDialogWithoutAnswersGetsItsDefaultButtonOnce) {
  Open();
  // No answers file is written, so the modal dialog falls back to its default button, Next.
  window_->Show(true);
  Pump();
  EXPECT_EQ(events_->seen, (std::vector<std::string>{"click Next"}));
  EXPECT_TRUE(
      Journaled(" Dialog.Answer dialog=\"page\" control=\"Next\" value=\"\" from=\"default\"\n"));

  // A disabled default button is waited for, and clicked once it is enabled.
  events_->seen.clear();
  // The window is hidden before the default button is disabled and shown again. With Next disabled
  // nothing is clicked; the dialog is journaled as waiting, and pumping after enabling Next
  // produces the click.
  window_->Hide();
  form_->FindComponent("Next")->SetFlag("Enabled", false);
  window_->Show(true);
  Pump();
  EXPECT_TRUE(events_->seen.empty());
  EXPECT_TRUE(Journaled(" Dialog.Waiting dialog=\"page\"\n"));
  form_->FindComponent("Next")->SetFlag("Enabled", true);
  Pump();
  EXPECT_EQ(events_->seen, (std::vector<std::string>{"click Next"}));
}

// Each display takes the next section written for the dialog; answers left
// when it is hidden are journaled as unused.
TEST_F(SandboxDialogTest, EachDisplayTakesTheNextSectionOfItsDialog) {
  // The "other" section is skipped because it names another dialog. The first display takes
  // "[Dialog page]", and the second takes "[Dialog PAGE]", so section names match regardless of
  // case.
  Answers(
      "[Dialog other]\n"
      "Next =\n"
      "[Dialog page]\n"
      "Name1 = first\n"
      "Note =\n"
      "[Dialog PAGE]\n"
      "Name1 = second\n"
      "Parts = Core | Docs | Nothing\n");
  Open();
  window_->Show(true);
  // Only one round of messages runs, so only the Name1 answer is used before Hide. The Note answer
  // is then journaled as unused.
  Machine().MessageLoop().ProcessMessages(true);
  window_->Hide();
  EXPECT_TRUE(Journaled(" Dialog.Unused dialog=\"page\" control=\"Note\" value=\"\"\n"));
  window_->Show(true);
  // The second section's Parts answer names an item that does not exist, so the whole answer is
  // refused with no pick. Once the answers run out, the modal dialog gets its default click on
  // Next.
  Pump(3);
  EXPECT_EQ(events_->seen,
            (std::vector<std::string>{"text Name1=first", "text Name1=second", "click Next"}));
  EXPECT_TRUE(Journaled(" reason=\"no such item: Nothing\"\n"));
}

TEST_F(SandboxDialogTest, TreeNodesAndTheirMenuAreAnsweredByPath) {
  Answers(
      "[Dialog page]\n"
      "Tree = Main\\Docs > two\n"
      "Tree = Main > Nothing\n"
      "Tree = Main\\Gone\n");
  Open(R"(object Page: TPoolTemplate
  Hint = 'page.dfm'
  object Tree: TTreeView
  end
end
)");
  Component& tree = *form_->FindComponent("Tree");
  // One root, "Main", with the children Core and Docs. Node paths in the answers are written with
  // backslashes beneath it.
  tree.Nodes() = {{"Main", 0, 0, -1, -1, {{"Core"}, {"Docs"}}}};
  window_->Show(false);
  Pump();
  // "Main\Docs > two" picks node 01, then answers the menu it opens; "two" matches "T&wo" ignoring
  // case and the ampersand, giving index 2. "Main > Nothing" picks node 0, but no entry matches,
  // so the menu falls back to cancel. "Main\Gone" is refused and gives no event.
  EXPECT_EQ(events_->seen, (std::vector<std::string>{"node Tree=01", "menu Tree=2", "node Tree=0",
                                                     "menu Tree=none"}));
  EXPECT_TRUE(Journaled(" PopupMenu items=\"&One|T&wo\" answer=\"T&wo\" from=\"answers\"\n"));
  EXPECT_TRUE(Journaled(" ignored=\"Nothing\" answer=\"<cancel>\" from=\"default\"\n"));
  EXPECT_TRUE(Journaled(" reason=\"no such node\"\n"));
  EXPECT_TRUE(Journaled(" nodes=\"Main|Main\\\\Core|Main\\\\Docs\" selected=\"\""));
}

}  // namespace
}  // namespace qm::platform::sandbox
