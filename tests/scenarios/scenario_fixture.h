// Packages built with quillmark-pack from a project written by the test and
// run as processes on a fresh sandbox machine, judged by exit code, trace
// log, journal and what is left behind.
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
#include <vector>

namespace qm::scenarios {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// UTF-16LE bytes back to 8-bit text (the trace log holds ASCII tags).
inline std::string NarrowUtf16(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += bytes[i];
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

class PackageScenario : public ::testing::Test {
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

  void Project(const std::string& script, const std::string& variables = "") {
    if (!variables.empty()) WriteFile(root_ / "project" / "variables.txt", variables);
    WriteFile(root_ / "project" / "project.ini",
              "product-code = {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
              "title = Scenario Product\n"
              "version = 1.0\n"
              "build-mode = 1\n"
              "revision-code = {11111111-2222-3333-4444-555555555555}\n"
              "script = main.qms\n");
    WriteFile(root_ / "project" / "main.qms", script);
    WriteFile(root_ / "project" / "support" / "readme.txt", "hello\n");
  }

  // A dialog of the project with nothing on it, for scripts that display it.
  void EmptyDialog(const std::string& name) {
    WriteFile(root_ / "project" / "dialogs" / (name + ".dfm"),
              "object " + name + ": TPoolTemplate\nend\n");
  }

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
    return StartProgram(package_ / "setup.exe", arguments, answers);
  }
  // Runs another engine copy (the installer cache's) on the machine.
  int StartProgram(const fs::path& program, const std::string& arguments,
                   const std::string& answers = "") {
    std::string env = "QUILLMARK_MACHINE=" + Quote(machine_.string());
    if (!answers.empty()) {
      WriteFile(root_ / "answers.ini", answers);
      env += " QUILLMARK_ANSWERS=" + Quote((root_ / "answers.ini").string());
    }
    return Run(env + " " + Quote(program.string()) + " " + arguments + " > /dev/null 2>&1");
  }

  // Runs like Start, with more environment, keeping what the engine writes
  // to standard output and standard error (StandardOutput, StandardError).
  int StartKeepingOutput(const std::string& arguments, const std::string& environment = "") {
    return Run("QUILLMARK_MACHINE=" + Quote(machine_.string()) + " " + environment + " " +
               Quote((package_ / "setup.exe").string()) + " " + arguments + " > " +
               Quote((root_ / "stdout").string()) + " 2> " + Quote((root_ / "stderr").string()));
  }
  std::string StandardOutput() { return ReadFile(root_ / "stdout"); }
  std::string StandardError() { return ReadFile(root_ / "stderr"); }

  std::string Journal() { return ReadFile(machine_ / "journal.log"); }
  // A fresh journal for the next run.
  void ForgetJournal() { fs::remove(machine_ / "journal.log"); }

  fs::path TempFolder() {
    return machine_ / "drive_c" / "Users" / "User" / "AppData" / "Local" / "Temp";
  }

  bool SupportFoldersLeft() {
    if (!fs::exists(TempFolder())) return false;
    for (const auto& entry : fs::directory_iterator(TempFolder())) {
      if (entry.path().filename().string().rfind("tul", 0) == 0 && entry.is_directory())
        return true;
    }
    return false;
  }

  fs::path root_, machine_, package_;
};

}  // namespace qm::scenarios

#endif
