// "Find All Files": the order of its list, the quoting of the list text, a
// search over 20,000 files, and a cancel while the worker runs.
#include "commands/find_all_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "script_fixture.h"
#include "text/text.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class FindAllFilesTest : public ScriptTest {
 protected:
  FindAllFilesTest() {
    for (const char* name : {"ZELK_IsCancelled", "ABORTEDONERROR"}) Set(name, "FALSE");
    Set("ABORTONERROR", "TRUE");
    engine().startup.SilentMode = true;
  }
  // Files made on the host side of drive C:, which is faster than through
  // the engine for big trees.
  void MakeFile(const fs::path& relative) {
    fs::path host = root_ / "machine" / "drive_c" / relative;
    fs::create_directories(host.parent_path());
    std::ofstream(host) << "x";
  }
  std::string Find(const std::string& pattern, bool subfolders, bool folders) {
    RunLine("Find All Files",
            {pattern, subfolders ? "TRUE" : "FALSE", folders ? "TRUE" : "FALSE", "$FOUND$"});
    return Get("FOUND");
  }
};

TEST(FileListTextTest, QuotesWhatTheListCouldNotTellApart) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"", ""}, "|"},
      {{"C:\\a.txt", "C:\\b.txt"}, "C:\\a.txt|C:\\b.txt"},
      {{"C:\\My Files\\a.txt"}, "\"C:\\My Files\\a.txt\""},
      {{"say \"hi\"", "x|y", "tab\there", "ok"}, "\"say \"\"hi\"\"\"|\"x|y\"|\"tab\there\"|ok"},
      {{"caf\xE9"}, "caf\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileListText(c.names), c.text) << c.text;
}

TEST_F(FindAllFilesTest, SubFoldersComeFirstThenTheirPathsThenTheFiles) {
  for (const char* file : {"T/f1.txt", "T/a.log", "T/B/x.txt", "T/A/y.txt", "T/A/Sub/z.txt",
                           "T/A/Sub/skip.log", "T/Empty/"}) {
    if (std::string(file).back() == '/') {
      fs::create_directories(root_ / "machine" / "drive_c" / file);
    } else {
      MakeFile(file);
    }
  }
  struct Case {
    const char* pattern;
    bool subfolders, folders;
    const char* list;
  } cases[] = {
      {"C:\\T\\*.txt", true, true,
       "C:\\T\\A\\Sub\\z.txt|C:\\T\\A\\Sub|C:\\T\\A\\y.txt|C:\\T\\A|C:\\T\\B\\x.txt|C:\\T\\B|"
       "C:\\T\\Empty|C:\\T\\f1.txt"},
      {"C:\\T\\*.txt", true, false,
       "C:\\T\\A\\Sub\\z.txt|C:\\T\\A\\y.txt|C:\\T\\B\\x.txt|C:\\T\\f1.txt"},
      {"C:\\T\\*.*", false, true, "C:\\T\\A|C:\\T\\B|C:\\T\\Empty|C:\\T\\a.log|C:\\T\\f1.txt"},
      {"c:\\t\\*.LOG", true, false, "c:\\t\\A\\Sub\\skip.log|c:\\t\\a.log"},
      {"C:\\T\\Empty\\*", true, true, ""},
      {"C:\\Missing\\*", true, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.pattern, c.subfolders, c.folders), c.list) << c.pattern;
  }
  // The worker showed each file on the progress text and stepped the
  // progress once per folder.
  EXPECT_EQ(Get("ZELK_thProgressText"), "c:\\t\\a.log");
}

TEST_F(FindAllFilesTest, TwentyThousandFilesInOrderAndQuoted) {
  // 20 folders of 10 sub-folders of 100 files, under a folder whose name
  // has a blank: every path is quoted.
  std::vector<std::string> expected;
  char name[64];
  for (int d = 0; d < 20; ++d) {
    for (int s = 0; s < 10; ++s) {
      for (int f = 0; f < 100; ++f) {
        std::snprintf(name, sizeof name, "Search Tree/d%02d/s%d/f%03d.dat", d, s, f);
        MakeFile(name);
        std::snprintf(name, sizeof name, "\"C:\\Search Tree\\d%02d\\s%d\\f%03d.dat\"", d, s, f);
        expected.push_back(name);
      }
    }
  }
  std::string text = Find("C:\\\\Search Tree\\\\*.dat", true, false);
  std::vector<std::string> found = Split(text, "|");
  ASSERT_EQ(found.size(), 20000u);
  EXPECT_EQ(found, expected);
}

TEST_F(FindAllFilesTest, CancelKeepsThePartialListOrEndsTheRun) {
  char name[64];
  for (int d = 0; d < 20; ++d) {
    for (int f = 0; f < 1000; ++f) {
      std::snprintf(name, sizeof name, "Many/d%02d/f%03d.dat", d, f);
      MakeFile(name);
    }
  }
  engine().startup.SilentMode = false;  // only an interactive wait sees the cancel
  auto cancelDuringSearch = [this] {
    // The user cancels once the worker is in the second folder.
    for (int i = 0; i < 20000; ++i) {
      if (engine().variables.GetVariable("ZELK_thProgressText").find("d01") != std::string::npos) {
        engine().variables.AssignVariable("ZELK_IsCancelled", "TRUE", "Test");
        return;
      }
      std::this_thread::sleep_for(100us);
    }
  };
  const std::string full = "C:\\Many\\*.dat";

  Set("ABORTONERROR", "FALSE");
  std::thread user(cancelDuringSearch);
  std::string partial = Find(full, true, false);
  user.join();
  std::vector<std::string> items = Split(partial, "|");
  EXPECT_GT(items.size(), 1000u);
  EXPECT_LT(items.size(), 20000u);
  for (size_t i = 0; i < items.size(); ++i) {
    std::snprintf(name, sizeof name, "C:\\Many\\d%02zu\\f%03zu.dat", i / 1000, i % 1000);
    ASSERT_EQ(items[i], name) << "the partial list is the start of the whole one";
  }
  EXPECT_EQ(Get("ABORTEDONERROR"), "TRUE");
  EXPECT_FALSE(engine().run.ended);

  // With ABORTONERROR the run ends and the result stays as it was.
  Set("ZELK_IsCancelled", "FALSE");
  Set("ABORTEDONERROR", "FALSE");
  Set("ABORTONERROR", "TRUE");
  Set("FOUND", "before");
  std::thread again(cancelDuringSearch);
  EXPECT_EQ(Find(full, true, false), "before");
  again.join();
  EXPECT_TRUE(engine().run.ended);
}

TEST_F(FindAllFilesTest, SixtyFourBitModeSearchesTheRealSystemFolder) {
  MakeFile("Windows/System32/native64.qm");
  MakeFile("Windows/SysWOW64/wow32.qm");
  EXPECT_EQ(Find("C:\\Windows\\System32\\*.qm", false, false), "C:\\Windows\\System32\\wow32.qm");
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  EXPECT_EQ(Find("C:\\Windows\\System32\\*.qm", false, false),
            "C:\\Windows\\System32\\native64.qm");
}

}  // namespace
}  // namespace qm
