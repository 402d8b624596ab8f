// Run control seen from outside: a package that restarts the machine to
// resume afterwards.
#include <string>

#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;

class RebootScenario : public PackageScenario {
 protected:
  void Project(const std::string& script) {
    WriteFile(root_ / "project" / "project.ini",
              "product-code = {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
              "revision-code = {11111111-2222-3333-4444-555555555555}\n"
              "title = Resume Sample\n"
              "script = main.qms\n");
    WriteFile(root_ / "project" / "main.qms", script);
  }
};

TEST_F(RebootScenario, RebootAndResumeRegistersTheSetupForAllUsers) {
  Project(
      "Set Variable | ALLUSERS | TRUE\n"
      "Reboot and Resume\n"
      "MessageBox | Never | This line does not run | 0 | 1 |\n");
  Pack();
  EXPECT_EQ(Start(Quote("/l=C:\\setup.log") + " MODE=2", "[MessageBox]\n* = OK\n"), 0);
  EXPECT_NE(Journal().find("Machine.Restart"), std::string::npos);
  EXPECT_EQ(Journal().find("This line does not run"), std::string::npos);
  // The 32-bit engine's view of the machine's software keys on 64-bit Windows.
  const std::string machine = ReadFile(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg");
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce]\n";
  const size_t at = machine.find(key);
  ASSERT_NE(at, std::string::npos);
  // The engine, a host path seen as Z:, then its arguments; backslashes are
  // doubled in the file.
  std::string expected = "\"6B29FC40\"=\"Z:";
  for (char c : (package_ / "setup.exe").string()) {
    expected += c == '/' ? std::string("\\\\") : std::string(1, c);
  }
  expected += " /l=C:\\\\setup.log MODE=2\"";
  EXPECT_NE(machine.find(expected, at), std::string::npos) << machine.substr(at, 400);
  EXPECT_EQ(ReadFile(machine_ / "registry" / "HKEY_CURRENT_USER.reg").find("6B29FC40"),
            std::string::npos);
}

}  // namespace
