/*
 * Tests the commands that save the component table, the folders and the persisted variables to a
 * CRLF text file in a fixed section order, and read it back into the current run. SetUp builds one
 * state, which kSaved spells out byte for byte. The other tests save that state, change it and
 * load it to see what returns, or write older LF files with short tails by hand.
 * WriteSelectionsFile, ReadSelectionsFile and RewriteSelectionVariables are called directly to
 * check the data-folder line, the replace mode and an in-place rewrite of the variable tail.
 */
#include "commands/selections_file.h"

#include <gtest/gtest.h>

#include "commands/component_table.h"
#include "script/script_error.h"
#include "script/script_fixture.h"

namespace qm {
namespace {

class SelectionsFileTest : public ScriptTest {
 protected:
  // Sizes are set before the definitions, so Main keeps 100 and the components defined later get
  // 0. Extras is deleted after its definition, yet its name and TRUE state stay in the lists. A
  // hidden Main\Help and a FALSE choice for Main fill the hidden and locked sections. The Set
  // Variable lines add SERIAL, then NOTES, to the persisted variables, and NOTES is then given a
  // CRLF inside its value. The third mode flag selects x64.
  void SetUp() override {
    ComponentTable& table = engine().components;
    table.sizes = {"Main", "100"};
    RunLine("Define Component", {"Main", "TRUE", "The program"});
    RunLine("Define Component", {"Main\\Help", "FALSE", ""});
    RunLine("Define Component", {"Extras", "TRUE", ""});
    RunLine("Delete Component", {"Extras"});
    RunLine("Set Component Visibility", {"Main\\Help", "FALSE"});
    RunLine("Set Component Choice", {"Main", "FALSE"});
    Set("TARGETDIR", "C:\\Program Files\\Sample\\");
    Set("ALLUSERS", "TRUE");
    Set("STARTMENU", "Sample");
    Set("OVERRIDECACHE", "");
    Set("NATIVE_ENGINE", "FALSE");
    RunLine("Set Variable", {"SERIAL$ZELK$ZELK$TRUE", "1234"});
    RunLine("Set Variable", {"NOTES$ZELK$ZELK$TRUE", ""});
    Set("NOTES", "first\r\nsecond");
    RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  }

  std::string File(const std::string& path) {
    // A file that was never written reads as "<missing>", so a failed comparison prints readable
    // text.
    return platform::ReadWholeFile(engine().FileSystem(), path).value_or("<missing>");
  }
};

// The layout, line by line: names, states, deleted, hidden, locked and
// sizes, each closed by "$", then the folders, the data-folder line, the
// persisted variables and the three marker pairs.
constexpr const char* kSaved =
    "Main\r\nMain\\Help\r\nExtras\r\n$\r\n"
    "TRUE\r\nFALSE\r\nTRUE\r\n$\r\n"
    "Extras\r\n$\r\n"
    "Main\\Help\r\n$\r\n"
    "Main\r\n$\r\n"
    "Main\r\n100\r\nMain\\Help\r\n0\r\nExtras\r\n0\r\n$\r\n"
    "C:\\Program Files\\Sample\\\r\nTRUE\r\nSample\r\n\r\n"
    "SERIAL\r\n1234\r\nNOTES\r\nfirst$NEWLINE$second\r\n"
    "ZELK64WOW\r\nx64\r\nOVERRIDECACHE\r\n\r\nNATIVE_ENGINE\r\nFALSE\r\n";

TEST_F(SelectionsFileTest, SavingWritesTheLayoutByteForByte) {
  RunLine("Save Feature Selections", {"C:\\sel.dat"});
  // CRLF closes every line; the line break inside NOTES becomes $NEWLINE$, and the data-folder
  // line after Sample stays empty.
  EXPECT_EQ(File("C:\\sel.dat"), kSaved);
}

TEST_F(SelectionsFileTest, LoadingRestoresWhatWasSaved) {
  Set("FOLDER", "C:\\");
  // $FOLDER$ expands to "C:\" in front of "\sel.dat", and the doubled separator still names the
  // same file that is loaded below.
  RunLine("Save Feature Selections", {"$FOLDER$\\sel.dat"});
  RunLine("Set Component State", {"Main", "FALSE"});
  RunLine("Set Component State", {"Main\\Help", "TRUE"});
  RunLine("Define Component", {"Extras", "FALSE", ""});
  RunLine("Set Component Visibility", {"Main\\Help", "TRUE"});
  RunLine("Set Component Choice", {"Main", "TRUE"});
  RunLine("Set Component Choice", {"Main\\Help", "FALSE"});
  // Every restored variable is first overwritten, so the checks below can only pass through the
  // load.
  for (const char* name : {"TARGETDIR", "ALLUSERS", "STARTMENU", "SERIAL", "NOTES"}) Set(name, "x");
  RunLine("Set 64 Bit Mode", {"TRUE", "FALSE", "FALSE"});

  RunLine("Load Feature Selections", {"C:\\sel.dat"});
  const ComponentTable& table = engine().components;
  EXPECT_EQ(table.states, (StringList{"TRUE", "FALSE", "TRUE"}));
  EXPECT_EQ(table.deleted, StringList{"Extras"});
  EXPECT_EQ(table.hidden, StringList{"Main\\Help"});
  EXPECT_EQ(table.locked, StringList{"Main"});
  EXPECT_EQ(Get("TARGETDIR"), "C:\\Program Files\\Sample\\");
  EXPECT_EQ(Get("ALLUSERS"), "TRUE");
  EXPECT_EQ(Get("STARTMENU"), "Sample");
  EXPECT_EQ(Get("SERIAL"), "1234");
  EXPECT_EQ(Get("NOTES"), "first$NEWLINE$second");  // the marker stays
  EXPECT_EQ(engine().run.choices.platformWord, "x64");
  // The persisted names are appended again, without a check.
  EXPECT_EQ(engine().run.choices.persistedVariables,
            (StringList{"SERIAL", "NOTES", "SERIAL", "NOTES"}));
}

// Before loading, the table holds only Other and MAIN, with Other's size set to 7.
TEST_F(SelectionsFileTest, LoadingMergesIntoTheComponentsOfThisRun) {
  RunLine("Save Feature Selections", {"C:\\sel.dat"});
  ComponentTable& table = engine().components;
  table.ClearComponents();
  table.sizes = {"Other", "7"};
  RunLine("Define Component", {"Other", "FALSE", ""});
  RunLine("Define Component", {"MAIN", "FALSE", ""});
  RunLine("Load Feature Selections", {"C:\\sel.dat"});
  // Saved components this run lacks stay out; saved sizes are not taken.
  EXPECT_EQ(table.names, (StringList{"Other", "MAIN"}));
  EXPECT_EQ(table.states, (StringList{"FALSE", "TRUE"}));
  EXPECT_EQ(table.sizes, (StringList{"Other", "7", "MAIN", "0"}));
  EXPECT_EQ(table.locked, StringList{"Main"});
}

TEST_F(SelectionsFileTest, AMissingFileChangesNothingAndAnUnwritableOneIsAnError) {
  // A missing file is no error: the states stay as SetUp left them, and no persisted names are
  // appended.
  RunLine("Load Feature Selections", {"C:\\missing.dat"});
  EXPECT_EQ(engine().components.states, (StringList{"TRUE", "FALSE", "TRUE"}));
  EXPECT_EQ(engine().run.choices.persistedVariables, (StringList{"SERIAL", "NOTES"}));
  // A folder that does not exist makes saving throw.
  EXPECT_THROW(RunLine("Save Feature Selections", {"C:\\no\\such\\folder\\sel.dat"}), ScriptError);
}

TEST_F(SelectionsFileTest, ATailWithoutTheBitnessPairKeepsTheMode) {
  // Six lone "$" lines give six empty component sections, and LF line endings are accepted. The
  // next lines fill TARGETDIR, ALLUSERS, STARTMENU and the empty data-folder line, and ODD is a
  // name with no value line after it.
  ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), "C:\\old.dat",
                                       "$\n$\n$\n$\n$\n$\nD:\\Target\\\nFALSE\nMenu\n\nODD\n"));
  RunLine("Load Feature Selections", {"C:\\old.dat"});
  // No bitness pair follows, so the x64 chosen in SetUp stays.
  EXPECT_EQ(engine().run.choices.platformWord, "x64");
  EXPECT_EQ(Get("TARGETDIR"), "D:\\Target\\");
  EXPECT_EQ(Get("ALLUSERS"), "FALSE");
  // A name without its value line reads as empty.
  EXPECT_TRUE(Exists("ODD"));
  EXPECT_EQ(Get("ODD"), "");
}

TEST_F(SelectionsFileTest, TheMarkerPairsAreSetButNotPersisted) {
  ASSERT_TRUE(platform::WriteWholeFile(
      engine().FileSystem(), "C:\\cache.dat",
      "$\n$\n$\n$\n$\n$\nT\nTRUE\nS\n\nZELK64WOW\nia64\nOVERRIDECACHE\nD:\\Cache\\\n"
      "NATIVE_ENGINE\nTRUE\n"));
  // The list is emptied first, so any name the load added would show.
  engine().run.choices.persistedVariables.clear();
  RunLine("Load Feature Selections", {"C:\\cache.dat"});
  EXPECT_EQ(engine().run.choices.platformWord, "ia64");
  EXPECT_EQ(Get("OVERRIDECACHE"), "D:\\Cache\\");
  EXPECT_EQ(Get("NATIVE_ENGINE"), "TRUE");
  EXPECT_TRUE(engine().run.choices.persistedVariables.empty());
}

TEST_F(SelectionsFileTest, ReplaceModeAppendsToAnEmptyTable) {
  // The third argument fills the data-folder line between STARTMENU's Sample and the first
  // persisted variable.
  WriteSelectionsFile(engine(), "C:\\cache.dat", "C:\\DATA~1\\");
  EXPECT_NE(File("C:\\cache.dat").find("\r\nSample\r\nC:\\DATA~1\\\r\nSERIAL\r\n"),
            std::string::npos);
  ComponentTable& table = engine().components;
  // The table is emptied before each read. With discard true the saved sizes are dropped;
  // otherwise all six size entries, three name and size pairs, come back.
  for (bool discard : {false, true}) {
    table.ClearComponents();
    table.sizes.clear();
    ASSERT_TRUE(
        ReadSelectionsFile(engine(), "C:\\cache.dat", SelectionsReadMode::kReplace, discard));
    EXPECT_EQ(table.names, (StringList{"Main", "Main\\Help", "Extras"}));
    EXPECT_EQ(table.states, (StringList{"TRUE", "FALSE", "TRUE"}));
    EXPECT_EQ(table.deleted, StringList{"Extras"});
    EXPECT_EQ(table.sizes.size(), discard ? 0u : 6u);
  }
}

TEST_F(SelectionsFileTest, TheVariablesRewriteKeepsTheComponentsAndFolders) {
  // The file is written before TARGETDIR, SERIAL, the Main state and NATIVE_ENGINE change.
  WriteSelectionsFile(engine(), "C:\\cache.dat", "C:\\DATA~1\\");
  const std::string before = File("C:\\cache.dat");
  Set("TARGETDIR", "D:\\Elsewhere\\");
  Set("SERIAL", "5678");
  RunLine("Set Variable", {"EXTRA$ZELK$ZELK$TRUE", "new"});
  engine().components.SetComponentState("Main", false);
  Set("NATIVE_ENGINE", "TRUE");
  ASSERT_TRUE(RewriteSelectionVariables(engine(), "C:\\cache.dat"));
  // Everything before the first SERIAL (components, folders and the data-folder line) must stay
  // byte for byte, though TARGETDIR and Main's state have changed since.
  const std::string kept = before.substr(0, before.find("SERIAL"));
  // The tail is written from the current values: SERIAL now 5678, EXTRA appended after NOTES, and
  // NATIVE_ENGINE TRUE.
  EXPECT_EQ(File("C:\\cache.dat"),
            kept +
                "SERIAL\r\n5678\r\nNOTES\r\nfirst$NEWLINE$second\r\nEXTRA\r\nnew\r\n"
                "ZELK64WOW\r\nx64\r\nOVERRIDECACHE\r\n\r\nNATIVE_ENGINE\r\nTRUE\r\n");
  // A rewrite must leave no extra file beside the original.
  EXPECT_FALSE(platform::FileExists(engine().FileSystem(), "C:\\cache.dat.dat"));

  // Rewriting a file that does not exist returns false and creates nothing.
  EXPECT_FALSE(RewriteSelectionVariables(engine(), "C:\\none.dat"));
  EXPECT_FALSE(platform::FileExists(engine().FileSystem(), "C:\\none.dat"));
}

TEST_F(SelectionsFileTest, SixtyFourBitModeSeesTheSystemFolderItself) {
  const std::filesystem::path windows = root_ / "machine" / "drive_c" / "Windows";
  // With x64 from SetUp the save reaches System32 itself.
  RunLine("Save Feature Selections", {"C:\\Windows\\System32\\sel.dat"});
  EXPECT_TRUE(std::filesystem::exists(windows / "System32" / "sel.dat"));
  // Win32 mode is chosen, and the same System32 path is then redirected to SysWOW64.
  RunLine("Set 64 Bit Mode", {"TRUE", "FALSE", "FALSE"});
  RunLine("Save Feature Selections", {"C:\\Windows\\System32\\wow.dat"});
  EXPECT_TRUE(std::filesystem::exists(windows / "SysWOW64" / "wow.dat"));
}

TEST_F(SelectionsFileTest, ValuesWithLineBreaksCannotShiftTheSections) {
  // A bare LF is stored as $NEWLINE$ as well, and both values come back with the marker in place
  // of the break.
  Set("STARTMENU", "Sample\nTools");
  Set("SERIAL", "12\n34");
  RunLine("Save Feature Selections", {"C:\\sel.dat"});
  RunLine("Load Feature Selections", {"C:\\sel.dat"});
  EXPECT_EQ(Get("STARTMENU"), "Sample$NEWLINE$Tools");
  EXPECT_EQ(Get("SERIAL"), "12$NEWLINE$34");
  // The sections after these values still read right, so no line shifted.
  EXPECT_EQ(Get("NATIVE_ENGINE"), "FALSE");
  EXPECT_EQ(engine().run.choices.platformWord, "x64");
}

}  // namespace
}  // namespace qm
