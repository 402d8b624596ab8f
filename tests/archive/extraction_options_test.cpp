// The interface's behaviour around extraction: listing records, name lists,
// dropped folders, the decision and password callbacks, cancellation.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "archive_test_support.h"
#include "tul_api.h"

namespace qm::archive::test {
namespace {

// Each test gets a fresh scratch folder with the sample tree packed into sample.7z by 7zz;
// extractions go to scratch/out, which SetUp does not create.
class ExtractionOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
    MakeSampleTree(scratch_.Path() / "input");
    archive_ = scratch_.Path() / "sample.7z";
    ASSERT_TRUE(
        RunSevenZip(scratch_.Path() / "input", "a -m0=LZMA2 '" + PathText(archive_) + "' *"));
  }
  // Passes the target list, flagA and the callbacks through to ExtractArchive; the password and
  // the password callback stay null.
  int32_t Extract(const TSZW_TARGETFILES* files, int32_t flagA,
                  TulDecisionCallback decision = nullptr,
                  TulFileProgressCallback progress = nullptr) {
    return ExtractArchive(PathText(archive_).c_str(), 1, PathText(Out()).c_str(), files, flagA,
                          nullptr, nullptr, progress, nullptr, decision);
  }
  fs::path Out() const { return scratch_.Path() / "out"; }

  ScratchFolder scratch_;
  fs::path archive_;
};

TEST_F(ExtractionOptions, ListingReportsNamesSizesAndKinds) {
  TulArchiveEntry* entries = nullptr;
  int32_t count = 0;
  const intptr_t handle =
      OpenListArchive(PathText(archive_).c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count);
  ASSERT_NE(handle, 0) << GetLastArchiveError();
  std::map<std::string, const TulArchiveEntry*> byName;
  for (int32_t i = 0; i < count; ++i) byName[entries[i].name] = &entries[i];
  ASSERT_TRUE(byName.count("docs\\deep\\deeper\\note.txt"));
  EXPECT_EQ(byName["docs\\deep\\deeper\\note.txt"]->size, 13u);
  ASSERT_TRUE(byName.count("empty folder"));
  // The empty folder is listed as an entry of its own, with bit 0x10 set in its attributes.
  EXPECT_NE(byName["empty folder"]->attributes & 0x10u, 0u);
  EXPECT_NE(byName["readme.txt"]->modified, 0u);
  // Windows-1252 holds e-acute; a name it cannot hold keeps its wide form.
  EXPECT_TRUE(byName.count("docs\\caf\xE9.txt"));
  // Each of the two characters outside Windows-1252 becomes "?" in the narrow name, while wideName
  // keeps the UTF-16 text.
  ASSERT_TRUE(byName.count("docs\\??.txt"));
  const uint16_t* wide = byName["docs\\??.txt"]->wideName;
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"docs\\\u65E5\u672C.txt");
  CloseListArchive(handle);
}

TEST_F(ExtractionOptions, NameListExtractsOnlyThoseEntries) {
  // Names match regardless of separator and letter case: the second uses "/" and capitals, yet it
  // selects docs\deep\deeper\note.txt, which is written with the case stored in the archive.
  const char* names[] = {"bin\\zeros.bin", "docs/deep/deeper/NOTE.TXT"};
  TSZW_TARGETFILES files{names, 2};
  ASSERT_NE(Extract(&files, 0), 0) << GetLastArchiveError();
  // Only the folders on the wanted paths are made; "empty folder", readme.txt and the rest stay
  // out.
  EXPECT_EQ(ListTree(Out()),
            (std::vector<std::string>{"bin", "bin/zeros.bin", "docs", "docs/deep",
                                      "docs/deep/deeper", "docs/deep/deeper/note.txt"}));
  EXPECT_EQ(ReadFile(Out() / "bin" / "zeros.bin"), std::string(200000, '\0'));
}

// A wanted file early in a solid folder is written without decoding the
// rest: damage near the folder's end does not touch it.
TEST_F(ExtractionOptions, NameListDecodesSolidFolderOnlyUpToTheWantedFile) {
  const fs::path solid = scratch_.Path() / "solid.7z";
  // -ms=on packs all files into one solid stream, and -mhc=off leaves the header uncompressed, so
  // where the header starts is where the packed data ends.
  ASSERT_TRUE(RunSevenZip(scratch_.Path() / "input",
                          "a -m0=LZMA2 -ms=on -mhc=off '" + PathText(solid) + "' *"));
  TulArchiveEntry* entries = nullptr;
  int32_t count = 0;
  const intptr_t handle =
      OpenListArchive(PathText(solid).c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count);
  ASSERT_NE(handle, 0);
  std::string first;
  // The first listed entry with data is the one extracted alone; empty entries are skipped because
  // they occupy nothing in the packed stream.
  for (int32_t i = 0; i < count && first.empty(); ++i) {
    if (entries[i].size > 0) first = entries[i].name;
  }
  CloseListArchive(handle);
  std::vector<uint8_t> data = ReadBytes(solid);
  // The packed data ends where the plain header starts; damage it near its
  // end (not its very last byte, the end marker that decoding by size
  // never needs to read).
  uint64_t headerOffset = 0;
  // Reads bytes 12 to 19 as a little-endian number, taking the highest byte first into the shift;
  // adding the 32-byte start header gives the file offset where the plain header begins.
  for (int i = 7; i >= 0; --i) headerOffset = headerOffset << 8 | data[12 + static_cast<size_t>(i)];
  headerOffset += 32;
  // Flipping one byte 100 before the header lands inside the tail of the packed stream.
  data[headerOffset - 100] ^= 0xFF;
  WriteBytes(solid, data);

  const char* names[] = {first.c_str()};
  TSZW_TARGETFILES files{names, 1};
  // Flag 1 drops folder names, so the file lands directly in out; this call must succeed despite
  // the damage.
  ASSERT_NE(ExtractArchive(PathText(solid).c_str(), 1, PathText(Out()).c_str(), &files, 1, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
            0)
      << GetLastArchiveError();
  // Extracting everything must reach the damaged bytes and fail. This shows the damage is real and
  // that the call above stopped decoding before it.
  EXPECT_EQ(ExtractArchive(PathText(solid).c_str(), 1, PathText(scratch_.Path() / "all").c_str(),
                           nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_TRUE(GetLastArchiveError() == TUL_ERROR_CORRUPT || GetLastArchiveError() == TUL_ERROR_CRC)
      << GetLastArchiveError();
}

TEST_F(ExtractionOptions, NameListErrors) {
  const char* unknown[] = {"no such file"};
  TSZW_TARGETFILES files{unknown, 1};
  // An unknown name fails the whole call with TUL_ERROR_ENTRY_NOT_FOUND rather than succeeding
  // with nothing extracted.
  EXPECT_EQ(Extract(&files, 0), 0);
  EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_ENTRY_NOT_FOUND);
  const char* absolute[] = {"C:\\readme.txt"};
  files = {absolute, 1};
  // A name with a drive is refused with TUL_ERROR_ILLEGAL_PATH, and neither failure creates the
  // output folder.
  EXPECT_EQ(Extract(&files, 0), 0);
  EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_ILLEGAL_PATH);
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(ExtractionOptions, FlagADropsFolderNames) {
  // With flag 1 every file lands directly in out, and no folder is created, the empty one
  // included.
  ASSERT_NE(Extract(nullptr, 1), 0) << GetLastArchiveError();
  EXPECT_TRUE(fs::exists(Out() / "note.txt"));
  EXPECT_TRUE(fs::exists(Out() / "zeros.bin"));
  EXPECT_FALSE(fs::exists(Out() / "docs"));
  EXPECT_FALSE(fs::exists(Out() / "empty folder"));
}

// Each answer function ignores its ten arguments and returns one fixed decision.
int32_t TUL_CALL AnswerSkip(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t) {
  return TUL_DECISION_SKIP;
}
int32_t TUL_CALL AnswerOverwriteAll(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, int32_t) {
  return TUL_DECISION_OVERWRITE_ALL;
}
int32_t TUL_CALL AnswerCancel(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t) {
  return TUL_DECISION_CANCEL;
}

TEST_F(ExtractionOptions, DecisionCallbackRulesExistingFiles) {
  struct Case {
    TulDecisionCallback decision;
    bool succeeds;
    const char* kept;
  };
  // Skip and Cancel keep the old readme.txt, while OverwriteAll and no callback replace it with
  // the archive's copy; only Cancel makes the call fail, with TUL_ERROR_CANCELLED.
  for (const Case& c : {Case{AnswerSkip, true, "old"}, Case{AnswerOverwriteAll, true, nullptr},
                        Case{AnswerCancel, false, "old"}, Case{nullptr, true, nullptr}}) {
    // Each case starts from an out folder that holds only a readme.txt containing "old", so every
    // case meets the same conflict.
    fs::remove_all(Out());
    WriteFile(Out() / "readme.txt", "old");
    EXPECT_EQ(Extract(nullptr, 0, c.decision) != 0, c.succeeds);
    if (!c.succeeds) {
      EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_CANCELLED);
    }
    if (c.kept) {
      EXPECT_EQ(ReadFile(Out() / "readme.txt"), c.kept);
    } else {
      EXPECT_EQ(ReadFile(Out() / "readme.txt"), ReadFile(scratch_.Path() / "input" / "readme.txt"));
    }
  }
}

int32_t TUL_CALL CancelLargeFiles(const char*, uint64_t, uint64_t total) {
  return total < 100000 ? 1 : 0;
}

TEST_F(ExtractionOptions, ProgressCallbackCancelsWithoutPartialFiles) {
  EXPECT_EQ(Extract(nullptr, 0, nullptr, CancelLargeFiles), 0);
  EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_CANCELLED);
  // No path under out may contain ".part", so a file stopped midway leaves nothing behind under
  // that name.
  for (const auto& entry : fs::recursive_directory_iterator(Out())) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

// A global counter, reset before the call it counts.
int passwordCalls = 0;
int32_t TUL_CALL GivePassword(char* buffer) {
  ++passwordCalls;
  // Fills the buffer with the password the archive was made with and returns 1.
  std::strcpy(buffer, "Secret");
  return 1;
}

TEST(PasswordCallback, IsAskedOnceWhenNoPasswordIsGiven) {
  if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
  ScratchFolder scratch;
  MakeSampleTree(scratch.Path() / "input");
  const fs::path archive = scratch.Path() / "secret.7z";
  ASSERT_TRUE(RunSevenZip(scratch.Path() / "input",
                          "a -ms=off -pSecret -mhe=on '" + PathText(archive) + "' *"));
  passwordCalls = 0;
  ASSERT_NE(ExtractArchive(PathText(archive).c_str(), 1, PathText(scratch.Path() / "out").c_str(),
                           nullptr, 0, nullptr, GivePassword, nullptr, nullptr, nullptr),
            0)
      << GetLastArchiveError();
  EXPECT_EQ(passwordCalls, 1);
  EXPECT_EQ(ReadFile(scratch.Path() / "out" / "readme.txt"),
            ReadFile(scratch.Path() / "input" / "readme.txt"));
}

}  // namespace
}  // namespace qm::archive::test

namespace qm::archive::test {
namespace {

// An archive made on POSIX keeps symbolic links as entries whose data is the
// link's text and whose stored mode is a link's. A setup on Windows gets a
// file with that text (7-Zip's extraction without -snl): so does the
// sandbox, never a link that could lead out of the destination. No stored
// mode makes a file or folder writable by every user.
TEST(StoredUnixModes, LinksBecomeFilesWithTheirTextAndNothingIsWorldWritable) {
  if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
  ScratchFolder scratch;
  const fs::path input = scratch.Path() / "input";
  WriteFile(input / "open.txt", "everyone may write me");
  WriteFile(input / "folder" / "inner.txt", "inner");
  // fs::perms::all includes others_write, so the file and the folder start out writable by every
  // user.
  fs::permissions(input / "open.txt", fs::perms::all);
  fs::permissions(input / "folder", fs::perms::all);
  // One link points out of the tree by an absolute path, and the other stays inside by a relative
  // one; both must come out as plain files.
  fs::create_symlink("/etc/passwd", input / "escape");
  fs::create_symlink("folder/inner.txt", input / "relative");
  const fs::path archive = scratch.Path() / "links.7z";
  // -snl stores the links as links rather than as the files they point to.
  ASSERT_TRUE(RunSevenZip(input, "a -snl '" + PathText(archive) + "' open.txt folder escape relative"));
  const fs::path out = scratch.Path() / "out";
  ASSERT_NE(ExtractArchive(PathText(archive).c_str(), 1, PathText(out).c_str(), nullptr, 0, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
            0)
      << GetLastArchiveError();
  for (const char* name : {"escape", "relative"}) {
    EXPECT_FALSE(fs::is_symlink(out / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
  }
  EXPECT_EQ(ReadFile(out / "escape"), "/etc/passwd");
  EXPECT_EQ(ReadFile(out / "relative"), "folder/inner.txt");
  for (const char* name : {"open.txt", "folder", "folder/inner.txt", "escape", "relative"}) {
    const fs::perms perms = fs::status(out / name).permissions();
    EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none) << name;
  }
  // What the stored mode allows beside that is kept.
  EXPECT_NE(fs::status(out / "open.txt").permissions() & fs::perms::others_read, fs::perms::none);
}

}  // namespace
}  // namespace qm::archive::test

namespace qm::archive::test {
namespace {

// A symbolic link someone left below the destination does not lead the
// extraction out of it: nothing is written.
TEST(LinksInTheDestination, AreNeverWrittenThrough) {
  if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
  ScratchFolder scratch;
  WriteFile(scratch.Path() / "input" / "sub" / "x.txt", "x");
  WriteFile(scratch.Path() / "input" / "top.txt", "top");
  const fs::path archive = scratch.Path() / "a.7z";
  ASSERT_TRUE(RunSevenZip(scratch.Path() / "input", "a '" + PathText(archive) + "' sub top.txt"));
  const fs::path outside = scratch.Path() / "outside";
  fs::create_directories(outside);
  const fs::path out = scratch.Path() / "out";
  fs::create_directories(out);
  // out/sub is a link to a folder outside, so the archive's sub/x.txt would land in outside if
  // written through it.
  fs::create_directory_symlink(outside, out / "sub");
  EXPECT_EQ(ExtractArchive(PathText(archive).c_str(), 1, PathText(out).c_str(), nullptr, 0, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_UNSAFE_PATH);
  // Besides outside staying empty, top.txt is absent too, though it needs no link: the refusal
  // comes before any file is written.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(out / "top.txt"));
}

}  // namespace
}  // namespace qm::archive::test
