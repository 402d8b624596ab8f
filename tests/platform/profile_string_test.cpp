/*
 * Tests the sandbox's INI profile helpers: finding a key in a section, copying a value into a
 * sized buffer, and rewriting a whole file with a key set or removed. It also tests the machine's
 * IniFiles object, which applies these helpers to files on the sandbox drive. The pure helpers
 * take the file's bytes and a code page and return a new string or nullopt, so each case compares
 * exact text. One test passes the writer's output back to the reader and the remover, so both must
 * agree on which line a key lives on. The machine test uses MachineTest's ReadHost and Drive to
 * see the bytes a guest path maps to on the host.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "sandbox/sandbox_ini_files.h"

namespace qm::platform::sandbox {
namespace {

// Every lookup in this file passes the Windows-1252 code page, so the non-ASCII bytes in the test
// files are compared and case-folded the same way each time.
std::optional<std::string> Find(std::string_view file, std::string_view section,
                                std::string_view key) {
  return FindProfileValue(file, section, key, CodePage::Windows1252());
}

TEST(ProfileStringTest, LookupFollowsTheSystemRules) {
  // The file mixes CRLF and LF line ends and has a key before any section. It also has a repeated
  // section name in other case, a header without its closing bracket and a section with non-ASCII
  // names, so each case below reaches one rule.
  const std::string file =
      "top=before any section\r\n"
      "[Main]\r\n"
      "  Name  =  Acme Tools  \r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      ";Comment=hidden\r\n"
      "Path=C:\\a=b\r\n"
      "name=second of the name\r\n"
      "[ Spaced ]\n"
      "Key=spaced section\n"
      "[main]\n"
      "Late=in the second Main\n"
      "[Broken\n"
      "Key=under a broken header\n"
      "[Caf\xE9]\n"
      "\xC9t\xE9=accents\n";
  // A case names the section and key as a caller would pass them, with nullopt meaning not found.
  // The cases show that names match regardless of case and surrounding spaces, and that the first
  // matching line wins: " name " finds "Acme Tools", not "second of the name". Lines without '='
  // and lines starting with ';' are not keys. A value is split only at its first '=', and
  // non-ASCII letters fold case through the code page.
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"Main", "Name", "Acme Tools"},
      {"MAIN", " name ", "Acme Tools"},
      {"Main", "Empty", ""},
      {"Main", "NoEquals", std::nullopt},
      {"Main", ";Comment", std::nullopt},
      {"Main", "Path", "C:\\a=b"},
      {"Main", "Late", std::nullopt},  // only the first section of a name counts
      {"Spaced", "Key", "spaced section"},
      {"", "top", std::nullopt},
      {"Spaced", "Missing", std::nullopt},
      {"Missing", "Key", std::nullopt},
      {"Spaced", "Key", "spaced section"},
      {"caf\xC9", "\xE9T\xC9", "accents"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(file, c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

// The UTF-16LE file is built by following each byte with a zero byte behind the FF FE mark. Both
// the UTF-16 value and the two-byte UTF-8 sequence after the EF BB BF mark come back as the same
// single code-page byte.
TEST(ProfileStringTest, UnicodeFilesAreReadThroughTheirByteOrderMark) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[S]\r\nK=v\xE9")) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(Find(utf16, "S", "K"), "v\xE9");
  EXPECT_EQ(Find("\xEF\xBB\xBF[S]\nK=caf\xC3\xA9", "S", "K"), "caf\xE9");
}

// The buffer size leaves room for a terminator, so 4 keeps three characters and 0 keeps none. Only
// a matching pair of quotes around the value is removed; a lone quote or mixed quotes stay. The
// quoted six-letter value gives six characters with a buffer of 8 and with a buffer of 7.
TEST(ProfileStringTest, CopyCutsToTheBufferAndStripsOnePairOfQuotes) {
  struct Case {
    const char* value;
    size_t buffer;
    const char* copy;
  } cases[] = {
      {"\"quoted\"", 100, "quoted"},
      {"'single'", 100, "single"},
      {"\"mixed'", 100, "\"mixed'"},
      {"\"", 100, "\""},
      {"\"\"", 100, ""},
      {"abcdef", 4, "abc"},
      {"\"abcdef\"", 4, "abc"},
      {"\"abcdef\"", 8, "abcdef"},
      {"\"abcdef\"", 7, "abcdef"},  // the closing quote was cut: nothing to strip
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyProfileValue(c.value, c.buffer), c.copy) << c.value << " " << c.buffer;
  }
}

// WithKey returns the whole rewritten file, or nullopt when the write is refused.
std::optional<std::string> WithKey(std::string_view file, std::string_view section,
                                   std::string_view key, std::string_view value) {
  return ProfileFileWithKey(file, section, key, value, CodePage::Windows1252());
}

TEST(ProfileStringTest, WritingChangesOnlyTheLineOfTheKey) {
  const std::string file =
      "; settings\r\n"
      "[Main]\r\n"
      "  Name  =  old \r\n"
      ";Name=commented\r\n"
      "Other=1\r\n"
      "\r\n"
      "[Next]\n"
      "A=b";
  // When the key exists, its whole line is replaced, leading spaces and old value included. The
  // new line uses the file's own spelling of the key: "NAME" on "  Name  =  old " gives
  // "Name=new", and the line's CRLF is kept. The commented ";Name" line is left alone. A new key
  // is inserted as CRLF plus "key=value" right after the text of the section's last non-blank
  // line, so "Other=1\r\n\r\n" becomes "Other=1\r\nAdded=x\r\n\r\n".
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string written;
  } cases[] = {
      {"main", "NAME", "new",
       "; settings\r\n[Main]\r\nName=new\r\n;Name=commented\r\nOther=1\r\n\r\n[Next]\nA=b"},
      // A new key goes after the section's last line, before the blank one.
      {"Main", "Added", "x",
       "; settings\r\n[Main]\r\n  Name  =  old \r\n;Name=commented\r\nOther=1\r\nAdded=x\r\n"
       "\r\n[Next]\nA=b"},
      // The last section ends without a line break: so does the new line.
      {"Next", "C", "d",
       "; settings\r\n[Main]\r\n  Name  =  old \r\n;Name=commented\r\nOther=1\r\n\r\n[Next]\nA=b"
       "\r\nC=d"},
      {"New", "K", "v",
       "; settings\r\n[Main]\r\n  Name  =  old \r\n;Name=commented\r\nOther=1\r\n\r\n[Next]\nA=b"
       "\r\n[New]\r\nK=v\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithKey(file, c.section, c.key, c.value), c.written) << c.section << "/" << c.key;
  }
  // An empty file gets the section header and the key, each ended by CRLF.
  EXPECT_EQ(WithKey("", "S", "K", "v"), "[S]\r\nK=v\r\n");
  // A CR or LF in the value, key or section would end the line early in the rewritten file, so
  // each of the three places is refused with nullopt.
  for (const char* broken : {"a\rb", "a\nb"}) {
    EXPECT_EQ(WithKey(file, "Main", "Name", broken), std::nullopt);
    EXPECT_EQ(WithKey(file, "Main", broken, "v"), std::nullopt);
    EXPECT_EQ(WithKey(file, broken, "Name", "v"), std::nullopt);
  }
}

// Whatever the writer wrote, the reader reads back, in files laid out in
// every way the reader knows.
TEST(ProfileStringTest, TheReaderFindsWhatTheWriterWrote) {
  // The layouts are: empty, a header with no line end, duplicate keys with the section repeated in
  // other case, a broken header above the real one, CR-only line ends with a spaced header, and
  // UTF-8 with a mark. The writer must change the same line the reader finds; in the third file
  // that is "Name=first", not "third".
  const std::string files[] = {
      "",
      "[Main]",
      "[Main]\nName=first\nName=second\n[main]\nName=third\n",
      "[Broken\nName=x\n[Main]\r\n;Name=no\r\n",
      "[Other]\rName=1\r[ Main ]\rName=2",
      "\xEF\xBB\xBF[Main]\nName=caf\xC3\xA9\n",
  };
  for (const std::string& file : files) {
    // The value holds a non-ASCII byte and an inner space, so losing the code-page conversion or
    // trimming inside the value would fail the read-back.
    auto written = WithKey(file, "MAIN", "name", "v\xE9 1");
    ASSERT_TRUE(written) << file;
    EXPECT_EQ(Find(*written, "Main", "Name"), "v\xE9 1") << file;
    auto removed = ProfileFileWithoutKey(*written, "main", "NAME", CodePage::Windows1252());
    ASSERT_TRUE(removed) << file;
    // The test uses EXPECT_NE rather than nullopt because other Name lines can remain. In the
    // third file the written line replaced "Name=first", so after removing it the reader finds
    // "second".
    EXPECT_NE(Find(*removed, "Main", "Name"), "v\xE9 1") << file;
  }
}

// The key's line goes together with its own line end. When the key is the last line and has no
// line end, the LF before it stays: "[S]\nA=1\nB=2" minus B gives "[S]\nA=1\n". A missing key or
// section gives nullopt.
TEST(ProfileStringTest, DeletingRemovesTheLineWithItsLineEnd) {
  const CodePage& cp = CodePage::Windows1252();
  EXPECT_EQ(ProfileFileWithoutKey("[S]\r\nA=1\r\nB=2\r\n", "s", "a", cp), "[S]\r\nB=2\r\n");
  EXPECT_EQ(ProfileFileWithoutKey("[S]\nA=1\nB=2", "S", "B", cp), "[S]\nA=1\n");
  EXPECT_EQ(ProfileFileWithoutKey("[S]\nA=1\n", "S", "Missing", cp), std::nullopt);
  EXPECT_EQ(ProfileFileWithoutKey("[T]\nA=1\n", "S", "A", cp), std::nullopt);
}

TEST(ProfileStringTest, AUnicodeFileStaysUnicodeWithCharactersTheCodePageLacks) {
  // "[S]\r\nK=old\r\nX=\u4E2D\r\n" in UTF-16LE.
  auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  };
  // The file stays UTF-16 and the line holding the character keeps its bytes. The new value's
  // code-page byte is written as its UTF-16 unit.
  auto written = WithKey(utf16(u"[S]\r\nK=old\r\nX=\u4E2D\r\n"), "S", "K", "n\xE9w");
  EXPECT_EQ(written, utf16(u"[S]\r\nK=n\u00E9w\r\nX=\u4E2D\r\n"));
  // In the UTF-8 file the new line goes after the last line's text, before that line's LF. That
  // gives "\r\nK=..." followed by the original "\n", with the value turned into UTF-8.
  EXPECT_EQ(WithKey("\xEF\xBB\xBF[S]\nX=\xE4\xB8\xAD\n", "S", "K", "\xE9"),
            "\xEF\xBB\xBF[S]\nX=\xE4\xB8\xAD\r\nK=\xC3\xA9\n");
}

// The fixture provides a sandbox machine whose drive and profile files live in a host folder.
class IniWriteTest : public MachineTest {};

TEST_F(IniWriteTest, WritesGoThroughTheMachinesFiles) {
  IniFiles& ini = Machine().IniFiles();
  // A bare name is the Windows folder's, for the writer as for the reader.
  ASSERT_TRUE(ini.WriteString("acme.ini", "Setup", "Path", "C:\\Acme"));
  // A new file gets CRLF line ends, as an empty input does in ProfileFileWithKey.
  EXPECT_EQ(ReadHost(Drive("Windows/acme.ini")), "[Setup]\r\nPath=C:\\Acme\r\n");
  // The file, section and key are given in other case; "" is the default and 100 is the buffer
  // size.
  EXPECT_EQ(ini.ReadString("ACME.INI", "setup", "path", "", 100), "C:\\Acme");
  ASSERT_TRUE(ini.DeleteKey("acme.ini", "Setup", "Path"));
  // Removing the section's only key leaves the header in place.
  EXPECT_EQ(ReadHost(Drive("Windows/acme.ini")), "[Setup]\r\n");
  // Deleting a key that is already gone, or deleting from a file that does not exist, still
  // reports success.
  EXPECT_TRUE(ini.DeleteKey("acme.ini", "Setup", "Path"));
  EXPECT_TRUE(ini.DeleteKey("C:\\none.ini", "Setup", "Path"));

  // A write into a folder that does not exist fails with path not found.
  EXPECT_EQ(ini.WriteString("C:\\Missing\\a.ini", "S", "K", "v").Error(), kErrorPathNotFound);
  ASSERT_TRUE(ini.WriteString("C:\\ro.ini", "S", "K", "v"));
  // The read-only attribute is set through the machine's file system, so the write is refused with
  // access denied and the file keeps its content.
  ASSERT_TRUE(Machine().FileSystem().SetAttributes("C:\\ro.ini", kAttrReadOnly));
  EXPECT_EQ(ini.WriteString("C:\\ro.ini", "S", "K", "w").Error(), kErrorAccessDenied);
  // A line break in the value is refused with invalid parameter, matching the nullopt from
  // ProfileFileWithKey.
  EXPECT_EQ(ini.WriteString("C:\\x.ini", "S", "K", "two\nlines").Error(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace qm::platform::sandbox
