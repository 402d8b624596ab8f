// A fresh sandbox machine in its own temporary folder per test.
#ifndef QUILLMARK_TESTS_PLATFORM_MACHINE_FIXTURE_H
#define QUILLMARK_TESTS_PLATFORM_MACHINE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sandbox/sandbox_platform.h"

namespace qm::platform::sandbox {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-machine-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    machine_ = root_ / "machine";
  }
  void TearDown() override {
    platform_.reset();
    std::error_code ec;
    // Read-only files must not keep the folder from going away.
    for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
  }

  // The machine, opened on first use; Reopen() starts a new instance on the
  // same folder, as the next run of the engine would.
  SandboxPlatform& Machine() {
    if (!platform_) platform_ = std::make_unique<SandboxPlatform>(machine_.string(), answers_);
    return *platform_;
  }
  SandboxPlatform& Reopen() {
    platform_.reset();
    return Machine();
  }

  static std::string ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void WriteHost(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::filesystem::path Drive(const std::string& relative = "") const {
    return machine_ / "drive_c" / relative;
  }

  std::filesystem::path root_, machine_;
  std::string answers_;
  std::unique_ptr<SandboxPlatform> platform_;
};

}  // namespace qm::platform::sandbox

#endif
