// An engine on a fresh sandbox machine with a script built line by line, for
// tests of conditions, commands and the compilation check.
#ifndef QUILLMARK_TESTS_SCRIPT_SCRIPT_FIXTURE_H
#define QUILLMARK_TESTS_SCRIPT_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "script/engine.h"
#include "sandbox/sandbox_platform.h"
#include "run/command_registry.h"
#include "script_lines.h"

namespace qm {

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-script-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root_ = pattern;
    Start();
  }
  ~ScriptTest() override {
    engine_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  Engine& engine() { return *engine_; }

  // A new machine from this machine.ini (and answers file, when given) and a
  // new engine on it, without script lines; call it before adding lines.
  void UseMachine(const std::string& profile, const std::string& answers = "") {
    engine_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_ / "machine", ec);
    std::filesystem::create_directories(root_ / "machine");
    std::ofstream(root_ / "machine" / "machine.ini", std::ios::binary) << profile;
    std::string answersFile;
    if (!answers.empty()) {
      answersFile = (root_ / "answers.ini").string();
      std::ofstream(answersFile, std::ios::binary) << answers;
    }
    Start(answersFile);
  }

  // The next run of the engine on the same machine.
  void UseMachineKeepingProfile() {
    engine_.reset();
    machine_.reset();
    Start();
  }

  std::string ReadHost(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Journal() const { return ReadHost(root_ / "machine" / "journal.log"); }
  bool Journaled(const std::string& text) const {
    return Journal().find(text) != std::string::npos;
  }

  // The host path of a Windows path on the fixture's machine.
  std::filesystem::path Host(const std::string& windowsPath) {
    return engine_->FileSystem().NativePath(windowsPath);
  }
  // Appends a line with its parameters; returns its index.
  size_t Line(const std::string& command, const std::vector<std::string>& parameters = {},
              bool commented = false) {
    return AddScriptLine(engine_->payload, command, parameters, commented);
  }

  // Runs one line through the dispatch table, as the interpreter would.
  void Run(size_t line) { RunScriptLine(*engine_, line); }
  // A script of one line, run at once.
  void RunLine(const std::string& command, const std::vector<std::string>& parameters) {
    Run(Line(command, parameters));
  }

  void Set(const std::string& name, const std::string& value) {
    engine_->variables.DefineVariable(name, value, "Test");
  }
  std::string Get(const std::string& name) const { return engine_->variables.GetVariable(name); }
  bool Exists(const std::string& name) const { return engine_->variables.Exists(name); }

  void Start(const std::string& answers = "") {
    machine_ =
        std::make_unique<platform::sandbox::SandboxPlatform>((root_ / "machine").string(), answers);
    engine_ = std::make_unique<Engine>(*machine_);
    engine_->program.AddParameterBlock(engine_->payload.parameters);
  }

  std::filesystem::path root_;
  std::unique_ptr<platform::sandbox::SandboxPlatform> machine_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace qm

#endif
