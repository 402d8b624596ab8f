/*
 * Checks the text layer: code-page case tables and conversions, integer parsing, case-insensitive
 * search and replace, UTF-8 validation, reading of low-byte-first and high-byte-first data, a
 * hashed string list, and Windows path splitting. Most tests are table-driven and print the
 * failing input with each assertion. Nothing here needs an engine or a machine; everything is
 * called as free functions or on code page objects.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include "text/byte_order.h"
#include "text/code_page.h"
#include "text/string_list.h"
#include "text/unicode.h"
#include "text/win_path.h"

namespace qm {
namespace {

// Upper and Lower must map each pair both ways, including bytes above 0x7F. The bytes in the
// second loop come back from Upper unchanged.
TEST(CodePageTest, Windows1252CaseTableCoversItsLetters) {
  const CodePage& cp = CodePage::Windows1252();
  struct Case {
    unsigned char lower, upper;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9}, {0xFE, 0xDE}, {0x9A, 0x8A},
               {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
  for (auto c : cases) {
    EXPECT_EQ(cp.Upper(c.lower), c.upper) << int(c.lower);
    EXPECT_EQ(cp.Lower(c.upper), c.lower) << int(c.upper);
  }
  // Letters without a one-byte partner stay, as do signs.
  for (int same : {0xDF, 0xB5, 0xF7, 0xD7, int('1'), int('$')}) {
    EXPECT_EQ(cp.Upper(static_cast<unsigned char>(same)), same) << same;
  }
}

TEST(CodePageTest, ConvertsBetweenUnicodeAndBytes) {
  const CodePage& cp = CodePage::Windows1252();
  // ToUtf8 turns single-byte text into UTF-8 and FromUtf8 reverses it. A character with no byte in
  // the code page becomes the given replacement and clears the lossless flag.
  EXPECT_EQ(cp.ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
  bool lossless = true;
  EXPECT_EQ(cp.FromUtf8("\xE2\x82\xAC\xC3\xA9", '?', &lossless), "\x80\xE9");
  EXPECT_TRUE(lossless);
  EXPECT_EQ(cp.FromUtf8("\xE4\xB8\xAD", '?', &lossless), "?");  // a CJK character
  EXPECT_FALSE(lossless);
  // Converting to UTF-16 and back must return the mixed text unchanged.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xF0\x9F\x98\x80")), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(CodePage::ForNumber(1251).Upper(0xE0), 0xC0);  // Cyrillic a
}

// Leading blanks, a sign, and hex after "$", "0x" or "x" are accepted. Trailing blanks, fractions,
// a bare sign or prefix, and values past INT64_MAX give no value.
TEST(TextTest, ParseIntegerAcceptsTheEngineNumberForms) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"42", 42},          {"  -7", -7},        {"+3", 3},   {"$FF", 255},
      {"0x10", 16},        {"x1f", 31},         {"", {}},    {" ", {}},
      {"12 ", {}},         {"1.5", {}},         {"-", {}},   {"0x", {}},
      {"9223372036854775807", INT64_MAX},       {"9223372036854775808", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
  // Hex is read as a 32-bit pattern, so $FFFFFFFF gives -1, while a decimal just past the int32
  // range is refused.
  EXPECT_EQ(ParseInt32("$FFFFFFFF"), -1);
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
}

// SameText, FindText and ReplaceText fold case through the code page, while ReplaceAll matches
// exactly. FindText's last argument is the start offset, so searching from 1 finds the second
// match at 3.
TEST(TextTest, CaseInsensitiveHelpers) {
  const CodePage& cp = CodePage::Windows1252();
  EXPECT_TRUE(SameText("TargetDir", "TARGETDIR", cp));
  EXPECT_FALSE(SameText("a", "ab", cp));
  EXPECT_EQ(FindText("Hello World", "WORLD", cp), 6u);
  EXPECT_EQ(FindText("abcABC", "abc", cp, 1), 3u);
  EXPECT_EQ(ReplaceText("a$newline$b$NEWLINE$", "$NEWLINE$", "\r\n", cp), "a\r\nb\r\n");
  EXPECT_EQ(ReplaceAll("aAa", "a", "b"), "bAb");
  // Only A to Z fold: the Cyrillic pair of Windows-1251 stays apart.
  EXPECT_TRUE(SameAscii("Processes", "PROCESSES"));
  EXPECT_FALSE(SameAscii("\xDF", "\xFF"));
  EXPECT_TRUE(SameText("\xDF", "\xFF", CodePage::ForNumber(1251)));
}

// Only the shortest form of a character is UTF-8: an overlong "/" must not
// reach a path as one.
TEST(UnicodeTest, MalformedUtf8IsRefused) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {{"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
               {"\xC0\xAF", false},          // overlong "/"
               {"\xE0\x80\xAF", false},      // overlong "/" in three bytes
               {"\xED\xA0\x80", false},      // a surrogate
               {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
               {"\xF8\x88\x80\x80", false},  // no lead byte
               {"\xE2\x82", false}};         // cut short
  // Each malformed form must be refused, not only the one that is cut short.
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
  // Each byte of a malformed sequence is replaced on its own, so the overlong pair gives two '?'.
  EXPECT_EQ(CodePage::Windows1252().FromUtf8("a\xC0\xAF"
                                             "b"),
            "a??b");
  // A cut-short sequence likewise gives one replacement unit per byte.
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
}

// Readers of outside data lean on the edges: a field cut short reads its
// missing bytes as zero instead of reading beyond the data.
TEST(ByteOrderTest, ReadsLowByteFirstAndNothingBeyondTheEnd) {
  // Nine bytes, so reads near the end exercise the truncation.
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\xFF", 9);
  struct Case {
    size_t at, width;
    uint64_t value;
  } cases[] = {{0, 2, 0x0201}, {1, 4, 0x05040302}, {0, 8, 0x0807060504030201},
               {7, 4, 0xFF08}, {9, 4, 0},          {100, 2, 0},
               {8, 1, 0xFF}};
  // A field that crosses the end keeps the bytes present and reads the rest as zero: width 4 at
  // offset 7 gives 0xFF08, and an offset at or past the end gives 0.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLittleEndian(bytes, c.at, c.width), c.value) << c.at << "+" << c.width;
  }
  // Pairs are read in the given order and a trailing odd byte is dropped, so five bytes give two
  // units.
  EXPECT_EQ(Utf16FromBytes(std::string_view("A\0\x04\x04\x01", 5), ByteOrder::kLittleEndian),
            u"A\u0404");
  EXPECT_EQ(Utf16FromBytes(std::string_view("\0A\x04\x10", 4), ByteOrder::kBigEndian), u"A\u0410");
}

// IndexOf returns the first match, ignoring case. Once Set replaces entry 0, the later duplicate
// at 2 must be found, so the index must follow both Set and Add.
TEST(HashedStringListTest, IndexOfIgnoresCaseAndFirstWins) {
  HashedStringList list(CodePage::Windows1252());
  list.Assign({"{ABC}", "x", "{abc}", "y"});
  EXPECT_EQ(list.IndexOf("{aBc}"), 0);
  EXPECT_EQ(list.IndexOf("Y"), 3);
  EXPECT_EQ(list.IndexOf("z"), -1);
  list.Set(0, "other");
  EXPECT_EQ(list.IndexOf("{ABC}"), 2);
  list.Add("z");
  EXPECT_EQ(list.IndexOf("Z"), 4);
}

// ExtractFilePath keeps the trailing separator, ExtractFileExt takes only the last extension,
// ChangeFileExt ignores a dot in a folder name, the parent of a root is empty, and JoinPath does
// not double the separator.
TEST(WinPathTest, TakesPathsApart) {
  EXPECT_EQ(ExtractFilePath("C:\\a\\b.txt"), "C:\\a\\");
  EXPECT_EQ(ExtractFileName("C:\\a\\b.txt"), "b.txt");
  EXPECT_EQ(ExtractBaseName("C:\\Proj\\Main.src"), "Main");
  EXPECT_EQ(ExtractFileExt("setup.tar.gz"), ".gz");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\setup", ".res"), "C:\\a.b\\setup.res");
  EXPECT_EQ(ExtractRoot("\\\\srv\\share\\x\\y"), "\\\\srv\\share\\");
  EXPECT_EQ(ParentFolder("C:\\a\\b\\"), "C:\\a\\");
  EXPECT_EQ(ParentFolder("C:\\"), "");
  EXPECT_EQ(JoinPath("C:\\a", "\\b"), "C:\\a\\b");
}

// Drives, shares and device paths are told apart, including the prefixed forms and their UNC
// variant in any case. Every non-empty root here ends with a backslash, even after a share written
// with forward slashes.
TEST(WinPathTest, RootsInEveryForm) {
  using K = PathRoot::Kind;
  struct Case {
    const char* path;
    K kind;
    const char* name;  // drive, or server and share joined by '|'
    const char* root;  // ExtractRoot
  } cases[] = {
      {"C:\\a\\b", K::kDrive, "C:", "C:\\"},
      {"c:a", K::kDrive, "c:", "c:\\"},  // relative to the drive's current folder
      {"C:", K::kDrive, "C:", "C:\\"},
      {"\\\\srv\\share\\x", K::kShare, "srv|share", "\\\\srv\\share\\"},
      {"//srv/share/x", K::kShare, "srv|share", "//srv/share\\"},
      {"\\\\srv", K::kShare, "srv|", "\\\\srv\\"},
      {"\\\\srv\\", K::kShare, "srv|", "\\\\srv\\"},
      {"\\\\?\\C:\\a", K::kDrive, "C:", "\\\\?\\C:\\"},
      {"\\\\?\\UNC\\srv\\share\\a", K::kShare, "srv|share", "\\\\?\\UNC\\srv\\share\\"},
      {"\\\\?\\unc\\srv\\share", K::kShare, "srv|share", "\\\\?\\unc\\srv\\share\\"},
      {"\\\\.\\PIPE\\a", K::kDevice, "", "\\\\.\\PIPE\\"},
      {"\\\\?\\Volume{1}\\a", K::kDevice, "", "\\\\?\\Volume{1}\\"},
      {"\\\\?\\UNC", K::kDevice, "", "\\\\?\\UNC\\"},
      {"\\a\\b", K::kNone, "", ""},  // rooted on the current drive
      {"a\\b", K::kNone, "", ""},
      {"", K::kNone, "", ""},
  };
  for (const Case& c : cases) {
    const PathRoot root = ParseRoot(c.path);
    EXPECT_EQ(root.kind, c.kind) << c.path;
    // A share is compared as server and share joined by '|'; other kinds are compared by the drive
    // field.
    const std::string name = root.kind == K::kShare
                                 ? std::string(root.server) + "|" + std::string(root.share)
                                 : std::string(root.drive);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ExtractRoot(c.path), c.root) << c.path;
  }
}

}  // namespace
}  // namespace qm
