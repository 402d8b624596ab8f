// Packages run as processes on a fresh sandbox machine, built with
// quillmark-pack and judged by exit code, journal and what they leave.
#ifndef QUILLMARK_TESTS_SCENARIOS_SCENARIO_FIXTURE_H
#define QUILLMARK_TESTS_SCENARIOS_SCENARIO_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qm::scenario {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A shell word.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qm-scenario-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "project" / "support");
    machine_ = root_ / "machine";
    package_ = root_ / "package";
  }
  void TearDown() override { fs::remove_all(root_); }

  int Run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Builds the package folder from a project folder (the scenario's own by
  // default), replacing an earlier build.
  void Pack(const std::string& options = "", const fs::path& project = fs::path()) {
    const fs::path source = project.empty() ? root_ / "project" : project;
    ASSERT_EQ(Run(Quote(QM_PACK) + " --engine " + Quote(QM_ENGINE) + " --archive-library " +
                  Quote(QM_ARCHIVE_LIBRARY) + " --replace " + options + " " +
                  Quote(source.string()) + " " + Quote(package_.string()) + " > /dev/null"),
              0);
  }

  // Runs the package's engine copy on the scenario's machine.
  int Start(const std::string& arguments, const std::string& answers = "") {
    std::string env = "QUILLMARK_MACHINE=" + Quote(machine_.string());
    if (!answers.empty()) {
      WriteFile(root_ / "answers.ini", answers);
      env += " QUILLMARK_ANSWERS=" + Quote((root_ / "answers.ini").string());
    }
    return Run(env + " " + Quote((package_ / "setup.exe").string()) + " " + arguments +
               " > /dev/null 2>&1");
  }

  std::string Journal() { return ReadFile(machine_ / "journal.log"); }
  // A fresh journal for the next run.
  void ForgetJournal() { fs::remove(machine_ / "journal.log"); }

  fs::path TempFolder() {
    return machine_ / "drive_c" / "Users" / "User" / "AppData" / "Local" / "Temp";
  }

  fs::path root_, machine_, package_;
};

}  // namespace qm::scenario

#endif
