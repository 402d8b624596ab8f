// "Find All Files": the order of its list, the quoting of the list text, a
// search over 20,000 files, and a cancel while the worker runs.
#include "commands/find_all_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "script_fixture.h"
#include "text/text.h"

namespace qm {
namespace {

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
  EXPECT_TRUE(found == expected)
      << "first difference at "
      << std::mismatch(found.begin(), found.end(), expected.begin()).first - found.begin();
}

TEST_F(FindAllFilesTest, AStoppedSearchHasWhatItFoundSoFar) {
  char name[64];
  for (int d = 0; d < 5; ++d) {
    for (int f = 0; f < 500; ++f) {
      std::snprintf(name, sizeof name, "Many/d%d/f%03d.dat", d, f);
      MakeFile(name);
    }
  }
  std::vector<std::string> found;
  SearchHooks hooks;
  hooks.stopRequested = [&found] { return found.size() >= 1234; };
  SearchFiles(engine().FileSystem(), "C:\\Many", "*.dat", true, false, hooks,
              [&found](std::string path) { found.push_back(std::move(path)); });
  ASSERT_EQ(found.size(), 1234u);
  for (size_t i = 0; i < found.size(); ++i) {
    std::snprintf(name, sizeof name, "C:\\Many\\d%zu\\f%03zu.dat", i / 500, i % 500);
    ASSERT_EQ(found[i], name);
  }
}

TEST_F(FindAllFilesTest, ACancelKeepsTheListOrEndsTheRun) {
  char name[64];
  for (int d = 0; d < 5; ++d) {
    for (int f = 0; f < 500; ++f) {
      std::snprintf(name, sizeof name, "Many/d%d/f%03d.dat", d, f);
      MakeFile(name);
    }
  }
  // The user has cancelled: an interactive wait asks the worker to stop at
  // its first pass. How far it got by then is up to the threads.
  engine().startup.SilentMode = false;
  Set("ZELK_IsCancelled", "TRUE");
  Set("ABORTONERROR", "FALSE");
  std::string text = Find("C:\\Many\\*.dat", true, false);
  std::vector<std::string> items = text.empty() ? std::vector<std::string>{} : Split(text, "|");
  ASSERT_LE(items.size(), 2500u);
  for (size_t i = 0; i < items.size(); ++i) {
    std::snprintf(name, sizeof name, "C:\\Many\\d%zu\\f%03zu.dat", i / 500, i % 500);
    ASSERT_EQ(items[i], name) << "what was found is the start of the whole list";
  }
  EXPECT_EQ(Get("ABORTEDONERROR"), "TRUE");
  EXPECT_FALSE(engine().run.ended);

  // With ABORTONERROR the run ends and the result stays as it was.
  Set("ABORTEDONERROR", "FALSE");
  Set("ABORTONERROR", "TRUE");
  Set("FOUND", "before");
  EXPECT_EQ(Find("C:\\Many\\*.dat", true, false), "before");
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
