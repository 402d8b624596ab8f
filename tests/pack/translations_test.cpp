/*
 * Tests how a project's translations.txt becomes generated support files: one table per language,
 * a table of original texts, a map of dialog files and a key file whose rows line up with all of
 * them. The fixture writes a fresh project folder for each Generated call under a temporary root,
 * reads it with ReadProject and collects the support files by name. Error cases expect a PackError
 * whose message names the translations.txt line. The last test runs a whole BuildPackage to check
 * where the tables and the engine messages end up.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "pack_error.h"
#include "package.h"
#include "project.h"
#include "project_text.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

class TranslationsTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place, so the buffer has to be writable and root_
  // takes the edited text; a null result stops the test before root_ is set.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm-translations-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // Removes every project folder written under root_, and any BuildPackage output there too.
  void TearDown() override { fs::remove_all(root_); }

  // The project's generated files by name.
  Files Generated(const std::string& translations, const std::string& script = kScript,
                  const std::string& settings = "") {
    // Each call gets its own numbered folder (p1, p2, ...), so a test that calls Generated several
    // times never reads files from an earlier call.
    const fs::path folder = root_ / ("p" + std::to_string(++counter_));
    fs::create_directories(folder);
    // settings is appended after the fixed keys, so a test can add keys such as title.
    WriteFileBytes(folder / "project.ini",
                   "product-code = {11111111-2222-3333-4444-555555555555}\n"
                   "revision-code = {11111111-2222-3333-4444-666666666666}\n"
                   "title = Sample\n"
                   "default-language = English\n"
                   "script = main.qms\n" +
                       settings);
    WriteFileBytes(folder / "main.qms", script);
    WriteFileBytes(folder / "translations.txt", translations);
    // project_ keeps the last project that was read, so Identifier can look into its payload after
    // Generated returns.
    project_ = ReadProject(folder);
    Files files;
    for (const GeneratedFile& file : project_.supportFiles) files[file.name] = file.bytes;
    return files;
  }
  // Reads from the project stored by the most recent Generated call.
  std::string Identifier(size_t line) const { return project_.payload.identifiers[line]; }

  // Four script lines addressed as #0 to #3 (counted from 0) or main.qms:1 to main.qms:4 (counted
  // from 1); the Localization Variable line carries no identifier.
  static constexpr const char* kScript =
      "{00000000-0000-0000-0000-000000000001} Set Variable | GREETING | Hello\n"
      "Localization Variable | $PRODUCT$ | Sample Tools\n"
      "{00000000-0000-0000-0000-000000000003} MessageBox | Title | Text | 0 | 1 |\n"
      "{00000000-0000-0000-0000-000000000004} Define Component | Main | TRUE | Program\n";

  fs::path root_;
  int counter_ = 0;
  Project project_;
};

TEST_F(TranslationsTest, BlocksBecomeRowAlignedTables) {
  Files files = Generated(
      "# the texts in German and Dutch\n"
      "[line main.qms:1 | 2]\n"
      "German = Hallo\n"
      "Dutch = Hallo!\n"
      "\n"
      "[variable PRODUCT]\n"
      "German = Beispiel\n"
      "\n"
      "[line {00000000-0000-0000-0000-000000000004} | 3]\n"
      "original = The program\n"
      "German = Das Programm\n"
      "\n"
      "[dialog welcome.dfm | Label1]\n"
      "original = Welcome^n\n"
      "Dutch = Welkom\n");
  // Define Component translates parameters 1 and 3: slot 1 stands for
  // itself in a row that carries the line's key.
  EXPECT_EQ(files["Sample.mtx"],
            "{00000000-0000-0000-0000-000000000001}\r\nCODEGEAR$PRODUCT$CODEGEAR\r\n"
            "{00000000-0000-0000-0000-000000000004}\r\n\r\nLabel1\r\n");
  // The map column holds the dialog file only on the dialog's row and stays empty for script and
  // variable rows.
  EXPECT_EQ(files["translations.Map"], "\r\n\r\n\r\n\r\nwelcome.dfm\r\n");
  EXPECT_EQ(files["translations.Original"],
            "Hello\r\nSample Tools\r\nMain\r\nThe program\r\nWelcome$NEWLINE$\r\n");
  // Where a language has no text for a row, the original fills it, as with German and the
  // component name.
  EXPECT_EQ(files["translations.German"],
            "Hallo\r\nBeispiel\r\nMain\r\nDas Programm\r\nWelcome$NEWLINE$\r\n");
  EXPECT_EQ(files["translations.Dutch"],
            "Hallo!\r\nSample Tools\r\nMain\r\nThe program\r\nWelkom\r\n");
  // The default language has its table even when no block names it.
  EXPECT_EQ(files["translations.English"], files["translations.Original"]);
  // Six files in all: the key file, the map, the original table and three language tables.
  EXPECT_EQ(files.size(), 6u);
}

TEST_F(TranslationsTest, TheParametersOfALineKeepTheirSlotOrder) {
  Files files = Generated(
      "[line #2 | 2]\nGerman = Inhalt\n"
      "[line #0 | 2]\nGerman = Hallo\n"
      "[line #2 | 1]\nGerman = Titel\n");
  // The blocks for #2 come before and after #0, yet the two slots of #2 stay next to each other in
  // slot order: the MessageBox key row, an empty key for slot 2, then the row for #0.
  EXPECT_EQ(files["Sample.mtx"],
            "{00000000-0000-0000-0000-000000000003}\r\n\r\n"
            "{00000000-0000-0000-0000-000000000001}\r\n");
  // The German rows follow that same order, so Titel comes before Inhalt.
  EXPECT_EQ(files["translations.German"], "Titel\r\nInhalt\r\nHallo\r\n");
}

TEST_F(TranslationsTest, DeclaredLanguagesCatchMisspeltOnes) {
  // The lower-case german key resolves to the declared German, and Dutch gets a table filled from
  // the originals even though no block names it.
  Files files = Generated("languages = German, Dutch\n[line #0 | 2]\ngerman = Hallo\n");
  EXPECT_EQ(files["translations.German"], "Hallo\r\n");
  EXPECT_EQ(files["translations.Dutch"], "Hello\r\n");
  // A name that is not declared is rejected rather than starting a new language.
  EXPECT_THROW(Generated("languages = German\n[line #0 | 2]\nGerrman = Hallo\n"), PackError);
}

TEST_F(TranslationsTest, NoTextsNoTables) {
  // Neither a comment-only file nor a lone languages line yields any generated file, not even the
  // default-language table.
  EXPECT_TRUE(Generated("# nothing yet\n").empty());
  EXPECT_TRUE(Generated("languages = German\n").empty());
}

TEST_F(TranslationsTest, MistakesAreNamedWithTheirLine) {
  struct Case {
    const char* translations;
    const char* message;
  } cases[] = {
      {"[line main.qms:1 | 1]\nGerman = x\n",
       "translations.txt:1: parameter 1 of \"Set Variable\" is not translated; it translates "
       "parameter 2"},
      {"[line #2 | 4]\nGerman = x\n", "it translates parameter 1, 2"},
      {"[line main.qms:9 | 2]\n", "is not a script line"},
      {"[line #0 | two]\n", "\"two\" is not a parameter number"},
      {"[line #0]\n", "expected [line"},
      {"[chapter one]\n", "expected [line"},
      {"German = Hallo\n", "translations.txt:1: expected \"languages = ...\""},
      {"[line #0 | 2]\nGerman = a\n[line #0 | 2]\n",
       "translations.txt:3: the text is translated already at line 1"},
      {"[line #0 | 2]\nGerman = a\ngerman = b\n", "translated to German twice"},
      {"[line #0 | 2]\noriginal = a\noriginal = b\n", "the original text is given twice"},
      {"[variable OTHER]\nGerman = a\n", "no \"Localization Variable\" line sets OTHER"},
      {"[dialog a.dfm | Label1]\nGerman = a\n", "a dialog text needs its original text"},
      {"[line #0 | 2]\nMap = a\n", "\"Map\" cannot be a language name"},
      {"[line #0 | 2]\nshared German = a\n", "cannot be a language name"},
      {"[line #0 | 2]\nGer/man = a\n", "cannot name a file"},
  };
  // Each case has to throw a PackError whose message contains the expected fragment; a case that
  // returns normally counts as a failure.
  for (const auto& c : cases) {
    try {
      Generated(c.translations);
      ADD_FAILURE() << c.translations << ": no error";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.translations << ": " << error.what();
    }
  }
  // The title becomes part of the key file's name, as Sample.mtx shows, so a title with a slash is
  // rejected.
  EXPECT_THROW(Generated("[line #0 | 2]\nGerman = a\n", kScript, "title = A/B\n"), PackError);
}

TEST_F(TranslationsTest, TablesGoIntoTheArchiveAndMessagesAfterTheLibrary) {
  const fs::path folder = root_ / "package-project";
  fs::create_directories(folder / "support");
  WriteFileBytes(folder / "project.ini",
                 "product-code = {11111111-2222-3333-4444-555555555555}\n"
                 "revision-code = {11111111-2222-3333-4444-666666666666}\ntitle = Sample\n"
                 "script = main.qms\n");
  WriteFileBytes(folder / "main.qms", kScript);
  WriteFileBytes(folder / "translations.txt", "[line #0 | 2]\nGerman = Hallo\n");
  WriteFileBytes(folder / "engine-messages.txt", "first\n^e\nGerman\nerste\n");
  WriteFileBytes(root_ / "tul.lib", "library");
  BuildOptions options;
  options.project = folder;
  options.output = root_ / "out";
  options.engine = fs::read_symlink("/proc/self/exe");
  options.archiveLibrary = root_ / "tul.lib";
  BuildPackage(options);
  // The engine messages follow the library's bytes with CRLF line ends, and the ^e line comes out
  // empty.
  EXPECT_EQ(ReadFileBytes(root_ / "out" / "tul.lib"), "libraryfirst\r\n\r\nGerman\r\nerste\r\n");
  const std::string archive = ReadFileBytes(root_ / "out" / "setup.res");
  // The archive's contents are not decoded here; it only has to be larger than 32 bytes.
  EXPECT_GT(archive.size(), 32u);

  // support/ may not hold tables of its own beside translations.txt.
  WriteFileBytes(folder / "support" / "translations.German", "stale\r\n");
  options.output = root_ / "out2";
  EXPECT_THROW(BuildPackage(options), PackError);
}

}  // namespace
}  // namespace qm::pack
