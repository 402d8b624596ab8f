#include <gtest/gtest.h>

#include "sandbox/sandbox_ini_files.h"

namespace qm::platform::sandbox {
namespace {

std::optional<std::string> Find(std::string_view file, std::string_view section,
                                std::string_view key) {
  return FindProfileValue(file, section, key, CodePage::Windows1252());
}

TEST(ProfileStringTest, LookupFollowsTheSystemRules) {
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

TEST(ProfileStringTest, UnicodeFilesAreReadThroughTheirByteOrderMark) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[S]\r\nK=v\xE9")) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(Find(utf16, "S", "K"), "v\xE9");
  EXPECT_EQ(Find("\xEF\xBB\xBF[S]\nK=caf\xC3\xA9", "S", "K"), "caf\xE9");
}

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

}  // namespace
}  // namespace qm::platform::sandbox
