/*
 * Tests the dialog model: building a form from definition text over a template, refusing bad
 * definitions with the designer's messages, property access by name, byte encodings of pictures
 * and tree nodes, and the parsing and evaluation of dialog rules. Each case turns text into a form
 * resource with FormFromText and builds it with BuildDialogForm, both under the Windows-1252 code
 * page, so every case starts from a fresh form and no state is shared between cases. Rule
 * evaluation fills the form's rulesText one entry per line and then runs ApplyDialogRules over the
 * whole list in order.
 */
#include "dialogs/dialog_model.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/dialog_rules.h"
#include "dialogs/form_text.h"

namespace qm {
namespace {

// One code page for reading the text and building the form, so a character it lacks turns into "?"
// the same way in every test.
const CodePage& Cp() { return CodePage::Windows1252(); }

// Text to form resource to form; a bad definition throws DialogDefinitionError from here.
std::unique_ptr<DialogForm> Build(const std::string& text) {
  return BuildDialogForm(FormFromText(text, Cp()), Cp());
}

// No Hint line here, unlike the fixture-based tests, since these forms never go through the pool.
std::string Page(const std::string& body) {
  return "object Page: TPoolTemplate\n" + body + "end\n";
}

// Properties the definition leaves out come from the TPoolTemplate template, so ClientHeight,
// BorderStyle and Font.Name are checked without being written.
TEST(DialogModel, LoadsOverTheTemplate) {
  auto form = Build(Page(
      "  Caption = 'Welcome'\n"
      "  ClientWidth = 500\n"
      "  object Panel1: TPanel\n"
      "    object Next: TButton\n"
      "      Caption = '&Next >'\n"
      "      Tag = 1\n"
      "      OnClick = Button1Click\n"
      "    end\n"
      "  end\n"
      "  object Memo1: TMemo\n"
      "    Lines.Strings = (\n"
      "      'one'\n"
      "      '\xE2\x88\x9E two')\n"
      "    ReadOnly = True\n"
      "  end\n"));
  EXPECT_EQ(form->Name(), "Page");
  EXPECT_EQ(form->Str("Caption"), "Welcome");
  EXPECT_EQ(form->Int("ClientWidth"), 500);
  // Only ClientWidth is overridden; the template's height stays.
  EXPECT_EQ(form->Int("ClientHeight"), 181);  // from the template
  EXPECT_EQ(form->Str("BorderStyle"), "bsDialog");
  EXPECT_EQ(form->Str("Font.Name"), "MS Sans Serif");
  // The form's own components come first, then the definition's, parents
  // before their children.
  ASSERT_EQ(form->Components().size(), 5u);
  // The form has two components of its own, Designer first; Panel1 is third and its child Next
  // follows it, so five in all with Memo1.
  EXPECT_EQ(form->Components()[0]->Name(), "Designer");
  EXPECT_EQ(form->Components()[2]->Name(), "Panel1");
  // Lookup ignores letter case: "NEXT" finds the button named Next.
  Component* next = form->FindComponent("NEXT");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Parent(), form->FindComponent("Panel1"));
  EXPECT_EQ(next->Tag(), 1);
  EXPECT_EQ(next->Handler("OnClick"), "Button1Click");
  EXPECT_TRUE(next->Flag("Enabled"));  // a default
  Component* memo = form->FindComponent("Memo1");
  // A character the code page lacks becomes "?".
  EXPECT_EQ(memo->Lines("Lines.Strings"), (StringList{"one", "? two"}));
  EXPECT_EQ(memo->Int("MaxLength"), 0);
  EXPECT_EQ(memo->Str("ScrollBars"), "ssNone");
}

// A definition body the builder must refuse, and the exact text of the error it must throw.
struct BadDefinition {
  const char* body;
  const char* message;
};

// Unknown classes, unknown or misspelt properties, values of the wrong kind, names that clash
// without regard to letter case or with the form's own Designer, and a child under a control that
// cannot parent one.
const BadDefinition kBadDefinitions[] = {
    {"  object X: TListView\n  end\n", "Class TListView not found"},
    {"  object X: TControl\n  end\n", "Class TControl not found"},
    {"  object L: TLabel\n    Foo = 1\n  end\n", "Error reading L.Foo: Property Foo does not exist"},
    {"  Bogus = 1\n", "Error reading Page.Bogus: Property Bogus does not exist"},
    {"  object L: TLabel\n    Text = 'x'\n  end\n", "Error reading L.Text: Property Text does not exist"},
    {"  object L: TLabel\n    Caption = 5\n  end\n", "Error reading L.Caption: Invalid property value"},
    {"  object L: TLabel\n    Tag = 'x'\n  end\n", "Error reading L.Tag: Invalid property value"},
    {"  object L: TLabel\n    Align = alMiddle\n  end\n", "Error reading L.Align: Invalid property value"},
    {"  object L: TLabel\n    Font.Style = [fsBold, fsWide]\n  end\n",
     "Error reading L.Font.Style: Invalid property value"},
    {"  object L: TLabel\n    Color = clPlaid\n  end\n", "Error reading L.Color: Invalid property value"},
    {"  object L: TLabel\n    OnClick = NoSuchHandler\n  end\n",
     "Error reading L.OnClick: Invalid property value"},
    {"  object E: TEdit\n    PasswordChar = '**'\n  end\n",
     "Error reading E.PasswordChar: Invalid property value"},
    {"  object I: TImage\n    Picture.Data = {07544269746D6170FF}\n  end\n",
     "Error reading I.Picture.Data: Invalid property value"},
    {"  object T: TTreeView\n    Items.Data = {0100000005000000}\n  end\n",
     "Error reading T.Items.Data: Invalid property value"},
    {"  object L: TListBox\n    Items.Strings = (\n      1)\n  end\n",
     "Error reading L.Items.Strings: Invalid property value"},
    {"  object S: TPTShellList\n    Columns = <\n      item\n        Colour = 1\n      end>\n  end\n",
     "Error reading S.Columns: Invalid property value"},
    {"  object A: TLabel\n  end\n  object a: TButton\n  end\n", "A component named a already exists"},
    {"  object Designer: TLabel\n  end\n", "A component named Designer already exists"},
    {"  object L: TLabel\n    object B: TButton\n    end\n  end\n", "Control 'B' has no parent window"},
};

// An accepted body is a failure; any exception other than DialogDefinitionError leaves the test
// uncaught and fails it too.
TEST(DialogModel, RefusesWhatTheDesignerRefuses) {
  for (const BadDefinition& bad : kBadDefinitions) {
    try {
      Build(Page(bad.body));
      ADD_FAILURE() << "accepted:\n" << bad.body;
    } catch (const DialogDefinitionError& error) {
      EXPECT_STREQ(error.what(), bad.message);
    }
  }
}

// One object per registered class, named C1, C2 and so on so that no names clash; the count is the
// form's own two components plus one per class.
TEST(DialogModel, EveryRegisteredClassLoads) {
  std::string body;
  int n = 0;
  for (std::string_view cls : RegisteredControlClasses()) {
    body += "  object C" + std::to_string(++n) + ": " + std::string(cls) + "\n  end\n";
  }
  auto form = Build(Page(body));
  EXPECT_EQ(form->Components().size(), 2 + RegisteredControlClasses().size());
}

// The designer's property access, which rules and events use: the text of
// each kind of property, and the texts each kind takes.
struct AccessCase {
  // The component to change, found by name in a form with Next, Memo1 and Edit1.
  const char* control;
  const char* property;
  const char* text;      // written with Set
  // Whether Set reports the text as taken; a refused text must leave the old value, which readBack
  // shows.
  bool accepted;
  const char* readBack;  // Get afterwards
};

// Numbers accept a "$" hex form ("$10" reads 16), MaxLength takes the 32-bit range only, enum and
// charset names ignore case and read back in their canonical spelling, sets read back without
// blanks in the order written, and a colour number that names a constant reads back by name (255
// as clRed, 12345 stays a number).
const AccessCase kAccessCases[] = {
    {"Next", "Tag", "5", true, "5"},
    {"Next", "Tag", "$10", true, "16"},
    {"Next", "Tag", "five", false, "1"},
    {"Next", "Enabled", "false", true, "False"},
    {"Next", "Enabled", "0", false, "True"},
    {"Next", "Caption", "Install", true, "Install"},
    {"Next", "caption", "lower-case name", true, "lower-case name"},
    {"Memo1", "ScrollBars", "ssvertical", true, "ssVertical"},
    {"Memo1", "ScrollBars", "ssDiagonal", false, "ssNone"},
    {"Memo1", "MaxLength", "2147483647", true, "2147483647"},
    {"Memo1", "MaxLength", "2147483648", false, "0"},
    {"Memo1", "Font.Style", "[fsItalic, fsBold]", true, "[fsItalic,fsBold]"},
    {"Memo1", "Font.Style", "fsUnderline", true, "[fsUnderline]"},
    {"Memo1", "Font.Style", "[fsHeavy]", false, "[]"},
    {"Memo1", "Color", "clRed", true, "clRed"},
    {"Memo1", "Color", "255", true, "clRed"},
    {"Memo1", "Color", "12345", true, "12345"},
    {"Memo1", "Font.Charset", "russian_charset", true, "RUSSIAN_CHARSET"},
    {"Memo1", "Cursor", "crHandPoint", true, "crHandPoint"},
    {"Memo1", "PopupMenu", "Next", true, "Next"},
    {"Memo1", "PopupMenu", "Nothing", false, ""},
    {"Memo1", "OnChange", "Memo1Change", true, "Memo1Change"},
    {"Memo1", "OnChange", "Whatever", false, ""},
    {"Memo1", "Lines.Strings", "x", false, ""},
    {"Memo1", "Glow", "True", false, ""},
    {"Edit1", "PasswordChar", "*", true, "*"},
    {"Edit1", "PasswordChar", "**", false, ""},
};

// A fresh form per case, so a value written by one case is never seen by the next; a property Get
// cannot read at all compares as "".
TEST(DialogModel, PropertiesByName) {
  for (const AccessCase& c : kAccessCases) {
    auto form = Build(Page(
        "  object Next: TButton\n    Tag = 1\n  end\n"
        "  object Memo1: TMemo\n  end\n"
        "  object Edit1: TEdit\n  end\n"));
    Component* control = form->FindComponent(c.control);
    EXPECT_EQ(control->Set(c.property, c.text), c.accepted) << c.property << " := " << c.text;
    EXPECT_EQ(control->Get(c.property).value_or(""), c.readBack) << c.property << " := " << c.text;
  }
}

// Round trips through the byte encodings, and a check that every cut-short encoding is refused
// instead of half decoded.
TEST(DialogModel, PicturesAndTreeNodesAsBytes) {
  Picture png{"TPngImage", "\x89PNG\r\n\x1A\n..."};
  EXPECT_EQ(DecodePicture(EncodePicture(png)), png);
  Picture bitmap{"TBitmap", "BM...."};
  const std::string data = EncodePicture(bitmap);
  // "BM...." is six bytes, so the length field holds 6 as four little-endian bytes ahead of the
  // bitmap data.
  EXPECT_EQ(data.substr(8, 4), std::string("\x06\0\0\0", 4));  // the size in front of the bitmap
  EXPECT_EQ(DecodePicture(data), bitmap);
  // Dropping the last byte leaves the stated length unmet, so decoding fails.
  EXPECT_FALSE(DecodePicture(data.substr(0, data.size() - 1)));

  std::vector<TreeNode> nodes(2);
  nodes[0].text = "Program files";
  nodes[0].children.resize(1);
  nodes[0].children[0].text = "Help";
  nodes[1].text = "$TITLE$ extras";
  const std::string tree = EncodeTreeNodes(nodes);
  auto decoded = DecodeTreeNodes(tree);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 2u);
  EXPECT_EQ((*decoded)[0].children[0].text, "Help");
  EXPECT_EQ((*decoded)[1].text, "$TITLE$ extras");
  // Every proper prefix of the tree bytes, from one byte up to one short of the whole, must fail
  // to decode.
  for (size_t n = 1; n < tree.size(); ++n) EXPECT_FALSE(DecodeTreeNodes(tree.substr(0, n))) << n;

  // A tree view carries its designed nodes.
  std::string hex;
  // Hex-encodes the tree bytes, high nibble first, in the upper-case form the definition text uses
  // for binary properties.
  for (unsigned char b : tree) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  auto form = Build(Page("  object T: TTreeView\n    Items.Data = {" + hex + "}\n  end\n"));
  EXPECT_EQ(form->FindComponent("T")->Nodes()[0].text, "Program files");
}

// ---- Rules ------------------------------------------------------------------

struct RuleCase {
  // nullopt when the line must not parse as a rule.
  const char* line;
  // Source component and property, whether the operator is "<>", compare value, then target
  // component, property and new value.
  std::optional<DialogRule> rule;
};

const RuleCase kRuleCases[] = {
    {"IF (Memo1.MaxLength <> 2147483647)  THEN  Button2.Enabled := False;",
     DialogRule{"Memo1", "MaxLength", true, "2147483647", "Button2", "Enabled", "False"}},
    {"IF (CheckBox1.Checked = True)  THEN  Next.Enabled := True;",
     DialogRule{"CheckBox1", "Checked", false, "True", "Next", "Enabled", "True"}},
    // The source property runs to the operator, so it may be a dotted one.
    {"IF (Edit1.Font.Color = clRed)  THEN  Label1.Font.Style := [fsBold];",
     DialogRule{"Edit1", "Font.Color", false, "clRed", "Label1", "Font.Style", "[fsBold]"}},
    // References stay as written here; evaluation resolves them.
    {"IF (Edit1.Text = Edit2.Text)  THEN  Label1.Caption := Edit1.Text;",
     DialogRule{"Edit1", "Text", false, "Edit2.Text", "Label1", "Caption", "Edit1.Text"}},
    // Values may hold blanks and the text after ";" is dropped.
    {"IF (Edit1.Text = a b)  THEN  Label1.Caption := x = y; trailing",
     DialogRule{"Edit1", "Text", false, "a b", "Label1", "Caption", "x = y"}},
    // The first four characters are dropped whatever they are.
    {"if (A.B = 1)  THEN  C.D := 2;", DialogRule{"A", "B", false, "1", "C", "D", "2"}},
    {"XXXXA.B = 1)  THEN  C.D := 2;", DialogRule{"A", "B", false, "1", "C", "D", "2"}},
    // An empty compare value.
    {"IF (Edit1.Text = )  THEN  Next.Enabled := False;",
     DialogRule{"Edit1", "Text", false, "", "Next", "Enabled", "False"}},
    // " <> " anywhere makes the operator, even in the new value: then the
    // line no longer parses.
    {"IF (A.B = 1)  THEN  C.D := x <> y;", std::nullopt},
    // Separators spelled otherwise are not found.
    {"IF (A.B = 1) THEN C.D := 2;", std::nullopt},
    {"IF (A.B=1)  THEN  C.D := 2;", std::nullopt},
    {"IF (A.B = 1)  THEN  C.D = 2;", std::nullopt},
    {"IF (A.B = 1)  THEN  C.D := 2", std::nullopt},
    {"IF (AB = 1)  THEN  CD := 2;", std::nullopt},
    {"", std::nullopt},
    {"IF", std::nullopt},
};

// Parsing only: no form is needed, and references such as Edit2.Text come back exactly as written.
TEST(DialogRules, ParsedPositionally) {
  for (const RuleCase& c : kRuleCases) {
    EXPECT_EQ(ParseDialogRule(c.line), c.rule) << c.line;
  }
}

// Rules text, possibly several lines, and the property whose value afterwards is checked.
struct Evaluation {
  const char* rules;
  const char* control;
  const char* property;
  const char* expected;
};

// Every case runs on the same form: Memo1 has ScrollBars ssVertical, Edit1 holds "a", Edit2 holds
// "b", Next has Caption "&Next" and Tag 1.
const Evaluation kEvaluations[] = {
    // The licence memo has not been read to its end: Next stays disabled.
    {"IF (Memo1.MaxLength <> 2147483647)  THEN  Next.Enabled := False;", "Next", "Enabled", "False"},
    {"IF (Memo1.MaxLength = 2147483647)  THEN  Next.Enabled := False;", "Next", "Enabled", "True"},
    // Names ignore letter case; the compared text does not.
    {"IF (memo1.scrollbars = ssVertical)  THEN  next.caption := yes;", "Next", "Caption", "yes"},
    {"IF (Memo1.ScrollBars = ssvertical)  THEN  Next.Caption := yes;", "Next", "Caption", "&Next"},
    // A later rule sees the effect of an earlier one.
    {"IF (Edit1.Text = a)  THEN  Edit1.Text := b;\n"
     "IF (Edit1.Text = b)  THEN  Edit1.Text := c;",
     "Edit1", "Text", "c"},
    // References on both sides.
    {"IF (Edit1.Text = Edit2.Text)  THEN  Next.Caption := Edit2.Text;", "Next", "Caption", "&Next"},
    {"IF (Edit2.Text = Edit2.Text)  THEN  Next.Caption := Edit1.Text;", "Next", "Caption", "a"},
    // A reference to nothing stays literal.
    {"IF (Edit1.Text = a)  THEN  Next.Caption := Nothing.Text;", "Next", "Caption", "Nothing.Text"},
    {"IF (Edit1.Text = a)  THEN  Next.Caption := 1.5;", "Next", "Caption", "1.5"},
    // Missing components or properties, or a value the property cannot
    // take, change nothing and the rules go on.
    {"IF (Nothing.Text = a)  THEN  Next.Caption := x;\n"
     "IF (Edit1.Missing = a)  THEN  Next.Caption := x;\n"
     "IF (Edit1.Text = a)  THEN  Next.Tag := many;\n"
     "IF (Edit1.Text = a)  THEN  Next.Caption := reached;",
     "Next", "Caption", "reached"},
    {"IF (Edit1.Text = a)  THEN  Next.Tag := many;", "Next", "Tag", "1"},
    // No expansion of variables inside rules.
    {"IF (Edit1.Text = a)  THEN  Next.Caption := $TITLE$;", "Next", "Caption", "$TITLE$"},
};

// The form is rebuilt per case, so one case's assignments never leak into the next.
TEST(DialogRules, Evaluation) {
  for (const Evaluation& c : kEvaluations) {
    auto form = Build(Page(
        "  object Memo1: TMemo\n    ScrollBars = ssVertical\n  end\n"
        "  object Edit1: TEdit\n    Text = 'a'\n  end\n"
        "  object Edit2: TEdit\n    Text = 'b'\n  end\n"
        "  object Next: TButton\n    Caption = '&Next'\n    Tag = 1\n  end\n"));
    // Splits the rules at each '\n' into rulesText; for "a\nb" it pushes "a", moves start to 2,
    // pushes "b", and stops once start passes the size, so a text ending in '\n' would add one
    // empty line.
    std::string rules = c.rules;
    for (size_t start = 0; start <= rules.size();) {
      size_t end = rules.find('\n', start);
      if (end == std::string::npos) end = rules.size();
      form->dialog.rulesText.push_back(rules.substr(start, end - start));
      start = end + 1;
    }
    ApplyDialogRules(*form);
    // "?" marks a property Get could not read, which no case expects.
    EXPECT_EQ(form->FindComponent(c.control)->Get(c.property).value_or("?"), c.expected) << c.rules;
  }
}

}  // namespace
}  // namespace qm
