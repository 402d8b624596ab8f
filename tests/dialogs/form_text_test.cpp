/*
 * Tests for the text notation of forms: canonical text must survive a trip through the binary
 * stream unchanged, and parsing must pick the narrowest value type. Loose spellings and layouts
 * must read, and long strings must split at fixed widths. Bad text must report the line of its
 * error. Every conversion uses the Windows-1252 code page, which decides whether a string can stay
 * narrow.
 */
#include "dialogs/form_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// Windows-1252 decides which characters fit a narrow string; for example, U umlaut and the euro
// sign fit, but the infinity sign does not.
const CodePage& Cp() { return CodePage::Windows1252(); }

// A wizard page in canonical text: every value type the notation writes.
const char* const kWelcome =
    "object Welcome: TPoolTemplate\n"
    "  Left = 0\n"
    "  BorderStyle = bsDialog\n"
    "  Caption = 'Welcome to ''$TITLE$'''\n"
    "  ClientHeight = 360\n"
    "  Color = clWindow\n"
    "  Font.Style = [fsBold, fsUnderline]\n"
    "  GlassFrame.Enabled = True\n"
    "  GlassFrame.SheetOfGlass = False\n"
    "  Ratio = 1.25\n"
    "  Scale = 0.5s\n"
    "  Price = 19.99c\n"
    "  Stamp = 45000.25d\n"
    "  Big = 5000000000\n"
    "  PopupMenu = nil\n"
    "  object Label1: TLabel\n"
    "    Caption =\n"
    "      'The Quillmark Wizard will install $TITLE$ on your computer. Clic' +\n"
    "      'k Next to continue, or Cancel to exit the wizard.'\n"
    "  end\n"
    "  object ListBox1: TListBox\n"
    "    Items.Strings = (\n"
    "      'Typical'\n"
    "      '\xC3\x9C" "ber'#13#10'\xE2\x82\xAC'\n"
    "      '\xE2\x88\x9E wide'\n"
    "      ''\n"
    "      7)\n"
    "  end\n"
    "  object Image1: TImage\n"
    "    Picture.Data = {\n"
    "      07544269746D6170000000000000000000000000000000000000000000000000\n"
    "      0000FF}\n"
    "  end\n"
    "  object ShellList1: TPTShellList\n"
    "    Columns = <\n"
    "      item\n"
    "        Caption = 'Name'\n"
    "        Width = 120\n"
    "      end\n"
    "      item [3]\n"
    "      end>\n"
    "  end\n"
    "  inherited Panel1: TPanel [1]\n"
    "  end\n"
    "end\n";

// Text goes to an object, then to stream bytes and back. The object must be equal, and writing it
// again must reproduce kWelcome character for character.
TEST(FormText, CanonicalTextSurvivesTheStream) {
  const FormObject form = FormFromText(kWelcome, Cp());
  const FormObject again = ReadFormStream(WriteFormStream(form));
  EXPECT_EQ(again, form);
  EXPECT_EQ(FormToText(again, Cp()), kWelcome);
}

TEST(FormText, StringsAreStoredInTheNarrowestType) {
  const FormObject form = FormFromText(kWelcome, Cp());
  // Index 2 is Caption. Each doubled quote is stored as a single quote.
  const FormValue& caption = form.properties[2].value;
  EXPECT_EQ(caption.type, FormValueType::kString);
  EXPECT_EQ(caption.bytes, "Welcome to '$TITLE$'");
  const std::vector<FormValue>& items = form.children[1].properties[0].value.items;
  // ListBox1 is child 1, because Label1 is child 0.
  EXPECT_EQ(items[1].type, FormValueType::kString);  // U umlaut and the euro sign are in 1252
  EXPECT_EQ(items[1].bytes, "\xDC" "ber\r\n\x80");
  EXPECT_EQ(items[2].type, FormValueType::kWString);
  EXPECT_EQ(items[2].wide, u"\u221E wide");
  // 7 fits in int8. ClientHeight is 360, above 127, so it takes int16, and Big is 5000000000,
  // above the int32 maximum, so it takes int64.
  EXPECT_EQ(items[4].type, FormValueType::kInt8);
  // Integers take the smallest width that holds them.
  EXPECT_EQ(form.properties[3].value.type, FormValueType::kInt16);
  EXPECT_EQ(form.properties[12].value.type, FormValueType::kInt64);
  // A string of more than 255 characters is a long string.
  FormObject longer = FormFromText("object F: T\n  S = '" + std::string(300, 'x') + "'\nend\n", Cp());
  EXPECT_EQ(longer.properties[0].value.type, FormValueType::kLString);
  EXPECT_EQ(longer.properties[0].value.bytes.size(), 300u);
}

TEST(FormText, LooseLayoutAndOtherSpellingsRead) {
  // Shows a byte-order mark, upper-case keywords, CRLF line ends, several properties on one line,
  // hex with '$', '#' character codes (#65 and #$42), '+' joins across lines, lower-case hex in
  // binary, and upper-case suffixes.
  const FormObject form = FormFromText(
      "\xEF\xBB\xBF" "OBJECT F : T\r\n"
      "  A=$FF B = 'x' #65 +\r\n"
      "    'y'#$42\r\n"
      "  C = [ ] D = ( ) E = < > F = { 0a Bc }\r\n"
      "  G = TRUE H = +3 I = 1e3 J = 2C K = 1.5e1S\r\n"
      "END",
      Cp());
  ASSERT_EQ(form.properties.size(), 11u);
  EXPECT_EQ(form.properties[0].value.integer, 255);
  EXPECT_EQ(form.properties[1].value.bytes, "xAyB");
  EXPECT_EQ(form.properties[5].value.bytes, "\x0A\xBC");
  EXPECT_EQ(form.properties[6].value.type, FormValueType::kTrue);
  EXPECT_EQ(form.properties[7].value.integer, 3);
  EXPECT_EQ(form.properties[8].value.type, FormValueType::kExtended);
  EXPECT_EQ(form.properties[8].value.real, 1000);
  // J = 2C is currency 2, stored as 2 × 10000 = 20000.
  EXPECT_EQ(form.properties[9].value.integer, 20000);
  EXPECT_EQ(form.properties[10].value.type, FormValueType::kSingle);
  EXPECT_EQ(form.properties[10].value.real, 15);
}

// The string is 130 characters long with a line feed at index 64. The text splits it into 64 'a'
// characters, then #10 with 63 'a' characters (64 characters in all), then the last 2: 64 + 1 + 63
// + 2 = 130.
TEST(FormText, LongStringsSplitEveryLineLength) {
  FormObject form;
  form.className = "T";
  std::string text(130, 'a');
  text[64] = '\n';
  form.properties.push_back({"S", FormValue::String(text)});
  const std::string written = FormToText(form, Cp());
  EXPECT_EQ(written,
            "object T\n  S =\n    '" + std::string(64, 'a') + "' +\n    #10'" +
                std::string(63, 'a') + "' +\n    '" + std::string(2, 'a') + "'\nend\n");
  EXPECT_EQ(FormFromText(written, Cp()), form);
}

// Text that FormFromText must refuse, and the 1-based line it must report.
struct BadText {
  const char* text;
  size_t line;
};

const BadText kBadTexts[] = {
    {"", 1},
    {"object F: T\n", 2},                                // no end
    {"object F: T\n  A = 'open\nend\n", 2},             // string not closed on its line
    {"object F: T\n  A = 1\nend\nend\n", 4},            // text after the form
    {"object F: T\n  object G: T\n  end\n  A = 1\nend\n", 4},
    {"object F: T\n  A = {0A1}\nend\n", 2},              // odd digits
    {"object F: T\n  A = {0G}\nend\n", 2},
    {"object F: T\n  A = 99999999999999999999\nend\n", 2},
    {"object F: T\n  A = 'x' +\nend\n", 2},             // "+" without a part
    {"object F: T\n  A = #1114112\nend\n", 2},          // beyond Unicode
    {"object F: T\n  A = 'caf\xE9'\nend\n", 2},          // not UTF-8
    {"object F: T\n  A = 1.5x\nend\n", 2},
    {"object F: T\n  A = 1.23456c\nend\n", 2},          // currency has four decimals
    {"object F: T\n  A = [a b]\nend\n", 2},
    {"object F: T\n  A = <item>\nend\n", 2},
    {"object F: T\n  A.B. = 1\nend\n", 2},
    {"object F.G: T\nend\n", 1},
    {"object F: T [x]\nend\n", 1},
    {"object F: T\n  A = ;\nend\n", 2},
    {"object F: T\n  A =\n", 3},
};

TEST(FormText, ErrorsNameTheLine) {
  for (const BadText& bad : kBadTexts) {
    try {
      FormFromText(bad.text, Cp());
      ADD_FAILURE() << "accepted: " << bad.text;
    } catch (const FormTextError& error) {
      EXPECT_EQ(error.Line(), bad.line) << bad.text << "\n" << error.what();
    }
  }
}

// A 256-character object name is refused. So are 10000 nested parentheses and 10000 objects that
// are never closed, which must fail without deep recursion.
TEST(FormText, LongNamesAndDeepNestingAreRefused) {
  EXPECT_THROW(FormFromText("object " + std::string(256, 'N') + ": T\nend\n", Cp()),
               FormTextError);
  std::string deep = "object F: T\n  A = ";
  deep += std::string(10000, '(') + std::string(10000, ')') + "\nend\n";
  EXPECT_THROW(FormFromText(deep, Cp()), FormTextError);
  std::string objects;
  for (int i = 0; i < 10000; ++i) objects += "object A: T\n";
  EXPECT_THROW(FormFromText(objects, Cp()), FormTextError);
}

}  // namespace
}  // namespace qm
