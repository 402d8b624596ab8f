// An engine on a fresh sandbox machine with a support folder, and dialogs
// written into it from their text notation, as a package would carry them.
#ifndef QUILLMARK_TESTS_DIALOGS_DIALOG_FIXTURE_H
#define QUILLMARK_TESTS_DIALOGS_DIALOG_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/form_text.h"
#include "dialogs/prepare_dialog.h"
#include "script/engine.h"
#include "sandbox/sandbox_platform.h"
#include "script/script_lines.h"

namespace qm {

class DialogTest : public ::testing::Test {
 public:
  // `machineIni` replaces the default profile (a Windows 10 machine);
  // `answers` is the text of the answers file.
  void StartMachine(const std::string& machineIni = "", const std::string& answers = "") {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-dialog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    if (!machineIni.empty()) {
      std::filesystem::create_directories(root_ / "machine");
      std::ofstream(root_ / "machine" / "machine.ini") << machineIni;
    }
    std::string answersFile;
    if (!answers.empty()) {
      answersFile = (root_ / "answers.ini").string();
      std::ofstream(answersFile) << answers;
    }
    machine_ = std::make_unique<platform::sandbox::SandboxPlatform>((root_ / "machine").string(),
                                                                    answersFile);
    engine_ = std::make_unique<Engine>(*machine_);
    platform::ForceDirectories(engine_->FileSystem(), kSupport);
    InitDialogPool(*engine_, kSupport);
  }
  void SetUp() override { StartMachine(); }
  // A new machine and engine, as the next test case needs them.
  void Restart(const std::string& machineIni = "", const std::string& answers = "") {
    TearDown();
    StartMachine(machineIni, answers);
  }
  void TearDown() override {
    engine_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  Engine& engine() { return *engine_; }

  void WriteSupportFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteWholeFile(engine_->FileSystem(), kSupport + name, bytes));
  }
  // The definition `<name>.dfm` made from its text, and its rules file.
  void WriteDialog(const std::string& name, const std::string& text, const std::string& rules = "") {
    WriteSupportFile(name + ".dfm", WriteFormResource(FormFromText(text, engine_->Codes())));
    WriteSupportFile(name + ".dfm.tulf", rules);
  }
  DialogForm& Preload(const std::string& key, const std::string& name) {
    return PreloadDialog(*engine_, key, kSupport + name + ".dfm");
  }
  // A dialog of one definition under key "0", prepared once.
  DialogForm& Prepared(const std::string& text, const std::string& rules = "") {
    WriteDialog("page", text, rules);
    DialogForm& form = Preload("0", "page");
    PrepareDialog(*engine_, "0");
    return form;
  }

  void Set(const std::string& name, const std::string& value) {
    engine_->variables.AssignVariable(name, value, "Test");
  }
  std::string Get(const std::string& name) const { return engine_->variables.GetVariable(name); }

  // Appends a script line with its parameters; returns its index.
  size_t Line(const std::string& command, const std::vector<std::string>& parameters = {}) {
    SetupPayload& p = engine_->payload;
    if (p.commands.Count() == 0) engine_->program.AddParameterBlock(p.parameters);
    const size_t index = p.commands.Count();
    const std::string id = "{LINE-" + std::to_string(index) + "}";
    p.commands.Add(command);
    p.identifiers.Add(id);
    p.commentFlags.Add("");
    p.sourceMap.Add("Main.src*" + std::to_string(index));
    p.mediaFolders.Add("");
    p.parameters.Add(id);
    for (const std::string& parameter : parameters) p.parameters.Add(parameter);
    return index;
  }
  // Runs one line through the dispatch, as the interpreter would.
  void Run(size_t line) { RunScriptLine(*engine_, line); }
  std::string Journal() const {
    std::ifstream in(root_ / "machine" / "journal.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Journaled(const std::string& text) const {
    return Journal().find(text) != std::string::npos;
  }

  static constexpr const char* kSupport = "C:\\Support\\";

  std::filesystem::path root_;
  std::unique_ptr<platform::sandbox::SandboxPlatform> machine_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace qm

#endif
