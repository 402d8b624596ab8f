// An engine on a fresh sandbox machine with a support folder, and dialogs
// written into it from their text notation, as a package would carry them.
#ifndef QUILLMARK_TESTS_DIALOGS_DIALOG_FIXTURE_H
#define QUILLMARK_TESTS_DIALOGS_DIALOG_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/prepare_dialog.h"
#include "dialogs/form_text.h"
#include "engine.h"
#include "platform/sandbox/sandbox_platform.h"

namespace qm {

class DialogTest : public ::testing::Test {
 public:
  // `machineIni` replaces the default profile (a Windows 10 machine).
  void StartMachine(const std::string& machineIni = "") {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-dialog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    if (!machineIni.empty()) {
      std::filesystem::create_directories(root_ / "machine");
      std::ofstream(root_ / "machine" / "machine.ini") << machineIni;
    }
    machine_ = std::make_unique<platform::sandbox::SandboxPlatform>((root_ / "machine").string());
    engine_ = std::make_unique<Engine>(*machine_);
    platform::ForceDirectories(engine_->Files(), kSupport);
    InitDialogPool(*engine_, kSupport);
  }
  void SetUp() override { StartMachine(); }
  void TearDown() override {
    engine_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  Engine& engine() { return *engine_; }

  void WriteSupportFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteWholeFile(engine_->Files(), kSupport + name, bytes));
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

  static constexpr const char* kSupport = "C:\\Support\\";

  std::filesystem::path root_;
  std::unique_ptr<platform::sandbox::SandboxPlatform> machine_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace qm

#endif
