// What an entry lacks comes from the archive file: the name of an entry
// made from standard input, the time of an entry stored without one.
#include "entry_defaults.h"

#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "tul_api.h"

namespace qm::archive::test {
namespace {

// The entry name is the archive's file name minus its last extension, so "backup.tar.7z" loses
// only ".7z". A name with no extension, or one that is all extension such as ".7z", gets "~"
// appended instead, so in those cases the entry name still differs from the archive's.
TEST(DefaultEntryName, IsTheArchiveNameWithoutItsExtension) {
  struct Case {
    std::u16string archive;
    std::u16string entry;
  };
  for (const Case& c : {Case{u"data.7z", u"data"}, Case{u"backup.tar.7z", u"backup.tar"},
                        Case{u"setup", u"setup~"}, Case{u".7z", u".7z~"}}) {
    EXPECT_EQ(DefaultEntryName(c.archive), c.entry);
  }
}

TEST(UnnamedEntry, IsExtractedAndListedAs7zzDoes) {
  if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
  ScratchFolder scratch;
  WriteFile(scratch.Path() / "input.txt", "read from standard input\n");
  // -si makes 7zz store one entry read from standard input, which has no name of its own;
  // "expected" holds 7zz's own extraction of it.
  ASSERT_TRUE(RunSevenZip(scratch.Path(), "a -si data.7z < input.txt"));
  ASSERT_TRUE(RunSevenZip(scratch.Path(), "x -oexpected data.7z"));
  const fs::path archive = scratch.Path() / "data.7z";
  TulArchiveEntry* entries = nullptr;
  int32_t count = 0;
  const intptr_t handle =
      OpenListArchive(PathText(archive).c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count);
  ASSERT_NE(handle, 0) << GetLastArchiveError();
  ASSERT_EQ(count, 1);
  // The listing reports the name derived from "data.7z".
  EXPECT_STREQ(entries[0].name, "data");
  CloseListArchive(handle);
  ASSERT_NE(ExtractArchive(PathText(archive).c_str(), 1, PathText(scratch.Path() / "out").c_str(),
                           nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            0)
      << GetLastArchiveError();
  EXPECT_EQ(CompareTrees(scratch.Path() / "expected", scratch.Path() / "out"),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace qm::archive::test
