/*
 * Tests the dialog pool and the preparing of dialogs on a sandbox engine: pool keys and slots,
 * load failures, caption templates, controls bound to variables, content files, licence memos,
 * info labels and the look chosen by the machine profile. Most tests go through the fixture's
 * Prepared, which writes page.dfm and its rules into the support folder, preloads it under key "0"
 * and prepares it once; calling it again loads key "0" into a new form in the same slot. Variables
 * set before preparing feed the bound controls, and PrepareDialog is run again where a test checks
 * what is redone and what happens only once.
 */
#include "dialogs/dialog_pool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dialog_fixture.h"
#include "dialogs/info_labels.h"
#include "dialogs/prepare_dialog.h"
#include "localization/engine_messages.h"

namespace qm {
namespace {

// formProperties go before the child objects, since form-level properties belong ahead of the
// nested object blocks.
std::string Page(const std::string& body, const std::string& formProperties = "") {
  return "object Page: TPoolTemplate\n" + formProperties + body + "end\n";
}

// Keys are strings; the same definition under two keys yields two independent forms.
TEST_F(DialogTest, PoolKeysAndSlots) {
  WriteDialog("welcome", Page("  object Label1: TLabel\n    Caption = 'Hi'\n  end\n"));
  // Two lines that show the same dialog get two forms.
  DialogForm& first = Preload("3", "welcome");
  DialogForm& second = Preload("7", "welcome");
  EXPECT_NE(&first, &second);
  first.FindComponent("Label1")->SetStr("Caption", "changed");
  EXPECT_EQ(second.FindComponent("Label1")->Str("Caption"), "Hi");
  // The form's Hint is set to the definition's file name, which captions templates are keyed by.
  EXPECT_EQ(first.Hint(), "welcome.dfm");
  EXPECT_EQ(FindDialog(engine(), "7"), &second);
  EXPECT_EQ(FindDialog(engine(), "8"), nullptr);
  // A key loaded again gets a new form in its old slot.
  DialogForm& again = Preload("3", "welcome");
  // Reloading key "3" replaced the first slot rather than adding a third entry, and the new form
  // starts from the definition again.
  ASSERT_EQ(engine().dialogs.Entries().size(), 2u);
  EXPECT_EQ(engine().dialogs.Entries()[0].form.get(), &again);
  EXPECT_EQ(again.FindComponent("Label1")->Str("Caption"), "Hi");
  // The pool leaves the cancel flag at "FALSE" after these loads.
  EXPECT_EQ(engine().variables.GetVariable("ZELK_IsCancelled"), "FALSE");
  FreeDialogPool(engine());
  EXPECT_TRUE(engine().dialogs.Entries().empty());
}

// Each kind of bad input throws, and a load that throws still lets later keys load.
TEST_F(DialogTest, PreloadFailures) {
  // No such file in the support folder.
  EXPECT_THROW(Preload("0", "missing"), std::runtime_error);
  WriteSupportFile("broken.dfm", "not a definition");
  try {
    Preload("0", "broken");
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    // Bytes that are not a form resource at all.
    EXPECT_STREQ(error.what(), "Invalid stream format");
  }
  // A well-formed resource whose class is unknown fails while the form is built, with the model's
  // own error type.
  WriteDialog("unknown", Page("  object X: TListView\n  end\n"));
  EXPECT_THROW(Preload("0", "unknown"), DialogDefinitionError);
  // Without its rules file a dialog has no rules.
  WriteSupportFile("norules.dfm", WriteFormResource(FormFromText(Page(""), engine().Codes())));
  EXPECT_TRUE(Preload("0", "norules").dialog.rulesText.empty());
  // The rules file splits on both "\r\n" and "\n", and its final newline adds no empty entry.
  WriteDialog("rules", Page(""), "IF (A.B = 1)  THEN  C.D := 2;\r\nsecond\n");
  EXPECT_EQ(Preload("1", "rules").dialog.rulesText,
            (StringList{"IF (A.B = 1)  THEN  C.D := 2;", "second"}));
}

// Captions are stored as templates before expansion, so preparing again expands them afresh from
// the current variables.
TEST_F(DialogTest, CaptionTemplatesKeepTheReferences) {
  Set("TITLE", "Acme 1.0");
  DialogForm& form = Prepared(Page(
      "  object Label1: TLabel\n    Caption = 'Welcome to $TITLE$'\n  end\n",
      "  Caption = '$TITLE$ Setup'\n"));
  Component& label = *form.FindComponent("Label1");
  EXPECT_EQ(label.Str("Caption"), "Welcome to Acme 1.0");
  // Preparing gives the label a click handler.
  EXPECT_EQ(label.Handler("OnClick"), "Label1Click");
  // The form caption gets the wizard suffix appended to the expanded text.
  EXPECT_EQ(form.Str("Caption"), "Acme 1.0 Setup - Quillmark Wizard");
  Set("TITLE", "Acme 2.0");
  PrepareDialog(engine(), "0");
  EXPECT_EQ(label.Str("Caption"), "Welcome to Acme 2.0");
  // The suffix stays single however often the dialog is prepared.
  EXPECT_EQ(form.Str("Caption"), "Acme 2.0 Setup - Quillmark Wizard");
  // With ZELKLOGO set to "true", the suffix is left off.
  Set("ZELKLOGO", "true");
  PrepareDialog(engine(), "0");
  EXPECT_EQ(form.Str("Caption"), "Acme 2.0 Setup");
  // The template key is the form's Hint, then the component name, joined by a dot.
  EXPECT_EQ(*engine().dialogs.CaptionTemplate("page.dfm.Label1"), "Welcome to $TITLE$");
}

// In silent mode captions stay unexpanded, and unbinding records no dialog as the last unbound.
TEST_F(DialogTest, SilentRunsPrepareNothing) {
  engine().startup.SilentMode = true;
  Set("TITLE", "Acme");
  DialogForm& form = Prepared(Page("  object Label1: TLabel\n    Caption = '$TITLE$'\n  end\n"));
  EXPECT_EQ(form.FindComponent("Label1")->Str("Caption"), "$TITLE$");
  UnbindDialog(engine(), "0");
  EXPECT_EQ(engine().dialogs.lastUnbound, nullptr);
}

// Only a charset name in the override takes effect: "russian_charset" gives 204 on every control,
// while "UTF8", the number "204" and an empty value leave the default 1.
TEST_F(DialogTest, CharsetOverride) {
  const std::string page = Page("  object Label1: TLabel\n  end\n  object Edit1: TEdit\n  end\n");
  Set("CHARSET_OVERRIDE", "russian_charset");
  DialogForm& form = Prepared(page);
  EXPECT_EQ(form.FindComponent("Label1")->Int("Font.Charset"), 204);
  // Get reads the charset back by its upper-case name.
  EXPECT_EQ(form.FindComponent("Edit1")->Get("Font.Charset"), "RUSSIAN_CHARSET");
  for (const char* other : {"UTF8", "204", ""}) {
    Set("CHARSET_OVERRIDE", other);
    DialogForm& plain = Prepared(page);
    EXPECT_EQ(plain.FindComponent("Label1")->Int("Font.Charset"), 1) << other;
  }
}

// Tag 1 and 2 controls bind to TARGETDIR; other controls name their variable in Hint, either
// plainly or as a $...$ reference.
TEST_F(DialogTest, BoundControls) {
  platform::ForceDirectories(engine().FileSystem(), "C:\\Program Files");
  Set("TARGETDIR", "C:\\Program Files\\Acme\\Product");
  Set("AGREE", "true");
  Set("CHOICE", "second");
  Set("KIND", "Custom");
  Set("LEVEL", "seven");
  // Written with doubled backslashes; the Named edit shows them as one.
  Set("FOLDER", "C:\\\\Program Files");
  DialogForm& form = Prepared(Page(
      "  object Dirs: TDirectoryListBox\n    Tag = 1\n  end\n"
      "  object Target: TEdit\n    Tag = 2\n  end\n"
      "  object Named: TEdit\n    Hint = '$FOLDER$'\n  end\n"
      "  object Agree: TRzCheckBox\n    Hint = 'AGREE'\n  end\n"
      "  object List: TListBox\n    Hint = 'CHOICE'\n    Items.Strings = (\n"
      "      'First'\n      ''\n      'Second')\n  end\n"
      "  object Kind: TComboBox\n    Hint = 'KIND'\n    Style = csDropDownList\n"
      "    Items.Strings = (\n      'Typical'\n      'custom')\n  end\n"
      "  object Track: TTrackBar\n    Hint = 'LEVEL'\n    Position = 3\n  end\n"
      "  object Checks: TCheckListBox\n    Hint = 'CHOICE'\n    Items.Strings = (\n"
      "      'first'\n      'second')\n  end\n"));
  // The existing part of TARGETDIR.
  EXPECT_EQ(form.FindComponent("Dirs")->state.folder, "C:\\Program Files");
  EXPECT_EQ(form.FindComponent("Target")->Str("Text"), "C:\\Program Files\\Acme\\Product");
  EXPECT_EQ(form.FindComponent("Named")->Str("Text"), "C:\\Program Files");
  EXPECT_TRUE(form.FindComponent("Agree")->Flag("Checked"));
  EXPECT_FALSE(form.FindComponent("Agree")->Flag("WordWrap"));
  Component& list = *form.FindComponent("List");
  // Empty items are dropped, so "second" matches "Second" at index 1 without regard to case.
  EXPECT_EQ(list.Lines("Items.Strings"), (StringList{"First", "Second"}));
  EXPECT_EQ(list.Int("ItemIndex"), 1);
  // "Custom" selects "custom" at index 1, again ignoring case.
  EXPECT_EQ(form.FindComponent("Kind")->Int("ItemIndex"), 1);
  EXPECT_EQ(form.FindComponent("Kind")->Handler("OnClick"), "ComboBox1Click");
  // A value that is not a number leaves the track bar as it was.
  EXPECT_EQ(form.FindComponent("Track")->Int("Position"), 3);
  // The check list marks each item whose text matches the variable.
  EXPECT_EQ(form.FindComponent("Checks")->state.checked, (std::vector<bool>{false, true}));
  EXPECT_EQ(form.FindComponent("Checks")->Handler("OnClickCheck"), "CheckListBox1ClickCheck");
  // The preparing flag is cleared once preparing is done.
  EXPECT_FALSE(engine().dialogs.preparing);
}

// The PROGRESS variable's text and the bar position it must produce.
struct ProgressCase {
  const char* progress;
  int64_t position;
};

TEST_F(DialogTest, ProgressBarPosition) {
  // Clamped to 0..100: "-5" gives 0 and "250" gives 100; a non-number also gives 100, while an
  // empty variable keeps the designed 7.
  const ProgressCase cases[] = {{"42", 42}, {"-5", 0}, {"250", 100}, {"lots", 100}, {"", 7}};
  for (const ProgressCase& c : cases) {
    Set("PROGRESS", c.progress);
    DialogForm& form =
        Prepared(Page("  object Bar: TProgressBar\n    Tag = 1\n    Position = 7\n  end\n"));
    EXPECT_EQ(form.FindComponent("Bar")->Int("Position"), c.position) << c.progress;
  }
}

// A read-only memo with Tag 2, which takes the licence text, and a Next button.
const char* const kLicencePage =
    "  object Licence: TMemo\n"
    "    Width = 300\n"
    "    Height = 100\n"
    "    ReadOnly = True\n"
    "    Tag = 2\n"
    "  end\n"
    "  object Next: TButton\n"
    "    Tag = 1\n"
    "  end\n";
// Disables Next while the memo's MaxLength differs from 2147483647.
const char* const kLicenceRule = "IF (Licence.MaxLength <> 2147483647)  THEN  Next.Enabled := False;\n";

TEST_F(DialogTest, LicenceMustBeReadToTheEnd) {
  std::string licence;
  // Forty lines, more than a 100-pixel-high memo shows at once.
  for (int i = 0; i < 40; ++i) licence += "Clause " + std::to_string(i) + "\r\n";
  WriteSupportFile("license.txt", licence);
  DialogForm& form = Prepared(Page(kLicencePage), kLicenceRule);
  Component& memo = *form.FindComponent("Licence");
  Component& next = *form.FindComponent("Next");
  EXPECT_EQ(memo.Lines("Lines.Strings").size(), 40u);
  // While unread, MaxLength holds kContentMaxLength, so the rule disables Next.
  EXPECT_EQ(memo.Int("MaxLength"), kContentMaxLength);
  // Forty lines do not fit: a scroll bar, and Next waits for the end.
  EXPECT_EQ(memo.Str("ScrollBars"), "ssVertical");
  // The memo is hooked so that scrolling to its end can be noticed.
  EXPECT_EQ(form.dialog.hookedMemo, &memo);
  EXPECT_FALSE(next.Flag("Enabled"));
  // The marker set here is the value the rule compares against, so the rule no longer fires.
  MarkReadToEnd(form, memo);
  EXPECT_EQ(memo.Int("MaxLength"), kReadToEndMarker);
  // Enabling is the rules' business: this rule only disables.
  next.SetFlag("Enabled", true);
  ApplyDialogRules(form);
  EXPECT_TRUE(next.Flag("Enabled"));
  // Unbinding removes the hook and the OnChange and OnClick handlers preparing set, and records
  // this form as the last unbound.
  UnbindDialog(engine(), "0");
  EXPECT_EQ(form.dialog.hookedMemo, nullptr);
  EXPECT_EQ(memo.Handler("OnChange"), "");
  EXPECT_EQ(next.Handler("OnClick"), "");
  EXPECT_EQ(engine().dialogs.lastUnbound, &form);
}

// Text that fits needs no scroll bar and is marked as read at once, so the rule leaves Next
// enabled.
TEST_F(DialogTest, ShortLicenceCountsAsRead) {
  WriteSupportFile("license.txt", "Short terms.\r\n");
  DialogForm& form = Prepared(Page(kLicencePage), kLicenceRule);
  EXPECT_EQ(form.FindComponent("Licence")->Str("ScrollBars"), "ssNone");
  EXPECT_EQ(form.FindComponent("Licence")->Int("MaxLength"), kReadToEndMarker);
  EXPECT_TRUE(form.FindComponent("Next")->Flag("Enabled"));
}

// A Tag 1 memo shows readme text, a Tag 2 rich edit the licence and a Tag 1 viewer index.htm;
// without those files the memo and rich edit show a hint naming the files they look for, and the
// viewer shows nothing.
TEST_F(DialogTest, ContentFileHints) {
  DialogForm& form = Prepared(Page(
      "  object Readme: TMemo\n    Tag = 1\n  end\n"
      "  object Rich: TRichEdit\n    Tag = 2\n  end\n"
      "  object Html: THTMLViewer\n    Tag = 1\n  end\n"));
  EXPECT_EQ(form.FindComponent("Readme")->Lines("Lines.Strings"),
            (StringList{"Add a readme..txt or readme.txt file to your project as a support "
                        "file/creative to display it here."}));
  EXPECT_EQ(form.FindComponent("Rich")->Lines("Lines.Strings"),
            (StringList{"Add a license..rtf or license.rtf, or license..txt or license.txt file to "
                        "your project as a support file/creative to display it here."}));
  // The rich edit gets both scroll bars even when it only shows the hint.
  EXPECT_EQ(form.FindComponent("Rich")->Str("ScrollBars"), "ssBoth");
  EXPECT_EQ(form.FindComponent("Html")->state.document, "");
  // With the files present, the rich edit takes the RTF bytes as they are and the viewer opens the
  // file by its full path.
  WriteSupportFile("license.rtf", "{\\rtf1 terms}");
  WriteSupportFile("index.htm", "<html></html>");
  DialogForm& found = Prepared(Page(
      "  object Rich: TRichEdit\n    Tag = 2\n  end\n"
      "  object Html: THTMLViewer\n    Tag = 1\n  end\n"));
  EXPECT_EQ(found.FindComponent("Rich")->state.richText, "{\\rtf1 terms}");
  EXPECT_EQ(found.FindComponent("Html")->state.document, "C:\\Support\\index.htm");
}

// $newline$ splits lines whatever its letter case, and doubled backslashes collapse to one.
TEST_F(DialogTest, MemoTextFromItsVariable) {
  Set("NOTES", "C:\\\\Data$newline$second");
  DialogForm& form = Prepared(Page(
      "  object Notes: TMemo\n    Hint = 'NOTES'\n  end\n"
      "  object Plain: TMemo\n    Lines.Strings = (\n      'a$NEWLINE$b')\n  end\n"));
  EXPECT_EQ(form.FindComponent("Notes")->Lines("Lines.Strings"), (StringList{"C:\\Data", "second"}));
  // Only the memo bound to a variable gets a change handler; the plain one still has its text
  // expanded.
  EXPECT_EQ(form.FindComponent("Notes")->Handler("OnChange"), "Memo1Change");
  EXPECT_EQ(form.FindComponent("Plain")->Lines("Lines.Strings"), (StringList{"a", "b"}));
  EXPECT_EQ(form.FindComponent("Plain")->Handler("OnChange"), "");
}

// A byte count and the text FormatSize must give for it.
struct SizeCase {
  int64_t bytes;
  const char* text;
};

// Below 1,048,576 bytes the count is shown in bytes, below 1,073,741,824 in KB, beyond that in MB,
// always rounded down: 5,000,000,000,000 / 1,048,576 = 4,768,371.58 gives "4,768,371 MB".
TEST(InfoLabels, SizeFormatting) {
  const EngineMessages messages;
  const SizeCase cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1048575, "1,048,575 bytes"},
      {1048576, "1,024 KB"},
      {1073741823, "1,048,575 KB"},
      {1073741824, "1,024 MB"},
      {5000000000000, "4,768,371 MB"},
      {-2048, "-2,048 bytes"},
      {-3145728, "-3,072 KB"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(FormatSize(c.bytes, messages), c.text) << c.bytes;
}

// With no components defined and no TARGETDIR, the description (Tag 2) and free space (Tag 5) come
// out empty, and the selected size (Tag 4) is "0 bytes".
TEST_F(DialogTest, InfoLabelsWithoutComponents) {
  DialogForm& form = Prepared(Page(
      "  object Description: TStaticText\n    Tag = 2\n    Caption = 'x'\n  end\n"
      "  object Selected: TStaticText\n    Tag = 4\n  end\n"
      "  object Free: TGlowLabel\n    Tag = 5\n    Caption = 'x'\n  end\n"));
  EXPECT_EQ(form.FindComponent("Description")->Str("Caption"), "");
  EXPECT_EQ(form.FindComponent("Selected")->Str("Caption"), "0 bytes");
  EXPECT_EQ(form.FindComponent("Free")->Str("Caption"), "");
}

// The free space is the target drive's, asked of its root: the target
// folder itself does not exist yet.
TEST_F(DialogTest, FreeSpaceOfTheTargetDrive) {
  // The folder is assigned but never created.
  engine_->variables.AssignVariable("TARGETDIR", "C:\\Program Files\\Not Made Yet", "test");
  DialogForm& form = Prepared(Page("  object Free: TStaticText\n    Tag = 5\n  end\n"));
  EXPECT_EQ(form.FindComponent("Free")->Str("Caption"), "131,072 MB");
}

// A form with glass designed in, on a white background, with a 40-pixel glass top.
const char* const kGlassForm =
    "  BorderStyle = bsSingle\n"
    "  ClientWidth = 400\n"
    "  Color = clWhite\n"
    "  GlassFrame.Enabled = True\n"
    "  GlassFrame.Top = 40\n";

// The same glass form under three machine profiles, each on its own fresh machine.
TEST(GlassAdjustments, BySystem) {
  struct SystemCase {
    const char* ini;
    const char* borderStyle;
    int64_t top;
    // The separator line's colour, built as a red, green and blue byte with red lowest.
    int32_t separatorColor;  // -1: none
    const char* color;
    bool doubleBuffered;
  };
  // The Dpi of 120 scales the glass top from 40 to 50, since 40 × 120 / 96 = 50.
  const SystemCase cases[] = {
      // Glass as designed.
      {"[Windows]\nRelease=Windows 7\n", "bsSingle", 40, -1, "clWhite", true},
      // Themes but no composition: a sizeable frame, margins by DPI, a line.
      {"[Windows]\nRelease=Windows 7\n[Hardware]\nDesktopComposition=no\nDpi=120\n",
       "bsSizeable", 50, 169 | 191 << 8 | 214 << 16, "clWhite", false},
      // No glass at all: the plain look.
      {"[Windows]\nRelease=Windows XP\n", "bsSingle", 40, 223 | 223 << 8 | 223 << 16,
       "clBtnFace", false},
  };
  for (const SystemCase& c : cases) {
    // Defines TestBody so the fixture can be made inside the loop, one per system profile.
    class Fixture : public DialogTest {
     public:
      void TestBody() override {}
      using DialogTest::Prepared;
      using DialogTest::StartMachine;
      using DialogTest::TearDown;
    } test;
    test.StartMachine(c.ini);
    DialogForm& form = test.Prepared(Page("  object Edit1: TEdit\n  end\n", kGlassForm));
    // Preparing a second time must neither scale the margins again nor add a second separator
    // line.
    PrepareDialog(*test.engine_, "0");  // twice: the scaling and the line happen once
    EXPECT_EQ(form.Str("BorderStyle"), c.borderStyle) << c.ini;
    EXPECT_EQ(form.Int("GlassFrame.Top"), c.top) << c.ini;
    EXPECT_EQ(form.Get("Color"), c.color) << c.ini;
    EXPECT_EQ(form.FindComponent("Edit1")->Flag("DoubleBuffered"), c.doubleBuffered) << c.ini;
    Component* line = form.FindComponent("ZelkSmartShape");
    if (c.separatorColor < 0) {
      EXPECT_EQ(line, nullptr) << c.ini;
    } else {
      ASSERT_NE(line, nullptr) << c.ini;
      EXPECT_EQ(line->Int("Pen.Color"), c.separatorColor);
      // The line sits at the glass edge and spans the client width.
      EXPECT_EQ(line->Int("Top"), form.Int("GlassFrame.Top"));
      EXPECT_EQ(line->Int("Width"), form.Int("ClientWidth"));
      int lines = 0;
      // Counts the lines by name to prove exactly one was added.
      for (Component* component : form.Components()) lines += component->Name() == "ZelkSmartShape";
      EXPECT_EQ(lines, 1);
    }
    // The sizeable frame also widens the client area from 400 to 410 and adds a resize handler.
    if (std::string(c.borderStyle) == "bsSizeable") {
      EXPECT_EQ(form.Int("ClientWidth"), 410);
      EXPECT_EQ(form.Handler("OnCanResize"), "FormCanResize");
    }
    // Each profile's machine and temporary folder go away before the next profile starts.
    test.TearDown();
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The bytes of a file under the source tree's wizard example, read in binary; a missing file gives
// an empty string.
std::string ExampleFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(QM_SOURCE_DIR) / "examples" / "wizard" / name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The three pages of the wizard example, as the engine loads and prepares
// them.
TEST_F(DialogTest, WizardExample) {
  // Each page's definition text and rules file are written as a package would carry them.
  for (const char* page : {"welcome", "licence", "folder"}) {
    WriteDialog(page, ExampleFile(std::string("dialogs/") + page + ".dfm"),
                ExampleFile(std::string("dialogs/") + page + ".dfm.tulf"));
  }
  WriteSupportFile("license.txt", ExampleFile("support/license.txt"));
  platform::ForceDirectories(engine().FileSystem(), "C:\\Program Files");
  Set("TITLE", "Wizard Demo");
  Set("TARGETDIR", "C:\\Program Files\\Acme\\Wizard Demo");
  // Three keys, loaded before any is prepared, as a script would do up front.
  DialogForm& welcome = Preload("1", "welcome");
  DialogForm& licence = Preload("2", "licence");
  DialogForm& folder = Preload("3", "folder");

  PrepareDialog(engine(), "1");
  EXPECT_EQ(welcome.Str("Caption"), "Wizard Demo Setup - Quillmark Wizard");
  EXPECT_EQ(welcome.FindComponent("Heading")->Str("Caption"), "Welcome to the Wizard Demo Setup Wizard");
  // The banner's picture, kept in the definition, decodes as a PNG image.
  ASSERT_TRUE(welcome.FindComponent("Banner")->GetPicture("Picture.Data"));
  EXPECT_EQ(welcome.FindComponent("Banner")->GetPicture("Picture.Data")->graphicClass, "TPngImage");

  // Each page is unbound before the next is prepared, as moving through the wizard would do.
  UnbindDialog(engine(), "1");
  PrepareDialog(engine(), "2");
  Component& text = *licence.FindComponent("LicenseText");
  Component& next = *licence.FindComponent("Next");
  EXPECT_EQ(text.Lines("Lines.Strings").front(), "WIZARD DEMO LICENSE AGREEMENT");
  // The licence rules hold Next disabled until the text is marked as read to its end.
  EXPECT_FALSE(next.Flag("Enabled"));
  MarkReadToEnd(licence, text);
  EXPECT_TRUE(next.Flag("Enabled"));

  UnbindDialog(engine(), "2");
  PrepareDialog(engine(), "3");
  EXPECT_EQ(folder.FindComponent("TargetEdit")->Str("Text"), "C:\\Program Files\\Acme\\Wizard Demo");
  EXPECT_EQ(folder.FindComponent("Folders")->state.folder, "C:\\Program Files");
  // No components are defined, so the required size is zero.
  EXPECT_EQ(folder.FindComponent("Required")->Str("Caption"), "0 bytes");
  EXPECT_EQ(folder.FindComponent("Prompt")->Str("Caption"),
            "Setup will install Wizard Demo into this folder:");
}

}  // namespace
}  // namespace qm
