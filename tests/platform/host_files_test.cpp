// The sandbox's own files are replaced whole or not at all.
#include "sandbox/host_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qm::platform::sandbox {
namespace {

namespace fs = std::filesystem;

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm-host-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    file_ = (root_ / "machine.ini").string();
    std::ofstream(file_, std::ios::binary) << "old";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  std::string file_;
};

TEST_F(HostFilesTest, ReplaceWritesTheNewBytesAndLeavesNoTemporaryFile) {
  EXPECT_TRUE(ReplaceHostFile(file_, std::string("new\0bytes", 9)));
  EXPECT_EQ(ReadHostFile(file_), std::string("new\0bytes", 9));
  EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

// A failed step keeps the old file: the write (a full disk), the rename (a
// folder in the file's place), the temporary file (a folder in its place).
TEST_F(HostFilesTest, AFailedStepKeepsTheOldFile) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& file);
    const char* left;  // what the file's path holds afterwards
  } cases[] = {
      {"write fails",
       [](const std::string& file) { fs::create_symlink("/dev/full", file + ".tmp"); }, "old"},
      {"rename fails",
       [](const std::string& file) {
         fs::remove(file);
         fs::create_directories(fs::path(file) / "inside");
       },
       nullptr},
      {"temporary file cannot be made",
       [](const std::string& file) { fs::create_directories(file + ".tmp"); }, "old"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    std::ofstream(file_, std::ios::binary) << "old";
    c.prepare(file_);
    EXPECT_FALSE(ReplaceHostFile(file_, "new")) << c.name;
    if (c.left) {
      EXPECT_EQ(ReadHostFile(file_), c.left) << c.name;
    } else {
      EXPECT_TRUE(fs::is_directory(fs::path(file_) / "inside")) << c.name;
    }
    // The temporary file goes; a folder that stood in its way stays.
    EXPECT_FALSE(fs::is_regular_file(file_ + ".tmp") || fs::is_symlink(file_ + ".tmp")) << c.name;
  }
}

TEST_F(HostFilesTest, AppendAddsAtTheEndAndMakesAMissingFile) {
  EXPECT_TRUE(AppendToHostFile(file_, "+1"));
  EXPECT_EQ(ReadHostFile(file_), "old+1");
  const std::string fresh = (root_ / "journal.log").string();
  EXPECT_TRUE(AppendToHostFile(fresh, "line\n"));
  EXPECT_EQ(ReadHostFile(fresh), "line\n");
  EXPECT_EQ(ReadHostFile((root_ / "missing").string()), std::nullopt);
}

}  // namespace
}  // namespace qm::platform::sandbox
