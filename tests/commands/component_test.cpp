/*
 * Tests the component table that the script commands act on, using the ScriptTest fixture to run
 * one script line at a time and read back variables. Each test drives commands with RunLine and
 * then checks either the table's public lists (names, states, sizes, locked, hidden, deleted) or
 * what the Get commands write into variables. DefineSample builds one table that the feature tree
 * and check-list tests share. Those tests turn the table into tree nodes or check items, and
 * ApplyComponentChecks pushes check marks back into the states. Names are matched without regard
 * to case in every check shown, and backslashes separate the levels of a component path.
 */
#include <gtest/gtest.h>

#include "commands/feature_tree.h"
#include "commands/component_table.h"
#include "script/script_fixture.h"

namespace qm {
namespace {

class ComponentTest : public ScriptTest {
 protected:
  ComponentTable& Table() { return engine().components; }
  // The result name is wrapped in dollar signs here and left bare in Space below; the value is
  // read back under the bare name either way.
  std::string State(const std::string& name) {
    RunLine("Get Component State", {name, "$STATE$"});
    return Get("STATE");
  }
  std::string Space(const std::string& name) {
    RunLine("Get Component Space", {name, "SPACE"});
    return Get("SPACE");
  }
};

// A second definition whose name differs only in case keeps a single entry under the first
// spelling and keeps the earlier TRUE over the new FALSE, but it does replace the description.
// Deleting twice lists the name once. The stored state stays TRUE while Get answers FALSE, and a
// later definition takes the name off deleted so the stored TRUE shows again.
TEST_F(ComponentTest, ARedefinitionKeepsTheSelectionAndRevivesADeletedComponent) {
  RunLine("Define Component", {"Main", "TRUE", "Main files"});
  RunLine("Define Component", {"main", "FALSE", "The program"});
  EXPECT_EQ(Table().names, StringList{"Main"});
  EXPECT_EQ(State("Main"), "TRUE");
  EXPECT_EQ(Table().ComponentDescription("MAIN"), "The program");

  RunLine("Delete Component", {"Main"});
  RunLine("Delete Component", {"Main"});
  EXPECT_EQ(Table().deleted, StringList{"Main"});
  EXPECT_EQ(Table().StateAt(0), "TRUE");
  EXPECT_EQ(State("Main"), "FALSE");  // deleted: not selected whatever its state

  RunLine("Define Component", {"Main", "FALSE", ""});
  EXPECT_TRUE(Table().deleted.empty());
  EXPECT_EQ(State("Main"), "TRUE");
}

// Name, state and description all go through $VAR$ expansion, and lowercase "true" counts as
// selected. After "-1" the state still answers TRUE, while "yes" turns it to FALSE.
TEST_F(ComponentTest, ParametersAreExpanded) {
  Set("PART", "Help");
  Set("ON", "true");
  RunLine("Define Component", {"Main\\$PART$", "$ON$", "All about $PART$"});
  EXPECT_EQ(State("Main\\Help"), "TRUE");
  EXPECT_EQ(Table().ComponentDescription("Main\\Help"), "All about Help");
  RunLine("Set Component State", {"Main\\$PART$", "-1"});
  EXPECT_EQ(State("Main\\Help"), "TRUE");
  RunLine("Set Component State", {"Main\\$PART$", "yes"});
  EXPECT_EQ(State("Main\\Help"), "FALSE");
}

// Each setter and Delete only act on a defined name, so every list stays empty. The Get commands
// answer FALSE and 0 for an unknown name.
TEST_F(ComponentTest, UndefinedNamesChangeNothingAndAnswerFalseAndZero) {
  RunLine("Set Component State", {"Ghost", "TRUE"});
  RunLine("Set Component Space", {"Ghost", "100"});
  RunLine("Set Component Choice", {"Ghost", "FALSE"});
  RunLine("Set Component Visibility", {"Ghost", "FALSE"});
  RunLine("Delete Component", {"Ghost"});
  EXPECT_TRUE(Table().names.empty());
  EXPECT_TRUE(Table().sizes.empty());
  EXPECT_TRUE(Table().locked.empty() && Table().hidden.empty() && Table().deleted.empty());
  EXPECT_EQ(State("Ghost"), "FALSE");
  EXPECT_EQ(Space("Ghost"), "0");
  // Without a result variable nothing is written.
  RunLine("Get Component State", {"Ghost", ""});
  RunLine("Get Component Space", {"Ghost", ""});
  EXPECT_FALSE(Exists(""));
}

// Hiding Main reaches Main\Help and Main\Help\Pictures. Locking Main\Help reaches Pictures but not
// its parent Main, and Tools shares no prefix, so it is untouched.
TEST_F(ComponentTest, HidingAndLockingReachEveryComponentBelow) {
  for (const char* name : {"Main", "Main\\Help", "Main\\Help\\Pictures", "Tools"}) {
    Table().DefineComponent(name, "", true);
  }
  RunLine("Set Component Visibility", {"Main", "FALSE"});
  RunLine("Set Component Choice", {"Main\\Help", "FALSE"});
  struct Case {
    const char* name;
    bool hidden;
    bool locked;
  } cases[] = {
      {"Main", true, false},
      {"MAIN\\help", true, true},
      {"Main\\Help\\Pictures", true, true},
      {"Tools", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Table().IsComponentHidden(c.name), c.hidden) << c.name;
    EXPECT_EQ(Table().IsComponentLocked(c.name), c.locked) << c.name;
  }
  // A component below a hidden one is not "already hidden": it is listed.
  RunLine("Set Component Visibility", {"Main\\Help", "FALSE"});
  // Main is already listed, so hiding it again adds no duplicate entry.
  RunLine("Set Component Visibility", {"Main", "FALSE"});
  EXPECT_EQ(Table().hidden, (StringList{"Main", "Main\\Help"}));
  // Lowercase "main" still removes the "Main" entry. Choice TRUE clears the only lock.
  RunLine("Set Component Visibility", {"main", "TRUE"});
  RunLine("Set Component Choice", {"Main\\Help", "TRUE"});
  EXPECT_EQ(Table().hidden, StringList{"Main\\Help"});
  EXPECT_TRUE(Table().locked.empty());
}

// sizes is a flat list of name and size pairs. Defining Extras appends "Extras","0" because it had
// no pair. The empty name sums the selected ones: 1000 + 2000 = 3000, leaving out Extras, which is
// FALSE.
TEST_F(ComponentTest, SizesAddUpOverTheSelection) {
  Table().sizes = {"Main", "1000", "Help", "2000"};
  RunLine("Define Component", {"Main", "TRUE", ""});
  RunLine("Define Component", {"Help", "TRUE", ""});
  RunLine("Define Component", {"Extras", "FALSE", ""});
  EXPECT_EQ(Table().sizes, (StringList{"Main", "1000", "Help", "2000", "Extras", "0"}));
  EXPECT_EQ(Space("help"), "2000");
  EXPECT_EQ(Space(""), "3000");

  // A size beyond 32 bits is kept as given, while "lots" is not a number and leaves Help at 2000.
  // With Extras selected the total becomes 1000 + 2000 + 5000000000.
  RunLine("Set Component Space", {"Extras", "5000000000"});
  RunLine("Set Component Space", {"Help", "lots"});
  RunLine("Set Component State", {"Extras", "TRUE"});
  EXPECT_EQ(Space("Extras"), "5000000000");
  EXPECT_EQ(Space("Help"), "2000");
  EXPECT_EQ(Space(""), "5000003000");

  RunLine("Delete Component", {"Extras"});
  EXPECT_EQ(Space(""), "3000");
  // A maintenance run counts from what was installed; less is negative.
  Table().installedSize = 4000;
  // Only Main's 1000 is left selected: 1000 - 4000 = -3000.
  RunLine("Set Component State", {"Help", "FALSE"});
  EXPECT_EQ(Space(""), "-3000");
}

// Only the even positions of sizes are names. The "42" that is Main's size is not matched, so
// setting the space of component 42 appends a new pair instead of overwriting Main's size.
TEST_F(ComponentTest, ASizeTextIsNeverTakenForAName) {
  Table().sizes = {"Main", "42"};
  Table().DefineComponent("42", "", true);
  RunLine("Set Component Space", {"42", "7"});
  EXPECT_EQ(Table().sizes, (StringList{"Main", "42", "42", "7"}));
  EXPECT_EQ(Table().ComponentSize("Main"), 42);
  EXPECT_EQ(Table().ComponentSize("42"), 7);
}

// The table behind the feature tree and check-list tests.
void DefineSample(ComponentTable& table) {
  table.DefinePredefinedComponent();
  table.DefineComponent("Tools\\Extra", "", false);
  table.DefineComponent("Tools", "", true);
  table.DefineComponent("Main", "", true);
  table.DefineComponent("Main\\Help", "", false);
  table.DefineComponent("Docs", "", true);
  table.DefineComponent("Secret", "", true);
  table.DefineComponent("Main\\Hidden", "", true);
  table.DefineComponent("Old", "", true);
  table.deleted = {"Docs"};
  table.hidden = {"Secret", "Main\\Hidden"};
}

TEST_F(ComponentTest, TheFeatureTreeHasANodePerPartAndShowsOnlyVisibleComponents) {
  DefineSample(Table());
  Table().states[8] = "true";  // only the exact word shows as selected
  FeatureTree tree;
  // The stale root shows that BuildFeatureTree starts from an empty tree.
  tree.roots.push_back({"stale"});
  BuildFeatureTree(Table(), tree);
  // Docs, which is deleted, and Secret and Main\Hidden, which are hidden, get no node, which
  // leaves Tools, Main and Old.
  ASSERT_EQ(tree.roots.size(), 3u);
  const FeatureNode& tools = tree.roots[0];
  EXPECT_EQ(tools.text, "Tools");
  EXPECT_EQ(tools.data, 3u);  // the node made for Tools\Extra carries Tools
  EXPECT_EQ(tools.imageIndex, 1);
  ASSERT_EQ(tools.children.size(), 1u);
  EXPECT_EQ(tools.children[0].text, "Extra");
  EXPECT_EQ(tools.children[0].data, 2u);
  EXPECT_EQ(tools.children[0].selectedImageIndex, 0);
  const FeatureNode& main = tree.roots[1];
  EXPECT_EQ(main.text, "Main");
  ASSERT_EQ(main.children.size(), 1u);
  EXPECT_EQ(main.children[0].text, "Help");
  EXPECT_EQ(tree.roots[2].text, "Old");
  EXPECT_EQ(tree.roots[2].imageIndex, 0);

  // A hidden parent hides its children; a path part alone carries nothing.
  ComponentTable& table = Table();
  table.ClearComponents();
  table.DefineComponent("A\\B\\C", "", true);
  table.DefineComponent("Z", "", true);
  table.DefineComponent("Z\\Y", "", true);
  // Lowercase "z" hides Z and its child Z\Y. A\B\C is the first component, so its leaf carries 1,
  // while the part-only node A carries 0.
  table.hidden = {"z"};
  BuildFeatureTree(table, tree);
  ASSERT_EQ(tree.roots.size(), 1u);
  EXPECT_EQ(tree.roots[0].data, 0u);
  EXPECT_EQ(tree.roots[0].children[0].children[0].data, 1u);
}

// Only top-level names are listed. Hiding Tools\Extra leaves Tools in the list, and the stale item
// is dropped.
TEST_F(ComponentTest, TheCheckListHoldsVisibleTopLevelComponents) {
  DefineSample(Table());
  Table().hidden.push_back("Tools\\Extra");
  ComponentCheckList list = {{"stale", true}};
  BuildComponentList(Table(), list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "Tools");
  EXPECT_TRUE(list[0].checked);
  EXPECT_EQ(list[1].text, "Main");
  EXPECT_EQ(list[2].text, "Old");
}

TEST_F(ComponentTest, CheckMarksReachEveryComponentThatBeginsWithTheItem) {
  ComponentTable& table = Table();
  for (const char* name : {"Doc", "Docs", "Main", "Main\\Help", "Tools"})
    table.DefineComponent(name, "", true);
  table.locked = {"Main"};
  // "doc" matches by plain prefix, so it turns off both Doc and Docs. Main is locked and stays
  // TRUE. Main\Help is not top level, so its mark changes no state.
  ComponentCheckList list = {
      {"doc", false}, {"Main", false}, {"Tools", false}, {"Main\\Help", true}};
  ApplyComponentChecks(table, list);
  EXPECT_EQ(table.states, (StringList{"FALSE", "FALSE", "TRUE", "TRUE", "FALSE"}));
  // Locked: the state stays and pulls the check mark back.
  EXPECT_TRUE(list[1].checked);
  EXPECT_FALSE(list[0].checked);
  EXPECT_FALSE(list[2].checked);
  EXPECT_TRUE(list[3].checked);  // not top level: the mark stays as given

  table.locked.clear();
  // Once the lock is gone, unchecking Main also turns off Main\Help, at position 3.
  list = {{"Main", false}};
  ApplyComponentChecks(table, list);
  EXPECT_EQ(table.StateAt(3), "FALSE");
  EXPECT_FALSE(list[0].checked);
}

}  // namespace
}  // namespace qm
