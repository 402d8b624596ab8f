// Text files read line by line and written, INI values, XML elements and
// XPath results, on a sandbox machine.
#include "commands/document_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "script/script_error.h"
#include "script_fixture.h"
#include "text/win_path.h"

namespace qm {
namespace {

// Write makes the folders and then the file in the engine's sandbox file system. Read answers
// "<missing>" so that a missing file can be told apart from an empty one.
class DocumentQueryTest : public ScriptTest {
 protected:
  void Write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), ExtractFilePath(path)));
    ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), path, bytes));
  }
  std::string Read(const std::string& path) {
    return platform::ReadWholeFile(engine().FileSystem(), path).value_or("<missing>");
  }
  // One "Read from Text File": the line variable and the end-of-file answer.
  std::pair<std::string, std::string> ReadLine(const std::string& path) {
    // The line variable is given wrapped in dollar signs and the end-of-file variable bare, which
    // shows that the command takes both forms.
    RunLine("Read from Text File", {path, "$LINE$", "EOF"});
    return {Get("LINE"), Get("EOF")};
  }
  using Answer = std::pair<std::string, std::string>;
};

// The reader keeps one file open between calls. An expanded path, or a path that differs only in
// case, names the same open file. The last line comes back with TRUE at once, and the call after
// that opens the file again at its first line.
TEST_F(DocumentQueryTest, ReadsLineByLineThenStartsOver) {
  Write("C:\\Data\\three.txt", "one\r\ntwo\r\nthree\r\n");
  // The value holds a doubled backslash, yet the expanded path below still reads the file written
  // above.
  Set("DIR", "C:\\\\Data");
  EXPECT_EQ(ReadLine("$DIR$\\three.txt"), Answer("one", "FALSE"));
  EXPECT_EQ(ReadLine("c:\\DATA\\THREE.TXT"), Answer("two", "FALSE")) << "the same file";
  EXPECT_EQ(ReadLine("C:\\Data\\three.txt"), Answer("three", "TRUE"));
  EXPECT_EQ(ReadLine("C:\\Data\\three.txt"), Answer("one", "FALSE")) << "opened again";
}

// CR LF, a lone LF and a lone CR each end a line, and "\n\n" gives one empty line. The last line,
// which has no line break, comes back together with TRUE.
TEST_F(DocumentQueryTest, LineBreaksOfEveryKind) {
  // The CR LF pair of the second line straddles the reader's 64 KiB buffer.
  std::string longLine(65535, 'x');
  Write("C:\\Data\\mixed.txt", "a\r\nb\nc\rd\n\n" + longLine + "\r\nlast");
  const Answer expected[] = {{"a", "FALSE"}, {"b", "FALSE"},      {"c", "FALSE"},  {"d", "FALSE"},
                             {"", "FALSE"},  {longLine, "FALSE"}, {"last", "TRUE"}};
  for (const Answer& answer : expected) {
    EXPECT_EQ(ReadLine("C:\\Data\\mixed.txt"), answer);
  }
}

// An empty file and a missing file both answer TRUE on the first call and leave the line
// variable's old value in place.
TEST_F(DocumentQueryTest, EmptyAndMissingFilesEndAtOnceAndLeaveTheLine) {
  Write("C:\\Data\\empty.txt", "");
  Set("LINE", "kept");
  EXPECT_EQ(ReadLine("C:\\Data\\empty.txt"), Answer("kept", "TRUE"));
  EXPECT_EQ(ReadLine("C:\\Data\\missing.txt"), Answer("kept", "TRUE"));
  // Without an end-of-file variable the line variable is still created.
  RunLine("Read from Text File", {"C:\\Data\\missing.txt", "NEWLINEVAR", ""});
  EXPECT_TRUE(Exists("NEWLINEVAR"));
}

TEST_F(DocumentQueryTest, ReadAllTakesTheRemainingLines) {
  Write("C:\\Data\\four.txt", "1\r\n2\r\n3\r\n4\r\n");
  EXPECT_EQ(ReadLine("#READALL\\C:\\Data\\four.txt"),
            Answer("1$NEWLINE$2$NEWLINE$3$NEWLINE$4", "TRUE"));
  EXPECT_EQ(ReadLine("C:\\Data\\four.txt"), Answer("1", "FALSE"));
  Set("FILE", "C:\\Data\\four.txt");
  EXPECT_EQ(ReadLine("#READALL\\$FILE$"), Answer("2$NEWLINE$3$NEWLINE$4", "TRUE"))
      << "after a partial read only the rest";
}

// Only one file is held open, so switching to b drops the place in a, and a starts again at a1.
TEST_F(DocumentQueryTest, AnotherFileReplacesTheOpenOne) {
  Write("C:\\Data\\a.txt", "a1\r\na2\r\n");
  Write("C:\\Data\\b.txt", "b1\r\nb2\r\n");
  EXPECT_EQ(ReadLine("C:\\Data\\a.txt"), Answer("a1", "FALSE"));
  EXPECT_EQ(ReadLine("C:\\Data\\b.txt"), Answer("b1", "FALSE"));
  EXPECT_EQ(ReadLine("C:\\Data\\a.txt"), Answer("a1", "FALSE"));
}

// The writer does not create a missing folder, so nothing is written until C:\Out exists. Every
// written line ends in CR LF.
TEST_F(DocumentQueryTest, WriteInsertsOrAppendsLines) {
  RunLine("Write to Text File", {"C:\\Out\\new.txt", "first", "FALSE"});
  EXPECT_EQ(Read("C:\\Out\\new.txt"), "<missing>") << "the folder does not exist";
  ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), "C:\\Out"));
  RunLine("Write to Text File", {"C:\\Out\\new.txt", "first", "FALSE"});
  EXPECT_EQ(Read("C:\\Out\\new.txt"), "first\r\n");

  Write("C:\\Out\\list.txt", "b\nc");
  // With NEWLINE set to a real CR LF, "d$NEWLINE$e" becomes two lines. TRUE inserts at the top and
  // FALSE appends, and the old LF breaks come back as CR LF with a final break added.
  Set("NEWLINE", "\r\n");
  Set("TOP", "TRUE");
  RunLine("Write to Text File", {"C:\\Out\\list.txt", "a", "$TOP$"});
  RunLine("Write to Text File", {"C:\\Out\\list.txt", "d$NEWLINE$e", "FALSE"});
  EXPECT_EQ(Read("C:\\Out\\list.txt"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
}

// A read-only attribute does not stop the write. The write also closes the reader, so the next
// read starts at the new first line "zero".
TEST_F(DocumentQueryTest, WriteClearsReadOnlyAndClosesTheReader) {
  Write("C:\\Out\\log.txt", "one\r\ntwo\r\n");
  ASSERT_TRUE(engine().FileSystem().SetAttributes("C:\\Out\\log.txt", platform::kAttrReadOnly));
  EXPECT_EQ(ReadLine("C:\\Out\\log.txt"), Answer("one", "FALSE"));
  RunLine("Write to Text File", {"c:\\out\\LOG.txt", "zero", "TRUE"});
  EXPECT_EQ(Read("C:\\Out\\log.txt"), "zero\r\none\r\ntwo\r\n");
  EXPECT_EQ(ReadLine("C:\\Out\\log.txt"), Answer("zero", "FALSE")) << "read from the start";
}

// Section and key match without regard to case, and the quotes around a value are removed. A
// 30000-character value reads back as 25999 characters. An empty section or key, a missing key and
// a missing file all give an empty answer.
TEST_F(DocumentQueryTest, IniValuesThroughTheProfileStringRules) {
  Write("C:\\Windows\\acme.ini",
        "[Main]\r\nName = \"Acme Tools\"\r\nLong=" + std::string(30000, 'v') + "\r\n");
  Write("C:\\Data\\settings.ini", "[Paths]\r\nTarget=C:\\Acme\r\n");
  Set("SECTION", "Paths");
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"C:\\Data\\settings.ini", "$SECTION$", "target", "C:\\Acme"},
      {"acme.ini", "main", "NAME", "Acme Tools"},  // a bare name is in the Windows folder
      {"acme.ini", "Main", "Long", std::string(25999, 'v')},
      {"C:\\Data\\settings.ini", "", "Target", ""},
      {"C:\\Data\\settings.ini", "Paths", "", ""},
      {"C:\\Data\\settings.ini", "Paths", "Missing", ""},
      {"C:\\Data\\missing.ini", "Paths", "Target", ""},
  };
  for (const Case& c : cases) {
    RunLine("Get INI File Settings", {"R", c.file, c.section, c.key});
    EXPECT_EQ(Get("R"), c.value) << c.file << " [" << c.section << "] " << c.key;
  }
}

// The document has two appSettings blocks, an add without a value, a remove element, and notes
// that mix CR LF and LF, hold inline markup and end in a UTF-8 character.
const char kConfig[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<configuration>\n"
    "  <appSettings>\n"
    "    <add key=\"a\" value=\"first\"/>\n"
    "    <add key=\"b\" value=\"second\"/>\n"
    "    <add key=\"c\"/>\n"
    "    <remove key=\"x\"/>\n"
    "  </appSettings>\n"
    "  <appSettings>\n"
    "    <add key=\"z\" value=\"later block\"/>\n"
    "  </appSettings>\n"
    "  <notes>line one\r\nline two\nline <b>three</b> caf\xC3\xA9</notes>\n"
    "</configuration>\n";

// Leading, trailing and doubled backslashes in the path are ignored, but element names are case
// sensitive. In the notes text, both kinds of line break become $NEWLINE$, the <b> markup is
// dropped, and the UTF-8 character comes back as the single byte 0xE9. A broken file, a missing
// file and an empty path all answer empty.
TEST_F(DocumentQueryTest, XmlElementPathsAndAttributes) {
  Write("C:\\Data\\app.config", kConfig);
  Write("C:\\Data\\broken.xml", "<configuration><appSettings></configuration>");
  struct Case {
    const char* file;
    const char* path;
    const char* attribute;
    std::string value;
  } cases[] = {
      // Siblings come last first; elements without the attribute are
      // passed over; only the first appSettings is looked into.
      {"C:\\Data\\app.config", "configuration\\appSettings\\add", "value", "second$NEWLINE$first"},
      {"C:\\Data\\app.config", "\\configuration\\\\appSettings\\add\\", "key",
       "c$NEWLINE$b$NEWLINE$a"},
      {"C:\\Data\\app.config", "configuration\\notes", "",
       "line one$NEWLINE$line two$NEWLINE$line three caf\xE9"},
      {"C:\\Data\\app.config", "configuration\\missing\\add", "key", ""},
      {"C:\\Data\\app.config", "Configuration\\appSettings\\add", "key", ""},
      {"C:\\Data\\app.config", "", "key", ""},
      {"C:\\Data\\broken.xml", "configuration", "", ""},
      {"C:\\Data\\missing.xml", "configuration", "", ""},
  };
  for (const Case& c : cases) {
    RunLine("Get XML File Settings", {"R", c.file, c.path, c.attribute});
    EXPECT_EQ(Get("R"), c.value) << c.path << " @" << c.attribute;
  }
  // The document element's text starts with the notes text, because no element before notes holds
  // any text.
  RunLine("Get XML File Settings", {"R", "C:\\Data\\app.config", "configuration", ""});
  EXPECT_EQ(Get("R").rfind("line one", 0), 0u) << "the document element's whole text";
}

// The "what" number picks the answer: 0 is the node's markup, 1 its name, 2 its value and 3 its
// text. Several results are joined by $NEWLINE$. Elements have no value, the two text nodes around
// <b> are both named #text, and in mode 3 the CR LF comes back as a plain LF.
TEST_F(DocumentQueryTest, XPathQueriesChainedByPlus) {
  Write("C:\\Data\\app.config", kConfig);
  struct Case {
    const char* query;
    int what;
    std::string value;
  } cases[] = {
      {"//add[@key='b']", 0, "<add key=\"b\" value=\"second\"/>"},
      {"//add[@key='b']", 1, "add"},
      {"//add[@key='b']", 2, ""},
      {"//add/@value", 1, "value$NEWLINE$value$NEWLINE$value"},
      {"//add/@value", 2, "first$NEWLINE$second$NEWLINE$later block"},
      {"//add/@key", 0, "key=\"a\"$NEWLINE$key=\"b\"$NEWLINE$key=\"c\"$NEWLINE$key=\"z\""},
      {"notes/text()", 1, "#text$NEWLINE$#text"},
      {"notes", 3, "line one\nline two\nline three caf\xE9"},
      // Each part looks from the first node the part before found.
      {"appSettings + add/@value", 2, "first$NEWLINE$second"},
      {"appSettings[2] + add/@value", 2, "later block"},
      {" appSettings + nothing + add [@key = 'c'] /@key ", 3, "c"},
      {"nothing", 3, ""},
      {"count(//add)", 3, ""},
      {"//add[", 3, ""},
  };
  for (const Case& c : cases) {
    // Two results show how parts chain: a part that finds nothing is passed over, as " appSettings
    // + nothing + ..." still answers "c", and spaces around the parts are ignored. A query that
    // finds no nodes, a count() and a malformed query all answer empty.
    RunLine("Evaluate XPath Query", {"C:\\Data\\app.config", c.query, "R", std::to_string(c.what)});
    EXPECT_EQ(Get("R"), c.value) << c.query << " / " << c.what;
  }
  RunLine("Evaluate XPath Query", {"C:\\Data\\missing.xml", "//add", "R", "1"});
  EXPECT_EQ(Get("R"), "");
  // The "what" parameter must be a number; "name" makes the command throw ScriptError.
  EXPECT_THROW(RunLine("Evaluate XPath Query", {"C:\\Data\\app.config", "//add", "R", "name"}),
               ScriptError);
}

// Documents from outside are read without ever failing the engine: any
// answer will do, but the process must survive it.
TEST(XmlDocumentTest, HostileDocumentsAnswerWithoutFailing) {
  // 100000 nested elements around one piece of text. Both readers must still reach "text" without
  // running out of stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "text";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  EXPECT_EQ(XmlElementValues(deep, "a", ""), "text");
  EXPECT_EQ(XPathResults(deep, "/", 3), "text");
  // Every element's text and markup hold all below it: the answers stop
  // at their limits instead of growing with the square of the document.
  for (int what : {0, 3}) {
    // The markup (0) and text (3) of all 100000 nested elements would grow with the square of the
    // depth. The answer must stay non-empty and below 32 MiB.
    std::string all = XPathResults(deep, "//a", what);
    EXPECT_GT(all.size(), 0u);
    EXPECT_LT(all.size(), 32u * 1024 * 1024);
  }
  // Only survival is checked here: the answers to these byte sequences are not compared.
  for (const std::string& junk :
       {std::string(), std::string("\0\0\0", 3), std::string("<a"), std::string("<?xml?><a/>"),
        std::string("\xFF\xFE<\0a\0/\0>\0", 10), std::string("<a><![CDATA[x]]></a>")}) {
    XmlElementValues(junk, "a", "");
    XPathResults(junk, "//a | //@*", 0);
  }
  // 5000 open parentheses make a query that answers empty instead of failing.
  EXPECT_EQ(XPathResults("<a/>", std::string(5000, '(') + "a", 1), "");
}

}  // namespace
}  // namespace qm
