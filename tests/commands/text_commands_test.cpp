/*
 * Runs the script's text commands (Evaluate Expression, Mathematics, Parse String, Replace String,
 * Convert Case, Extract Path and Convert Path) through the ScriptTest fixture and checks what they
 * store. Each test seeds variables with Set, runs one command with RunLine and its parameter list,
 * then reads results back with Get, Exists or the engine's random generator fields. The random
 * test depends on line order, because the generator's multiplier, increment and state persist in
 * the engine between command lines. The Convert Path tests first build folders and files in the
 * engine's file system so that names can be looked up there.
 */
#include "commands/text_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/file_system.h"
#include "script/script_error.h"
#include "script_fixture.h"

namespace qm {
namespace {

using TextCommandTest = ScriptTest;

TEST_F(TextCommandTest, EvaluateExpressionQuotesValuesAndWritesTheWord) {
  Set("VERSION", "6");
  Set("EDITION", "PRO");
  // The target is given here as the reference $OK$ and below as the bare name OK, and both write
  // the variable OK. Here 6 >= 5 and PRO = PRO, so the word is TRUE.
  RunLine("Evaluate Expression", {R"($VERSION$ >= "5" and $EDITION$ = "PRO")", "$OK$"});
  EXPECT_EQ(Get("OK"), "TRUE");
  // "6" > "10" yields FALSE, so quoted numbers are compared as numbers; as text, "6" would sort
  // after "10".
  RunLine("Evaluate Expression", {R"($VERSION$ > "10")", "OK"});
  EXPECT_EQ(Get("OK"), "FALSE");
  // An undefined reference stays as written and is no operand.
  RunLine("Evaluate Expression", {R"($UNDEFINED$ = "x")", "OK"});
  EXPECT_EQ(Get("OK"), "ERROR");
  // Quotes inside a value are not doubled.
  Set("QUOTED", "a\"b");
  // The unmatched quote from QUOTED breaks the expression, so the stored word is ERROR rather than
  // FALSE.
  RunLine("Evaluate Expression", {R"($QUOTED$ = "a")", "OK"});
  EXPECT_EQ(Get("OK"), "ERROR");
  Set("BIG", "99999999999");
  // Unlike a malformed expression, this oversized value makes the command throw ScriptError
  // instead of storing ERROR.
  EXPECT_THROW(RunLine("Evaluate Expression", {R"($BIG$ = "1")", "FRESH"}), ScriptError);
  EXPECT_TRUE(Exists("FRESH"));  // created before the evaluation
}

TEST_F(TextCommandTest, MathematicsOperations) {
  struct Case {
    const char* a;
    const char* b;
    const char* op;
    // The result is a std::string so that the row for 1 << 63 can be built from the int64_t
    // minimum.
    std::string result;
  } cases[] = {
      {"7", "5", "0", "12"},
      {"7", "5", "1", "2"},
      {"-7", "5", "2", "-35"},
      {"-7", "2", "3", "-3"},  // toward zero
      {"-7", "2", "4", "-1"},  // sign of A
      {"7", "-2", "4", "1"},
      {"12", "10", "5", "8"},
      {"12", "10", "6", "14"},
      {"12", "10", "7", "6"},
      {"1", "4", "8", "16"},
      {"1", "63", "8", std::to_string(std::numeric_limits<int64_t>::min())},
      {"1", "64", "8", "0"},
      {"1", "-1", "8", "0"},
      {"-1", "60", "9", "15"},  // zeros come in from the left
      {"5", "", "10", "-6"},
      {"$FF", "1", "0", "256"},  // operands may be hexadecimal
      {"A", "", "11", "65"},
      {"\xE9t\xE9", "", "11", "233"},
      {"", "", "11", ""},
      {"321", "", "12", "A"},  // low 8 bits: 321 = 256 + 65
      // 64-bit wrap-around, and the one division that overflows.
      {"9223372036854775807", "1", "0", "-9223372036854775808"},
      {"-9223372036854775808", "1", "1", "9223372036854775807"},
      {"-9223372036854775808", "-1", "3", "-9223372036854775808"},
      {"-9223372036854775808", "-1", "4", "0"},
      // Failures store the empty text.
      {"7", "0", "3", ""},
      {"7", "0", "4", ""},
      {"x", "1", "0", ""},
      {"1", "y", "0", ""},
      {"1", "1", "add", ""},
      {"1", "1", "16", ""},
      {"1", "1", "-1", ""},
      {"99999999999999999999", "1", "0", ""},
  };
  for (const Case& c : cases) {
    // Presetting R to "stale" proves that each failing row overwrites R with the empty text
    // instead of leaving the old value.
    Set("R", "stale");
    RunLine("Mathematics", {c.a, c.b, c.op, "R"});
    EXPECT_EQ(Get("R"), c.result) << c.a << " op " << c.op << " " << c.b;
  }
}

TEST_F(TextCommandTest, MathematicsOperandsAreExpandedAndOnlyReadWhenUsed) {
  Set("A", "40");
  Set("B", "2");
  // Both operands and the target name go through expansion, so $SUM$ names the variable SUM.
  RunLine("Mathematics", {"$A$", "$B$", "0", "$SUM$"});
  EXPECT_EQ(Get("SUM"), "42");
  // Operation 10 does not read B, so a B that is no number does no harm.
  RunLine("Mathematics", {"0", "not a number", "10", "NOT"});
  // The result is not 0, which is -1.
  EXPECT_EQ(Get("NOT"), "-1");
}

TEST_F(TextCommandTest, RandomGeneratorStartsAtZeroAndIsSharedAcrossLines) {
  // Unseeded, every value is 0.
  for (int i = 0; i < 3; ++i) {
    // Operation 15 draws a value; with the multiplier, increment and state all unseeded, 0 * 0 + 0
    // gives 0 each time.
    RunLine("Mathematics", {"100", "", "15", "R"});
    EXPECT_EQ(Get("R"), "0");
  }
  // Operation 13 stores A + B as its result, here 5 + 3 = 8.
  RunLine("Mathematics", {"5", "3", "13", "R"});  // multiplier 5, increment 3
  EXPECT_EQ(Get("R"), "8");
  // Operation 14 sets the state to A; an empty target name means nothing is stored.
  RunLine("Mathematics", {"7", "", "14", ""});  // state 7, no result needed
  EXPECT_EQ(engine().random.state, 7);
  // x = 5 * 7 + 3 = 38; state = 38 mod 32767; result 38 mod 10.
  RunLine("Mathematics", {"10", "", "15", "R"});
  EXPECT_EQ(Get("R"), "8");
  EXPECT_EQ(engine().random.state, 38);
  // x = 5 * 38 + 3 = 193.
  RunLine("Mathematics", {"1000", "", "15", "R"});
  EXPECT_EQ(Get("R"), "193");
  // 32-bit wrap: 0x7FFFFFFF * 2 + 0 = -2; state -2, results keep the sign.
  RunLine("Mathematics", {"2", "0", "13", "R"});
  RunLine("Mathematics", {"2147483647", "", "14", "R"});
  EXPECT_EQ(Get("R"), "2147483647");
  RunLine("Mathematics", {"1000", "", "15", "R"});
  // The remainder keeps the dividend's sign, so the wrapped -2 stays -2 both for the state (mod
  // 32767) and for the result (mod 1000).
  EXPECT_EQ(Get("R"), "-2");
  EXPECT_EQ(engine().random.state, -2);
  // Seeding keeps the low 32 bits; A = 0 for the next value fails.
  RunLine("Mathematics", {"4294967297", "4294967298", "13", "R"});
  EXPECT_EQ(Get("R"), "8589934595");
  EXPECT_EQ(engine().random.multiplier, 1);
  EXPECT_EQ(engine().random.increment, 2);
  RunLine("Mathematics", {"0", "", "15", "R"});
  EXPECT_EQ(Get("R"), "");
}

// Modes: 0 splits at the first delimiter and 1 at the last; 2 takes a count of characters from the
// left and 3 from the right. Mode 4 and a non-numeric count store empty on both sides.
TEST_F(TextCommandTest, ParseStringModes) {
  struct Case {
    const char* source;
    const char* delimiter;
    const char* mode;
    const char* trim;
    const char* ignoreCase;
    const char* left;
    const char* right;
  } cases[] = {
      {"a,b,c", ",", "0", "", "", "a", "b,c"},
      {"a,b,c", ",", "1", "", "", "a,b", "c"},
      {"a,b,c", ";", "0", "", "", "a,b,c", ""},
      {"a,b,c", ";", "1", "", "", "", "a,b,c"},
      {"a,b,c", "", "0", "", "", "a,b,c", ""},
      {"a,b,c", "", "1", "", "", "", "a,b,c"},
      {"one::two::three", "::", "0", "", "", "one", "two::three"},
      {"one::two::three", "::", "1", "", "", "one::two", "three"},
      {"aXbxc", "x", "0", "", "", "aXb", "c"},
      {"aXbxc", "x", "0", "", "TRUE", "a", "bxc"},
      {"aXbxc", "X", "1", "", "TRUE", "aXb", "c"},
      {"abcdef", "2", "2", "", "", "ab", "cdef"},
      {"abcdef", "0", "2", "", "", "", "abcdef"},
      {"abcdef", "9", "2", "", "", "abcdef", ""},
      {"abcdef", "-2", "2", "", "", "", "abcdef"},
      {"abcdef", "2", "3", "", "", "abcd", "ef"},
      {"abcdef", "6", "3", "", "", "", "abcdef"},
      {"abcdef", "0", "3", "", "", "abcdef", ""},
      {"abcdef", "9", "3", "", "", "", "abcdef"},
      {"abcdef", "two", "2", "", "", "", ""},
      {"abcdef", "two", "3", "", "", "", ""},
      {"abcdef", "", "2", "", "", "", ""},
      {"abcdef", "b", "4", "", "", "", ""},
      {" a , b ", ",", "0", "TRUE", "", "a", "b"},
      {" a , b ", ",", "0", "", "", " a ", " b "},
      // Both parameters are path-expanded: doubled backslashes fold.
      {"C:\\\\dir\\\\file", "\\", "1", "", "", "C:\\dir", "file"},
  };
  for (const Case& c : cases) {
    // Parameters in order: source, delimiter, left name, right name, mode, trim, ignore case.
    RunLine("Parse String", {c.source, c.delimiter, "L", "R", c.mode, c.trim, c.ignoreCase});
    EXPECT_EQ(Get("L"), c.left) << c.source << " / " << c.delimiter << " mode " << c.mode;
    EXPECT_EQ(Get("R"), c.right) << c.source << " / " << c.delimiter << " mode " << c.mode;
  }
}

TEST_F(TextCommandTest, ParseStringVariablesAndModeErrors) {
  Set("SRC", "key=value");
  RunLine("Parse String", {"$SRC$", "=", "$KEY$", "", "0", "", ""});
  EXPECT_EQ(Get("KEY"), "key");
  RunLine("Parse String", {"$SRC$", "=", "", "VALUE", "0", "", ""});
  EXPECT_EQ(Get("VALUE"), "value");
  // A mode that is no number throws, whereas the numeric but unknown mode 4 only stores empty
  // texts.
  EXPECT_THROW(RunLine("Parse String", {"a,b", ",", "NEWL", "NEWR", "zero", "", ""}), ScriptError);
  // The variables exist already when the mode fails.
  EXPECT_TRUE(Exists("NEWL"));
  EXPECT_TRUE(Exists("NEWR"));
}

TEST_F(TextCommandTest, ReplaceString) {
  struct Case {
    const char* value;
    const char* find;
    const char* replacement;
    const char* ignoreCase;
    const char* all;
    const char* result;
  } cases[] = {
      {"a-b-c", "-", "+", "", "", "a+b-c"},
      {"a-b-c", "-", "+", "", "TRUE", "a+b+c"},
      {"aXbxc", "x", "_", "", "TRUE", "aXb_c"},
      {"aXbxc", "x", "_", "TRUE", "TRUE", "a_b_c"},
      {"aXbxc", "x", "_", "TRUE", "", "a_bxc"},
      {"abc", "", "_", "", "TRUE", "abc"},
      {"abc", "abcd", "_", "", "TRUE", "abc"},
      {"aaa", "a", "aa", "", "TRUE", "aaaaaa"},
      {"", "a", "b", "", "TRUE", ""},
      // Line breaks turn into markers in the value, the find text and the replacement.
      {"one\r\ntwo", "two", "2", "", "", "one$NEWLINE$2"},
      {"one\r\ntwo", "\r\n", " ", "", "", "one two"},
      {"one two", " ", "\r\n", "", "", "one$NEWLINE$two"},
  };
  for (const Case& c : cases) {
    Set("V", c.value);
    // Parameters are the variable name, find text, replacement, ignore case and replace all; an
    // empty find text or one longer than the value changes nothing.
    RunLine("Replace String", {"V", c.find, c.replacement, c.ignoreCase, c.all});
    EXPECT_EQ(Get("V"), c.result) << c.value << ": " << c.find << " -> " << c.replacement;
  }
  // The name may be a reference, the texts are expanded.
  Set("V", "Hello NAME");
  Set("WHO", "World");
  RunLine("Replace String", {"$V$", "NAME", "$WHO$", "", ""});
  EXPECT_EQ(Get("V"), "Hello World");
  // A stored marker comes back as a line break through NEWLINE.
  Set("NEWLINE", "\r\n");
  Set("V", "x\r\ny");
  RunLine("Replace String", {"V", "x", "z", "", ""});
  // Expanding $V$ turns the stored $NEWLINE$ marker back into CR LF through the NEWLINE variable,
  // so only "x" was replaced.
  EXPECT_EQ(engine().variables.ExpandVariables("$V$"), "z\r\ny");
}

TEST_F(TextCommandTest, ConvertCase) {
  Set("V", "Caf\xE9 \\\\Share");
  // TRUE converts to upper case; \xE9 becomes \xC9, so bytes are cased as single-byte Latin
  // characters, and the doubled backslash folds to one.
  RunLine("Convert Case", {"V", "TRUE"});
  EXPECT_EQ(Get("V"), "CAF\xC9 \\SHARE");
  RunLine("Convert Case", {"V", "FALSE"});
  EXPECT_EQ(Get("V"), "caf\xE9 \\share");
  Set("W", "$V$!");
  // "-1" counts as upper case, and W's reference to V is expanded before the case is changed.
  RunLine("Convert Case", {"W", "-1"});
  EXPECT_EQ(Get("W"), "CAF\xC9 \\SHARE!");
}

TEST_F(TextCommandTest, ExtractPathParts) {
  struct Case {
    const char* path;
    const char* part;
    const char* result;
  } cases[] = {
      {"C:\\x.tar.t", "1", "x.tar"},
      {"C:\\dir\\sub\\file.txt", "0", "file.txt"},
      {"C:\\dir\\sub\\file.txt", "1", "file"},
      {"C:\\dir\\sub\\file.txt", "2", "txt"},
      {"C:\\dir\\sub\\file.txt", "3", "C:\\dir\\sub\\"},
      {"C:\\dir\\sub\\file.txt", "4", "C:\\dir\\"},
      {"C:\\dir\\sub\\file.txt", "5", "C:\\"},
      {"C:\\dir\\sub\\", "0", ""},
      {"C:\\dir\\sub\\", "3", "C:\\dir\\sub\\"},
      {"C:\\dir\\sub\\", "4", "C:\\dir\\"},
      {"C:file.txt", "0", "file.txt"},
      {"C:file.txt", "3", "C:\\"},
      {"C:\\file", "2", ""},
      {"C:\\dir.d\\file", "2", ""},
      {"file.txt", "3", ""},
      {"\\\\server\\share\\dir\\f.txt", "5", "\\\\server\\share\\"},
      {"\\\\server\\share\\dir\\f.txt", "3", "\\\\server\\share\\dir\\"},
      // Collapsing the pairs folds even the leading pair; the stored value kept it.
      {"\\\\server\\share\\f.txt", "6", "\\server\\share\\f.txt"},
      {"C:\\\\a\\\\b", "6", "C:\\a\\b"},
      {"C:\\\\a\\\\b", "7", "C:\\a\\b"},
      {"\\\\server\\share\\f.txt", "9", "\\\\server\\share\\f.txt"},
  };
  for (const Case& c : cases) {
    Set("P", c.path);
    RunLine("Extract Path", {"P", c.part});
    EXPECT_EQ(Get("P"), c.result) << c.path << " part " << c.part;
  }
  Set("P", "C:\\a");
  // A part that is no number throws instead of storing a result.
  EXPECT_THROW(RunLine("Extract Path", {"P", "name"}), ScriptError);
}

TEST_F(TextCommandTest, ConvertPathOnTheMachine) {
  platform::FileSystem& fs = engine().FileSystem();
  ASSERT_TRUE(platform::ForceDirectories(fs, "C:\\Program Files\\Acme Tools\\Bin"));
  ASSERT_TRUE(platform::WriteWholeFile(fs, "C:\\Program Files\\Acme Tools\\Bin\\Read Me.txt", "x"));
  ASSERT_TRUE(platform::ForceDirectories(fs, "C:\\Setup\\Data"));
  Set("EXEDIR", "C:\\Setup\\");
  Set("SETUPPATH", "$EXEDIR$");
  struct Case {
    const char* path;
    const char* shortForm;
    const char* result;
  } cases[] = {
      {"c:\\program files\\acme tools\\bin\\read me.txt", "FALSE",
       "c:\\Program Files\\Acme Tools\\Bin\\Read Me.txt"},
      {"C:\\PROGRA~1\\ACMETO~1\\BIN\\README~1.TXT", "FALSE",
       "C:\\Program Files\\Acme Tools\\Bin\\Read Me.txt"},
      {"C:\\Program Files\\Acme Tools\\Bin\\Read Me.txt", "TRUE",
       "C:\\PROGRA~1\\ACMETO~1\\Bin\\README~1.TXT"},  // "Bin" is its own short name
      {"\"C:\\Program Files\\Acme Tools\\\"", "FALSE", ""},  // quotes make no path
      {"C:\\Program Files\\Acme Tools\\", "FALSE", "C:\\Program Files\\Acme Tools"},
      {"C:\\Program Files\\.\\Acme Tools\\Bin\\..\\Bin", "FALSE",
       "C:\\Program Files\\Acme Tools\\Bin"},
      {"C:/Program Files/Acme Tools", "FALSE", "C:\\Program Files\\Acme Tools"},
      {"C:\\Program Files\\\\Acme Tools", "FALSE", "C:\\Program Files\\Acme Tools"},
      {"C:\\", "FALSE", "C:\\"},
      // Relative paths are found from the setup folder.
      {"data", "FALSE", "C:\\Setup\\Data"},
      {"..\\Program Files", "FALSE", "C:\\Program Files"},
      {"C:\\Program Files\\Missing", "FALSE", ""},
      {"C:\\Program Files\\Missing", "TRUE", ""},
  };
  for (const Case& c : cases) {
    Set("P", c.path);
    RunLine("Convert Path", {"P", c.shortForm});
    EXPECT_EQ(Get("P"), c.result) << c.path << " short " << c.shortForm;
  }
}

TEST_F(TextCommandTest, ConvertPathExpandsEnvironmentReferences) {
  platform::FileSystem& fs = engine().FileSystem();
  ASSERT_TRUE(platform::ForceDirectories(fs, "C:\\Tools"));
  // QMTOOLS is set in the machine environment, not as a script variable, so %QMTOOLS% is expanded
  // from there.
  ASSERT_TRUE(engine().Machine().Environment().Set("QMTOOLS", "C:\\TOOLS"));
  Set("P", "%QMTOOLS%");
  RunLine("Convert Path", {"P", "FALSE"});
  // Expansion gives C:\TOOLS, and the lookup then replaces it with the folder's casing on disk.
  EXPECT_EQ(Get("P"), "C:\\Tools");
}

}  // namespace
}  // namespace qm
