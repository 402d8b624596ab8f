// An engine on a fresh sandbox machine with a script built line by line, for
// tests of conditions, commands and the compilation check.
#ifndef QUILLMARK_TESTS_SCRIPT_SCRIPT_FIXTURE_H
#define QUILLMARK_TESTS_SCRIPT_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "platform/sandbox/sandbox_platform.h"
#include "script/command_table.h"
#include "script_lines.h"

namespace qm {

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-script-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root_ = pattern;
    machine_ = std::make_unique<platform::sandbox::SandboxPlatform>((root_ / "machine").string());
    engine_ = std::make_unique<Engine>(*machine_);
    engine_->program.AddParameterBlock(engine_->payload.parameters);
  }
  ~ScriptTest() override {
    engine_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  Engine& engine() { return *engine_; }

  // Starts over on a new machine whose machine.ini holds `profile` (lines
  // that differ from the defaults), with an empty script.
  void UseMachine(const std::string& profile) {
    engine_.reset();
    machine_.reset();
    std::filesystem::remove_all(root_ / "machine");
    std::filesystem::create_directories(root_ / "machine");
    std::ofstream(root_ / "machine" / "machine.ini", std::ios::binary) << profile;
    machine_ = std::make_unique<platform::sandbox::SandboxPlatform>((root_ / "machine").string());
    engine_ = std::make_unique<Engine>(*machine_);
    engine_->program.AddParameterBlock(engine_->payload.parameters);
  }
  // The host path of a Windows path on the fixture's machine.
  std::filesystem::path Host(const std::string& windowsPath) {
    return engine_->Files().NativePath(windowsPath);
  }

  // Appends a line with its parameters; returns its index.
  size_t Line(const std::string& command, const std::vector<std::string>& parameters = {},
              bool commented = false) {
    return AddScriptLine(*engine_, command, parameters, commented);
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

  std::filesystem::path root_;
  std::unique_ptr<platform::sandbox::SandboxPlatform> machine_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace qm

#endif
