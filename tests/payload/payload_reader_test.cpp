/*
 * Tests the reader that fills a SetupPayload from payload text made of 27 numbered sections, along
 * with password scrambling and the lookup of media passwords. kFullPayload gives lines for every
 * section: list sections end with a "$" line, while single-value sections take exactly one line.
 * Join renders the lines with a chosen line end, and WithSection swaps the lines of one section,
 * so each case changes a single section. Results are compared through PayloadSections, which
 * renders each section as text, one string per section. Read discards the status unless it is
 * given a result pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/setup_payload.h"
#include "payload_sections.h"

namespace qm {
namespace {

using testing::PayloadSections;

// One payload line tagged with its 1-based section number, so that tests can replace or find the
// lines of a section.
struct PayloadLine {
  int section;
  std::string text;
};

// A payload that fills every section. No entry starts with "$", so a line
// cut short never turns into an early list end.
const std::vector<PayloadLine> kFullPayload = {
    {1, "Set Variable"},
    {1, "Comment"},
    {1, "$"},
    {2, "{00000000-0000-0000-0000-000000000001}"},
    {2, "{00000000-0000-0000-0000-000000000002}"},
    {2, "$"},
    {3, "{00000000-0000-0000-0000-000000000001}"},
    {3, "GREETING"},
    {3, "Hello"},
    {3, "{00000000-0000-0000-0000-000000000002}"},
    {3, "Sample comment"},
    {3, "$"},
    {4, ""},
    {4, "C"},
    {4, "$"},
    {5, "{00000000-0000-0000-0000-0000000000AA}"},
    {6, "Sample Product"},
    {7, "Plugin Command"},
    {7, "$"},
    {8, "Sample Publisher"},
    {9, "Sample Contact"},
    {10, "http://example.invalid/support"},
    {11, "http://example.invalid/update"},
    {12, "Sample comments"},
    {13, "1.2.3"},
    {14, "offline"},
    {14, "1505"},
    {14, "$"},
    {15, ""},
    {15, "OFFLINE\\"},
    {15, "$"},
    {16, "2"},
    {17, "Main"},
    {17, "1024"},
    {17, "$"},
    {18, "{00000000-0000-0000-0000-0000000000BB}"},
    {19, "BLOCK1"},
    {19, "1A\\file.txt"},
    {19, "BLOCK1\\G1\\1A\\"},
    {19, "$"},
    {20, "TRUE"},
    {21, "English"},
    {22, "A1"},
    {22, "0"},
    {22, "$"},
    {23, "UAC"},
    {23, "asInvoker"},
    {23, "$"},
    {24, "1252"},
    {25, "main.qms*0"},
    {25, "main.qms*1"},
    {25, "$"},
    {26, "5000000000"},
    {27, "G1"},
    {27, "NEWHEADER"},
    {27, "BLOCK1\\G1\\1A\\file.txt"},
    {27, "bin\\"},
    {27, "$"},
};

// lineEnd follows every line, the last one included, so a joined payload always ends with a line
// end.
std::string Join(const std::vector<PayloadLine>& lines, std::string_view lineEnd = "\r\n") {
  std::string text;
  for (const PayloadLine& line : lines) text += line.text + std::string(lineEnd);
  return text;
}

// A payload with the lines of one section replaced.
std::vector<PayloadLine> WithSection(int section, const std::vector<std::string>& texts,
                                     const std::vector<PayloadLine>& base = kFullPayload) {
  std::vector<PayloadLine> lines;
  bool inserted = false;
  // The replacement goes where the section's first line was and its other lines are dropped; a
  // section missing from base leaves base unchanged.
  for (const PayloadLine& line : base) {
    if (line.section != section) {
      lines.push_back(line);
    } else if (!inserted) {
      for (const std::string& text : texts) lines.push_back({section, text});
      inserted = true;
    }
  }
  return lines;
}

SetupPayload Read(const std::string& text, PayloadReadResult* result = nullptr) {
  // The payload starts with the Windows-1252 code page, whatever section 24 holds.
  SetupPayload payload(CodePage::Windows1252());
  PayloadReadResult r = ReadPayload(text, payload);
  if (result) *result = r;
  return payload;
}

TEST(PayloadReaderTest, ReadsEverySectionOfAFullPayload) {
  PayloadReadResult result;
  SetupPayload p = Read(Join(kFullPayload), &result);
  EXPECT_EQ(result.status, PayloadStatus::kComplete);
  EXPECT_EQ(p.commands.Lines(), (StringList{"Set Variable", "Comment"}));
  EXPECT_EQ(p.identifiers.Count(), 2u);
  // The second identifier is at index 3, after the first identifier, GREETING and Hello.
  EXPECT_EQ(p.parameters.IndexOf("{00000000-0000-0000-0000-000000000002}"), 3);
  EXPECT_EQ(p.commentFlags.Lines(), (StringList{"", "C"}));
  EXPECT_EQ(p.productCode, "{00000000-0000-0000-0000-0000000000AA}");
  EXPECT_EQ(p.productTitle, "Sample Product");
  // matrixTitle has no section of its own; it carries the section 6 title.
  EXPECT_EQ(p.matrixTitle, "Sample Product");
  EXPECT_EQ(p.pluginCommands, (StringList{"Plugin Command"}));
  EXPECT_EQ(p.publisher, "Sample Publisher");
  EXPECT_EQ(p.contact, "Sample Contact");
  EXPECT_EQ(p.supportLink, "http://example.invalid/support");
  EXPECT_EQ(p.updateLink, "http://example.invalid/update");
  EXPECT_EQ(p.comments, "Sample comments");
  EXPECT_EQ(p.productVersion, "1.2.3");
  EXPECT_EQ(p.mediaPasswords, (StringList{"offline", "1505"}));
  EXPECT_EQ(p.mediaFolders.Lines(), (StringList{"", "OFFLINE\\"}));
  EXPECT_EQ(p.buildMode, 2);
  EXPECT_EQ(p.componentSizes, (StringList{"Main", "1024"}));
  EXPECT_EQ(p.revisionCode, "{00000000-0000-0000-0000-0000000000BB}");
  EXPECT_EQ(p.mediaFiles, (StringList{"BLOCK1", "1A\\file.txt", "BLOCK1\\G1\\1A\\"}));
  EXPECT_TRUE(p.languagePrompt);
  EXPECT_EQ(p.defaultLanguage, "English");
  EXPECT_EQ(p.commandHeaders, (StringList{"A1", "0"}));
  EXPECT_EQ(p.compilerVariables, (StringList{"UAC", "asInvoker"}));
  EXPECT_EQ(p.codePage, 1252);
  EXPECT_EQ(p.sourceMap.Lines(), (StringList{"main.qms*0", "main.qms*1"}));
  // 5000000000 does not fit in 32 bits, so this checks that the total size is read as a 64-bit
  // number.
  EXPECT_EQ(p.totalSize, 5000000000);
  EXPECT_EQ(p.nativeFiles, (StringList{"G1", "NEWHEADER", "BLOCK1\\G1\\1A\\file.txt", "bin\\"}));
}

TEST(PayloadReaderTest, ReadsTheTwoLineExample) {
  const std::string text =
      "Set Variable\r\nComment\r\n$\r\n"
      "{00000000-0000-0000-0000-000000000001}\r\n{00000000-0000-0000-0000-000000000002}\r\n$\r\n"
      "{00000000-0000-0000-0000-000000000001}\r\nGREETING\r\nHello\r\n$WILD_DOLLAR$\r\n"
      "{00000000-0000-0000-0000-000000000002}\r\nSample comment\r\n$\r\n"
      "\r\nC\r\n$\r\n"
      "{00000000-0000-0000-0000-0000000000AA}\r\nSample Product\r\n";
  PayloadReadResult result;
  SetupPayload p = Read(text, &result);
  // The stored $WILD_DOLLAR$ is read as a literal "$" and does not end the list; only a bare "$"
  // line ends it.
  EXPECT_EQ(p.parameters.Lines(),
            (StringList{"{00000000-0000-0000-0000-000000000001}", "GREETING", "Hello", "$",
                        "{00000000-0000-0000-0000-000000000002}", "Sample comment"}));
  EXPECT_EQ(p.commentFlags.Lines(), (StringList{"", "C"}));
  EXPECT_EQ(p.productTitle, "Sample Product");
  // The example stops after section 6.
  EXPECT_EQ(result.status, PayloadStatus::kTruncated);
  // Section 7 is the first section of which no line is present in the text.
  EXPECT_EQ(result.truncatedInSection, 7);
}

TEST(PayloadReaderTest, ReplacesOnlyWholeEscapeEntries) {
  struct Case {
    std::string stored;
    std::string read;
  };
  // Only an entry that is exactly $DOLLAR$ or $WILD_DOLLAR$, in any letter case, becomes "$"; text
  // around it, a doubled escape or another name stays as stored.
  const std::vector<Case> cases = {
      {"$WILD_DOLLAR$", "$"},
      {"$wild_dollar$", "$"},
      {"$DOLLAR$", "$"},
      {"$Dollar$", "$"},
      {"Cost: $DOLLAR$", "Cost: $DOLLAR$"},
      {"$DOLLAR$ ", "$DOLLAR$ "},
      {"$DOLLAR$$DOLLAR$", "$DOLLAR$$DOLLAR$"},
      {"$$", "$$"},
      {"$NEWLINE$", "$NEWLINE$"},
  };
  for (const Case& c : cases) {
    // Section 3 becomes a placeholder followed by the stored text, so the entry under test always
    // sits at index 1.
    SetupPayload p = Read(Join(WithSection(3, {"{X}", c.stored, "$"})));
    ASSERT_EQ(p.parameters.Count(), 2u) << c.stored;
    EXPECT_EQ(p.parameters[1], c.read) << c.stored;
    // Lookups see the replaced text.
    EXPECT_EQ(p.parameters.IndexOf(c.read), 1) << c.stored;
  }
}

TEST(PayloadReaderTest, ReadsSectionVariants) {
  struct Case {
    const char* name;
    int section;
    std::vector<std::string> lines;
    std::string expected;  // PayloadSections() text of that section
  };
  // A number is taken from its leading digits after blanks and an optional sign, and is 0 when no
  // digit comes first or the value overflows: 32 bits for sections 16 and 24, 64 bits for section
  // 26. The prompt is true only for exactly TRUE.
  const std::vector<Case> cases = {
      {"empty list", 1, {"$"}, ""},
      {"empty entries", 4, {"", "", "$"}, "[][]"},
      {"dollar inside entry", 7, {"A$", "$B", "$"}, "[A$][$B]"},
      {"list end is case- and blank-sensitive", 7, {"$ ", " $", "$"}, "[$ ][ $]"},
      {"prompt exactly TRUE", 20, {"TRUE"}, "TRUE"},
      {"prompt lower case", 20, {"true"}, "no"},
      {"prompt with blank", 20, {"TRUE "}, "no"},
      {"prompt empty", 20, {""}, "no"},
      {"number with leading blanks", 16, {"   3"}, "3"},
      {"number with tab and rest", 16, {"\t1 mode"}, "1"},
      {"number with sign", 16, {"+2"}, "2"},
      {"negative number", 24, {"-5"}, "-5"},
      {"not a number", 24, {"abc"}, "0"},
      {"empty number", 24, {""}, "0"},
      {"lone sign", 24, {"-"}, "0"},
      {"hexadecimal is not read", 24, {"$4E4"}, "0"},
      {"32-bit overflow", 16, {"2147483648"}, "0"},
      {"32-bit maximum", 24, {"2147483647"}, "2147483647"},
      {"total size above 2^31-1", 26, {"4294967296000"}, "4294967296000"},
      {"total size maximum", 26, {"9223372036854775807"}, "9223372036854775807"},
      {"total size overflow", 26, {"9223372036854775808"}, "0"},
      {"total size with rest", 26, {" 12345678901 bytes"}, "12345678901"},
  };
  for (const Case& c : cases) {
    PayloadReadResult result;
    SetupPayload p = Read(Join(WithSection(c.section, c.lines)), &result);
    EXPECT_EQ(result.status, PayloadStatus::kComplete) << c.name;
    // PayloadSections counts from 0, hence section - 1.
    EXPECT_EQ(PayloadSections(p)[c.section - 1], c.expected) << c.name;
    // The sections after the changed one still line up.
    EXPECT_EQ(PayloadSections(p)[26], PayloadSections(Read(Join(kFullPayload)))[26]) << c.name;
  }
}

TEST(PayloadReaderTest, LineEndsAndTrailingBytes) {
  const auto full = PayloadSections(Read(Join(kFullPayload)));
  struct Case {
    const char* name;
    std::string text;
  };
  std::string noFinalLineEnd = Join(kFullPayload);
  // Drops the final CRLF, so the closing "$" of section 27 has no line end.
  noFinalLineEnd.resize(noFinalLineEnd.size() - 2);
  std::string mixed = Join(kFullPayload);
  // Only the first CRLF becomes a lone LF, so both kinds of line end appear in one text.
  mixed.replace(mixed.find("\r\n"), 2, "\n");
  const std::vector<Case> cases = {
      {"lone LF", Join(kFullPayload, "\n")},
      {"mixed line ends", mixed},
      {"last line without line end", noFinalLineEnd},
      {"trailing bytes", Join(kFullPayload) + "garbage\r\n$\r\n\x01\x02 more"},
      {"trailing payload", Join(kFullPayload) + Join(kFullPayload)},
  };
  for (const Case& c : cases) {
    PayloadReadResult result;
    SetupPayload p = Read(c.text, &result);
    EXPECT_EQ(result.status, PayloadStatus::kComplete) << c.name;
    EXPECT_EQ(PayloadSections(p), full) << c.name;
  }
}

TEST(PayloadReaderTest, KeepsALoneCarriageReturnInsideALine) {
  // A CR that is not followed by LF stays inside the entry instead of ending the line.
  SetupPayload p = Read(Join(WithSection(7, {"A\rB", "$"})));
  EXPECT_EQ(p.pluginCommands, (StringList{"A\rB"}));
}

// Every prefix of a full payload is read without fault, reports the section
// whose line the data ended before, keeps the sections before it and leaves
// the sections after it empty.
TEST(PayloadReaderTest, EveryPrefixReportsTheSectionItEndsIn) {
  const std::string text = Join(kFullPayload);
  // lineStarts holds the offset of each line in text; each line adds its length plus 2 for CRLF.
  std::vector<size_t> lineStarts;
  size_t offset = 0;
  for (const PayloadLine& line : kFullPayload) {
    lineStarts.push_back(offset);
    offset += line.text.size() + 2;
  }
  const auto full = PayloadSections(Read(text));
  const auto empty = PayloadSections(SetupPayload(CodePage::Windows1252()));
  // cut covers every strict prefix, from the empty text up to all but the last byte.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    // The first line that has no byte in the prefix is where reading fails;
    // when every line has at least one byte, the final "$" is there.
    int expectedSection = 0;
    bool previousLineCut = false;
    for (size_t i = 0; i < lineStarts.size(); ++i) {
      if (lineStarts[i] >= cut) {
        expectedSection = kFullPayload[i].section;
        // The previous line was read short when the cut falls before its CRLF. Example: a 10-byte
        // line at 0 puts the next line at 12; cut 9 gives 9 + 2 < 12, while cut 10 keeps the whole
        // text and gives false.
        previousLineCut = i > 0 && cut + 2 < lineStarts[i];
        break;
      }
    }
    PayloadReadResult result;
    SetupPayload p = Read(text.substr(0, cut), &result);
    // For example, removing only the final CRLF leaves the closing "$" in place, so reading still
    // completes.
    if (expectedSection == 0) {
      EXPECT_EQ(result.status, PayloadStatus::kComplete) << "cut " << cut;
      continue;
    }
    ASSERT_EQ(result.status, PayloadStatus::kTruncated) << "cut " << cut;
    ASSERT_EQ(result.truncatedInSection, expectedSection) << "cut " << cut;
    const auto sections = PayloadSections(p);
    for (int s = 1; s < expectedSection; ++s) {
      // A single line or number cut in its middle is read short.
      if (s == expectedSection - 1 && previousLineCut) continue;
      EXPECT_EQ(sections[s - 1], full[s - 1]) << "cut " << cut << " section " << s;
    }
    // Sections after the truncated one have to match those of a freshly made, empty payload.
    for (int s = expectedSection + 1; s <= 27; ++s) {
      EXPECT_EQ(sections[s - 1], empty[s - 1]) << "cut " << cut << " section " << s;
    }
  }
}

TEST(PayloadReaderTest, HashedListsFoldCaseInThePackageCodePage) {
  // 0xA8 and 0xB8 are a letter pair in Windows-1251 but not in Windows-1252.
  const std::vector<PayloadLine> lines = WithSection(1, {"\xA8", "$"});
  // The same command list is read twice, once with each code page in section 24.
  SetupPayload cyrillic = Read(Join(WithSection(24, {"1251"}, lines)));
  SetupPayload western = Read(Join(WithSection(24, {"1252"}, lines)));
  EXPECT_EQ(cyrillic.commands.IndexOf("\xB8"), 0);
  EXPECT_EQ(western.commands.IndexOf("\xB8"), -1);
}

TEST(PasswordTest, ScramblesKnownVectors) {
  struct Case {
    std::string password;
    std::string scrambled;
  };
  // "Ab" is 41 62 hexadecimal: digits low first "1426", then each character
  // xor its position: '1'^0 '4'^1 '2'^2 '6'^3 = "1505".
  // 0xFF: "FF", then 'F'^0 'F'^1 = "FG".
  const std::vector<Case> cases = {
      {"", ""},
      {"Ab", "1505"},
      {"\xFF", "FG"},
      {std::string("\0", 1), "01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScramblePassword(c.password), c.scrambled) << c.scrambled;
    EXPECT_EQ(UnscramblePassword(c.scrambled), c.password) << c.scrambled;
  }
}

TEST(PasswordTest, RoundTripsEveryByteAndLongPasswords) {
  std::string everyByte;
  // All 256 byte values, so every pair of hex digits is round-tripped.
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  // Longer than 128 bytes: the position wraps at 256 characters.
  for (const std::string& password : {everyByte, std::string(300, 'x'), std::string("secret")}) {
    EXPECT_EQ(UnscramblePassword(ScramblePassword(password)), password);
  }
}

TEST(PasswordTest, UnscramblesLowerCaseDigitsAndStopsAtAFault) {
  // The digits "ab" (low digit first) stand for 0xBA.
  const std::string lower = std::string("a") + static_cast<char>('b' ^ 1);
  EXPECT_EQ(UnscramblePassword(lower), "\xBA");
  // An odd digit at the end is dropped; a pair that is not hexadecimal ends it.
  EXPECT_EQ(UnscramblePassword("1505" + std::string(1, static_cast<char>('7' ^ 4))), "Ab");
  // 'Z' xor 2 at position 2 unscrambles to Z, which is not a hex digit, so decoding stops after
  // the first pair and the final 5 is never read.
  EXPECT_EQ(UnscramblePassword("15" + std::string(1, static_cast<char>('Z' ^ 2)) + "5"), "A");
}

TEST(PasswordTest, FindsThePasswordOfABlock) {
  // The list alternates name and password: Block1 with AA, offline with BB, CC with block2.
  const StringList passwords = {"Block1", "AA", "offline", "BB", "CC", "block2"};
  // Names are compared without regard to letter case in the given code page.
  EXPECT_EQ(FindMediaPassword(passwords, "BLOCK1", CodePage::Windows1252()), "AA");
  EXPECT_EQ(FindMediaPassword(passwords, "Offline", CodePage::Windows1252()), "BB");
  // Names are only looked for at name positions, never among the passwords.
  EXPECT_EQ(FindMediaPassword(passwords, "AA", CodePage::Windows1252()), std::nullopt);
  EXPECT_EQ(FindMediaPassword(passwords, "CC", CodePage::Windows1252()), "block2");
  EXPECT_EQ(FindMediaPassword(passwords, "block2", CodePage::Windows1252()), std::nullopt);
  EXPECT_EQ(FindMediaPassword(passwords, "missing", CodePage::Windows1252()), std::nullopt);
  // A name with no password after it finds nothing.
  EXPECT_EQ(FindMediaPassword({"lonely"}, "lonely", CodePage::Windows1252()), std::nullopt);
}

}  // namespace
}  // namespace qm
