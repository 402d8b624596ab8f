// The wizard example package run on the sandbox with its dialogs answered
// from an answers file: the pages the user walks through, a cancel, and
// what the user typed and picked on the way.
#include <string>
#include <vector>

#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;

class WizardScenario : public PackageScenario {
 protected:
  void SetUp() override {
    PackageScenario::SetUp();
    fs::copy(fs::path(QM_EXAMPLES) / "wizard", root_ / "project",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Pack();
  }

  // The dialogs shown, in order.
  std::vector<std::string> Shown() {
    std::vector<std::string> names;
    const std::string journal = Journal();
    const std::string event = " Dialog.Show dialog=\"";
    for (size_t at = journal.find(event); at != std::string::npos;
         at = journal.find(event, at + 1)) {
      const size_t start = at + event.size();
      names.push_back(journal.substr(start, journal.find('"', start) - start));
    }
    return names;
  }
  bool Journaled(const std::string& text) { return Journal().find(text) != std::string::npos; }
};

// Next, Next, Back, Next, Next: the pages 1, 2, 3, 2, 3. The licence's Next
// works only once the licence was scrolled to its end; the folder the user
// picked keeps the part of the folder typed before that does not exist yet.
TEST_F(WizardScenario, NextNextBackNextNext) {
  EXPECT_EQ(Start("",
                  "[Dialog welcome]\n"
                  "Next =\n"
                  "[Dialog licence]\n"
                  "Next =\n"
                  "LicenseText = <end>\n"
                  "Next =\n"
                  "[Dialog folder]\n"
                  "TargetEdit = D:\\Acme\\Demo\n"
                  "Back =\n"
                  "[Dialog licence]\n"
                  "Next =\n"
                  "[Dialog folder]\n"
                  "Folders = C:\\Users\n"
                  "Next =\n"),
            0);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"welcome", "licence", "folder", "licence", "folder"}));
  EXPECT_TRUE(
      Journaled(" Dialog.Refused dialog=\"licence\" control=\"Next\" reason=\"disabled\"\n"));
  EXPECT_TRUE(Journaled(" Dialog.Update dialog=\"licence\" control=\"Next\" enabled=\"TRUE\"\n"));
  EXPECT_TRUE(
      Journaled(" Dialog.Update dialog=\"folder\" control=\"TargetEdit\" "
                "text=\"C:\\\\Users\\\\Acme\\\\Demo\"\n"));
  EXPECT_TRUE(
      Journaled(" MessageBox caption=\"Wizard Demo\" text=\"Wizard Demo will be installed "
                "into C:\\\\Users\\\\Acme\\\\Demo.\""));
}

// A confirmed cancel leaves the wizard with CANCEL; the script ends with
// exit code 1602 (the host keeps its low 8 bits).
TEST_F(WizardScenario, CancelConfirmedLeavesTheWizard) {
  EXPECT_EQ(Start("",
                  "[Dialog welcome]\n"
                  "Next =\n"
                  "[Dialog licence]\n"
                  "Cancel = No\n"
                  "Cancel = Yes\n"),
            1602 & 0xFF);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"welcome", "licence"}));
  EXPECT_TRUE(Journaled(" answer=\"No\" from=\"answers\"\n"));
  EXPECT_FALSE(Journaled("will be installed"));
}

// A silent run shows no dialog and takes the Next path.
TEST_F(WizardScenario, ASilentRunInstallsWithTheDefaults) {
  EXPECT_EQ(Start("/s"), 0);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
