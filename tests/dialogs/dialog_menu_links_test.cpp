// The feature menu of a feature tree, and the links and meta refresh of an
// HTML page on a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "commands/component_table.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/feature_menu.h"
#include "dialogs/html_links.h"

namespace qm {
namespace {

std::string Page(const std::string& body) {
  return "object Page: TPoolTemplate\n  Hint = 'page.dfm'\n" + body + "end\n";
}

class FeatureMenuTest : public DialogTest {
 protected:
  // Program with Help and Samples below it, selected as `selection` marks
  // them ('+'); Samples is locked.
  Component& Tree(const char* selection = "---") {
    ComponentTable& table = engine().components;
    table.DefineComponent("Program", "", selection[0] == '+');
    table.DefineComponent("Program\\Help", "", selection[1] == '+');
    table.DefineComponent("Program\\Samples", "", selection[2] == '+');
    table.SetChoice("Program\\Samples", false);
    form_ = &Prepared(Page("  object Tree: TTreeView\n    Tag = 1\n  end\n"));
    return *form_->FindComponent("Tree");
  }
  std::string Selection() {
    std::string marks;
    for (const char* name : {"Program", "Program\\Help", "Program\\Samples"}) {
      marks += engine().components.IsComponentSelected(name) ? '+' : '-';
    }
    return marks;
  }
  DialogForm* form_ = nullptr;
};

TEST_F(FeatureMenuTest, ItemsSetTheSelectionButNeverALockedComponent) {
  struct Case {
    std::vector<size_t> node;
    FeatureMenuItem item;
    const char* before;  // a selection to start from, as in Selection()
    const char* after;
  } cases[] = {
      {{0, 0}, FeatureMenuItem::kInstallOnly, "---", "++-"},
      {{0}, FeatureMenuItem::kInstallOnly, "---", "+--"},
      {{0}, FeatureMenuItem::kInstallAll, "---", "++-"},
      {{0}, FeatureMenuItem::kUnavailable, "+++", "--+"},
      {{0}, FeatureMenuItem::kDoNotInstallOnly, "+++", "-++"},
      {{0}, FeatureMenuItem::kDoNotInstallAll, "+++", "--+"},
      {{0}, FeatureMenuItem::kSeparator, "+-+", "+-+"},
  };
  for (const Case& c : cases) {
    Restart();
    Component& tree = Tree(c.before);
    ApplyFeatureMenuItem(engine(), tree, c.node, c.item);
    EXPECT_EQ(Selection(), c.after) << static_cast<int>(c.item) << c.before;
    // The node images follow: 1 selected, 0 not.
    EXPECT_EQ(tree.Nodes()[0].imageIndex, c.after[0] == '+' ? 1 : 0);
  }
}

TEST_F(FeatureMenuTest, TheMenuOpensOnAnUnlockedNodeAndTakesTheUsersChoice) {
  Restart("",
          "[Dialog page]\n"
          "Tree = Program\\Samples > Will be installed on local hard drive\n"
          "Tree = Program > Entire feature will be installed on local hard drive\n");
  Component& tree = Tree();
  platform::DialogWindow& window = DialogWindowOf(engine(), *form_);
  ASSERT_EQ(tree.Nodes().size(), 1u);
  window.Show(false);
  engine().Machine().MessageLoop().ProcessMessages(true);
  // The locked node opens no menu.
  EXPECT_FALSE(Journaled(" PopupMenu "));
  engine().Machine().MessageLoop().ProcessMessages(true);
  EXPECT_TRUE(
      Journaled(" PopupMenu items=\"Will be &installed on local hard drive|&Entire feature "
                "will be installed on local hard drive|Entire feature will be "
                "&unavailable\" answer=\"&Entire feature will be installed on local hard "
                "drive\" from=\"answers\"\n"));
  EXPECT_EQ(Selection(), "++-");
  // The node picked last is the focused component.
  EXPECT_EQ(form_->dialog.focusedComponent, "Program");
}

// The component list (a check list box with Tag 1) shows the top-level
// components and takes the user's check marks into the selection, with
// everything below the item's name; a locked component keeps its state and
// its mark.
TEST_F(FeatureMenuTest, TheComponentListTakesTheUsersCheckMarks) {
  Restart("", "[Dialog page]\nList = Program|Tools\n");
  ComponentTable& table = engine().components;
  table.DefineComponent("Program", "", false);
  table.DefineComponent("Program\\Help", "", false);
  table.DefineComponent("Tools", "", true);
  table.DefineComponent("Extras", "", true);
  table.SetChoice("Extras", false);
  form_ = &Prepared(Page("  object List: TCheckListBox\n    Tag = 1\n  end\n"));
  Component& list = *form_->FindComponent("List");
  EXPECT_EQ(list.Lines("Items.Strings"), (StringList{"Program", "Tools", "Extras"}));
  EXPECT_EQ(list.state.checked, (std::vector<bool>{false, true, true}));
  // Preparing wrote the marks from the selection and took nothing back.
  EXPECT_FALSE(table.IsComponentSelected("Program\\Help"));
  DialogWindowOf(engine(), *form_).Show(false);
  engine().Machine().MessageLoop().ProcessMessages(true);
  EXPECT_TRUE(table.IsComponentSelected("Program"));
  EXPECT_TRUE(table.IsComponentSelected("Program\\Help"));
  EXPECT_TRUE(table.IsComponentSelected("Tools"));
  EXPECT_TRUE(table.IsComponentSelected("Extras"));
  EXPECT_EQ(list.state.checked, (std::vector<bool>{true, true, true}));
}

TEST(HtmlLinks, SplitAndDecode) {
  struct Split {
    const char* url;
    const char* file;
    const char* parameters;
  } splits[] = {
      {"setup2.exe /quiet /norestart", "setup2.exe", "/quiet /norestart"},
      {"tool.exe?x=1", "tool.exe", "x=1"},
      {"page.htm", "page.htm", ""},
  };
  for (const Split& s : splits) {
    const LinkTarget link = SplitLink(s.url);
    EXPECT_EQ(link.file, s.file);
    EXPECT_EQ(link.parameters, s.parameters);
  }
  struct Decode {
    const char* url;
    const char* file;
  } decodes[] = {
      {"next.htm", "next.htm"},
      {"file:///sub/page%202.htm", "sub\\page 2.htm"},
      {"FILE://sub/x.htm", "sub\\x.htm"},
      // The first character is never an escape; a malformed one ends decoding.
      {"%41b", "%41b"},
      {"a%41%zz%42", "aA%zz%42"},
      {"a%4", "a%4"},
      {"C|/x/y.htm", "C:\\x\\y.htm"},
      {"a|b", "a|b"},
  };
  for (const Decode& d : decodes)
    EXPECT_EQ(DecodeRefreshTarget(d.url, CodePage::Windows1252()), d.file) << d.url;
  EXPECT_EQ(
      PageTitle("<html><TITLE lang=en> Next  </title>", CodePage::Windows1252()).value_or("-"),
      "Next");
  EXPECT_FALSE(PageTitle("<html><title>open", CodePage::Windows1252()));
}

// Sounds play and programs start from links without a scheme or with
// file:; mail and http addresses open in the shell; everything else the
// viewer follows itself.
TEST_F(DialogTest, HotSpotsOfAPage) {
  struct Case {
    const char* url;
    bool handled;
    const char* journal;  // nullptr: nothing started
  } cases[] = {
      {"setup2.exe /quiet", true,
       " Program.Start command=\"C:\\\\Support\\\\setup2.exe /quiet\"\n"},
      {"C:\\Tools\\tool.exe?x=1", true, " Program.Start command=\"C:\\\\Tools\\\\tool.exe x=1\"\n"},
      // The file part is taken as it stands, with its parameters after a blank.
      {"file:///C:/Tools/run.exe", true, " Program.Start command=\"C:\\\\Tools\\\\run.exe \"\n"},
      {"sounds/ding.WAV", true, " Sound.Play path=\"C:\\\\Support\\\\sounds\\\\ding.WAV\"\n"},
      {"http://example.com/x", true, " Shell.Open target=\"http://example.com/x\"\n"},
      {"MAILTO:someone@example.com", true, " Shell.Open target=\"MAILTO:someone@example.com\"\n"},
      {"https://example.com/", false, nullptr},
      {"page2.htm", false, nullptr},
  };
  for (const Case& c : cases) {
    Restart();
    WriteSupportFile("index.htm", "<html></html>");
    DialogForm& form = Prepared(Page("  object Html: THTMLViewer\n    Tag = 1\n  end\n"));
    DialogWindowOf(engine(), form);
    EXPECT_EQ(form.dialog.events->HotSpot(*form.FindComponent("Html"), c.url), c.handled) << c.url;
    if (c.journal) {
      EXPECT_TRUE(Journaled(c.journal)) << c.url << "\n" << Journal();
    } else {
      EXPECT_FALSE(Journaled("Shell.Open") || Journaled("Sound.Play")) << c.url;
    }
  }
}

// A page that asks to be replaced is replaced after its delay, unless the
// viewer shows another page by then; the recorded page is what the viewer
// shows when the dialog is prepared again.
TEST_F(DialogTest, MetaRefreshReplacesThePageAfterItsDelay) {
  WriteSupportFile("index.htm", "<meta http-equiv=refresh>");
  WriteSupportFile("next page.htm", "<title>Step Two</title>");
  DialogForm& form = Prepared(Page("  object Html: THTMLViewer\n    Tag = 1\n  end\n"));
  DialogWindowOf(engine(), form);
  Component& html = *form.FindComponent("Html");
  platform::DialogEvents& events = *form.dialog.events;
  events.MetaRefresh(html, 3, "missing.htm");
  EXPECT_FALSE(form.dialog.metaTimer.Enabled());
  events.MetaRefresh(html, 3, "next%20page.htm");
  EXPECT_TRUE(form.dialog.metaTimer.Enabled());
  EXPECT_EQ(form.dialog.metaRefreshPage, "C:\\Support\\index.htm");
  machine_->MachineClock().Advance(2000);
  engine().Machine().MessageLoop().ProcessMessages(true);
  EXPECT_EQ(html.state.document, "C:\\Support\\index.htm");
  machine_->MachineClock().Advance(1000);
  engine().Machine().MessageLoop().ProcessMessages(true);
  EXPECT_EQ(html.state.document, "C:\\Support\\next page.htm");
  EXPECT_EQ(form.Str("Caption"), "Step Two");
  EXPECT_FALSE(form.dialog.metaTimer.Enabled());

  // A viewer that moved on meanwhile keeps its page.
  events.MetaRefresh(html, 1, "index.htm");
  html.state.document = "C:\\Support\\other.htm";
  machine_->MachineClock().Advance(1000);
  engine().Machine().MessageLoop().ProcessMessages(true);
  EXPECT_EQ(html.state.document, "C:\\Support\\other.htm");
  PrepareDialog(engine(), "0");
  EXPECT_EQ(html.state.document, "C:\\Support\\next page.htm");
}

}  // namespace
}  // namespace qm
