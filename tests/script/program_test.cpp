#include "script/program.h"

#include <gtest/gtest.h>

#include "script/script_error.h"

namespace qm {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    payload.commands.Assign({"Label", "Set Variable", "Label", "Comment"});
    payload.identifiers.Assign({"{L1}", "{S1}", "{L2}", "{C1}"});
    payload.parameters.Assign({"{L1}", "Start", "{S1}", "NAME", "value", "{L2}", "Done", "{C1}"});
    payload.commentFlags.Assign({"", "", "C", ""});
    payload.sourceMap.Assign({"C:\\Proj\\Main.src*11", "Main.src*x", "", "Other*3"});
    payload.compilerVariables = {"TITLE", "Sample Product", "NESTED", "#TITLE# Setup",
                                 "LOOP", "#LOOP#!"};
    program.AddParameterBlock(payload.parameters);
  }
  // payload is declared before program, so it is built first, and program is built from it.
  SetupPayload payload{CodePage::Windows1252()};
  Program program{payload, CodePage::Windows1252()};
};

TEST_F(ProgramTest, ParametersAreFoundByIdentifierIgnoringCase) {
  EXPECT_EQ(program.GetParameter("{s1}", 1), "NAME");
  EXPECT_EQ(program.GetParameter("{S1}", 2), "value");
  EXPECT_EQ(program.GetParameter("{S1}", 0), "{S1}");
  // A line that reads more than it has reads into the next line.
  EXPECT_EQ(program.GetParameter("{S1}", 3), "{L2}");
  EXPECT_EQ(program.GetParameter("{UNKNOWN}", 1), "");
  EXPECT_THROW(program.GetParameter("{C1}", 1), ScriptError);
}

TEST_F(ProgramTest, SettingsExpandInTurnAndStopOnSelfReference) {
  // A value can refer to other settings, so "#nested#" expands through "#TITLE# Setup" to the
  // title. A name with no setting is left as written, and a text with no marks is returned
  // unchanged.
  EXPECT_EQ(program.ExpandSettings("#TITLE# Setup"), "Sample Product Setup");
  EXPECT_EQ(program.ExpandSettings("#nested#"), "Sample Product Setup");
  EXPECT_EQ(program.ExpandSettings("#SINGLEINSTANCE#"), "#SINGLEINSTANCE#");
  EXPECT_EQ(program.ExpandSettings("no marks"), "no marks");
  std::string loop = program.ExpandSettings("#LOOP#");
  // LOOP refers to itself, so each round adds one "!" until the round limit is reached. For
  // example, with 3 rounds the result would be "#LOOP#!!!".
  EXPECT_EQ(loop, "#LOOP#" + std::string(Program::kMaxSettingRounds, '!'));
}

TEST_F(ProgramTest, LabelsIncludeCommentedLinesAndIgnoreCase) {
  program.BuildLabelIndex();
  EXPECT_EQ(program.FindLabel("start"), 0u);
  EXPECT_EQ(program.FindLabel("START"), 0u);
  EXPECT_EQ(program.FindLabel("Done"), 2u);
  EXPECT_THROW(program.FindLabel("missing"), ScriptError);
}

TEST_F(ProgramTest, SourceLocations) {
  EXPECT_EQ(program.SourceFile(0), "Main");
  EXPECT_EQ(program.SourceLine(0), 11);
  EXPECT_EQ(program.SourceLine(1), 0);  // not a number
  EXPECT_EQ(program.SourceFile(2), "");
  EXPECT_EQ(program.SourceLine(2), 0);
  EXPECT_EQ(program.SourceFile(3), "Other");
  EXPECT_TRUE(program.IsCommented(2));
  EXPECT_FALSE(program.IsCommented(3));
}

}  // namespace
}  // namespace qm
