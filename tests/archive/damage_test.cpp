// Damaged, truncated and hostile archives end in a clear error code: never a
// crash, a hang, a huge allocation, or a file with wrong content left behind.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>

#include "archive_test_support.h"
#include "tul_api.h"

namespace qm::archive::test {
namespace {

int32_t Extract(const fs::path& archive, const fs::path& destination,
                const char* password = nullptr) {
  if (ExtractArchive(PathText(archive).c_str(), 1, PathText(destination).c_str(), nullptr, 0,
                     password, nullptr, nullptr, nullptr, nullptr) != 0)
    return TUL_OK;
  return GetLastArchiveError();
}

int32_t List(const fs::path& archive, const char* password = nullptr) {
  TulArchiveEntry* entries = nullptr;
  int32_t count = 0;
  const intptr_t handle =
      OpenListArchive(PathText(archive).c_str(), 0, nullptr, 0, 0, 0, password, &entries, &count);
  if (handle == 0) return GetLastArchiveError();
  CloseListArchive(handle);
  return TUL_OK;
}

TEST(Damage, MissingArchiveIsNotFound) {
  ScratchFolder scratch;
  EXPECT_EQ(List(scratch.Path() / "absent.7z"), TUL_ERROR_NOT_FOUND);
  EXPECT_EQ(Extract(scratch.Path() / "absent.7z", scratch.Path() / "out"), TUL_ERROR_NOT_FOUND);
}

TEST(Damage, OtherFilesAreUnsupported) {
  ScratchFolder scratch;
  WriteFile(scratch.Path() / "text.7z", "this is not an archive at all, just some words");
  EXPECT_EQ(List(scratch.Path() / "text.7z"), TUL_ERROR_UNSUPPORTED);
}

TEST(Damage, StoredDataWithWrongCrcIsReportedAndRemoved) {
  ScratchFolder scratch;
  std::vector<uint8_t> archive =
      MakeStoredArchive({{u"a.txt", "first file"}, {u"b.txt", "second"}});
  archive[32 + 3] ^= 0x20;  // inside a.txt's stored data
  WriteBytes(scratch.Path() / "bad.7z", archive);
  EXPECT_EQ(Extract(scratch.Path() / "bad.7z", scratch.Path() / "out"), TUL_ERROR_CRC);
  EXPECT_FALSE(fs::exists(scratch.Path() / "out" / "a.txt"));
  EXPECT_EQ(ListTree(scratch.Path() / "out"), std::vector<std::string>{});  // no temp file either
}

TEST(Damage, FailedCrcKeepsTheExistingFile) {
  ScratchFolder scratch;
  std::vector<uint8_t> archive = MakeStoredArchive({{u"a.txt", "new content"}});
  archive[32] ^= 0x01;
  WriteBytes(scratch.Path() / "bad.7z", archive);
  WriteFile(scratch.Path() / "out" / "a.txt", "old content");
  EXPECT_EQ(Extract(scratch.Path() / "bad.7z", scratch.Path() / "out"), TUL_ERROR_CRC);
  EXPECT_EQ(ReadFile(scratch.Path() / "out" / "a.txt"), "old content");
}

class SevenZipDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
    MakeSampleTree(scratch_.Path() / "input");
  }
  std::vector<uint8_t> Make(const std::string& switches) {
    const fs::path archive = scratch_.Path() / "made.7z";
    fs::remove(archive);
    EXPECT_TRUE(
        RunSevenZip(scratch_.Path() / "input", "a " + switches + " '" + PathText(archive) + "' *"));
    return ReadBytes(archive);
  }
  int32_t ExtractBytes(const std::vector<uint8_t>& data, const char* password = nullptr) {
    const fs::path archive = scratch_.Path() / "damaged.7z";
    WriteBytes(archive, data);
    fs::remove_all(scratch_.Path() / "out");
    return Extract(archive, scratch_.Path() / "out", password);
  }
  ScratchFolder scratch_;
};

TEST_F(SevenZipDamage, TruncationAtAnyPointFailsCleanly) {
  for (const char* switches : {"-m0=LZMA2", "-m0=LZMA2 -mf=BCJ2 -ms=off", "-pSecret -mhe=on"}) {
    const std::vector<uint8_t> whole = Make(switches);
    for (size_t cut : {size_t{0}, size_t{5}, size_t{31}, size_t{32}, whole.size() / 3,
                       whole.size() / 2, whole.size() - 40, whole.size() - 1}) {
      const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
      const int32_t error = ExtractBytes(part, "Secret");
      EXPECT_TRUE(error == TUL_ERROR_CORRUPT || error == TUL_ERROR_UNSUPPORTED)
          << switches << " cut at " << cut << ": " << error;
    }
  }
}

TEST_F(SevenZipDamage, FlippedBytesNeverPassAsGoodData) {
  const std::vector<uint8_t> whole = Make("-m0=LZMA2 -mhc=off");
  // Every error is acceptable, silent success with wrong content is not:
  // any file written must match what 7zz made.
  ASSERT_TRUE(RunSevenZip(scratch_.Path(), "x -oexpected made.7z"));
  for (size_t at = 32; at < whole.size(); at += std::max<size_t>(1, whole.size() / 97)) {
    std::vector<uint8_t> bad = whole;
    bad[at] ^= 0x55;
    const int32_t error = ExtractBytes(bad);
    if (error == TUL_OK) {
      EXPECT_EQ(CompareTrees(scratch_.Path() / "expected", scratch_.Path() / "out"),
                std::vector<std::string>{})
          << "flip at " << at;
    } else {
      EXPECT_TRUE(error == TUL_ERROR_CORRUPT || error == TUL_ERROR_CRC ||
                  error == TUL_ERROR_UNSUPPORTED)
          << "flip at " << at << ": " << error;
    }
  }
}

TEST_F(SevenZipDamage, WrongPasswordIsUnsupportedAndLeavesNoFiles) {
  struct Case {
    const char* switches;
    const char* password;
  };
  for (const Case& c : {Case{"-pSecret", "Wrong"}, Case{"-pSecret", nullptr},
                        Case{"-pSecret -mhe=on", "Wrong"}, Case{"-pSecret -mhe=on", nullptr},
                        Case{"-m0=Copy -pSecret", "Wrong"}, Case{"-mf=BCJ2 -pSecret", "Wrong"}}) {
    const std::vector<uint8_t> data = Make(c.switches);
    EXPECT_EQ(ExtractBytes(data, c.password), TUL_ERROR_UNSUPPORTED) << c.switches;
    // Only the folders and empty files (which carry no encrypted data) may exist.
    if (!fs::exists(scratch_.Path() / "out")) continue;
    for (const auto& path :
         fs::recursive_directory_iterator(scratch_.Path() / "out", fs::directory_options::none)) {
      if (path.is_regular_file()) {
        EXPECT_EQ(fs::file_size(path.path()), 0u) << path.path();
      }
    }
  }
}

// A zeroed or damaged start header loses where the header is. A compressed
// header is found again from the end of the file, where its own CRC proves
// it; a plain one carries no CRC of its own and stays an error.
TEST_F(SevenZipDamage, DamagedStartHeaderIsRecoveredFromTheEndHeader) {
  struct Case {
    const char* switches;
    bool recovered;
  };
  for (const Case& c : {Case{"-m0=LZMA2", true}, Case{"-m0=PPMd -ms=off", true},
                        Case{"-m0=LZMA2 -mhc=off", false}}) {
    std::vector<uint8_t> data = Make(c.switches);
    fs::remove_all(scratch_.Path() / "expected");
    ASSERT_TRUE(RunSevenZip(scratch_.Path(), "x -oexpected made.7z"));
    for (const size_t from : {size_t{8}, size_t{12}}) {
      std::vector<uint8_t> damaged = data;
      std::fill(damaged.begin() + static_cast<ptrdiff_t>(from), damaged.begin() + 32, 0);
      const int32_t error = ExtractBytes(damaged);
      if (c.recovered) {
        EXPECT_EQ(error, TUL_OK) << c.switches;
        EXPECT_EQ(CompareTrees(scratch_.Path() / "expected", scratch_.Path() / "out"),
                  std::vector<std::string>{})
            << c.switches;
      } else {
        EXPECT_EQ(error, TUL_ERROR_CORRUPT) << c.switches;
      }
    }
  }
}

// Hand-made headers with absurd counts and sizes: the parser must see that
// the file cannot hold them before allocating anything.
TEST(Damage, AbsurdHeaderClaimsFailWithoutAllocating) {
  ScratchFolder scratch;
  const std::vector<uint8_t> good = MakeStoredArchive({{u"a.txt", "some data"}});
  // Header layout of the writer: 01 04 06 <packPos> <numPackStreams> 09 <size> ...
  const size_t header = 32 + 9;  // signature header, then the stored "some data"
  struct Patch {
    size_t offset;  // from the header start
    std::vector<uint8_t> bytes;
  };
  const Patch patches[] = {
      {4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},  // 2^60 packed streams
      {3, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},        // pack position far away
      {6, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},        // packed size beyond the file
  };
  for (const Patch& patch : patches) {
    std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<ptrdiff_t>(header));
    std::vector<uint8_t> head(good.begin() + static_cast<ptrdiff_t>(header), good.end());
    head.erase(head.begin() + static_cast<ptrdiff_t>(patch.offset),
               head.begin() + static_cast<ptrdiff_t>(patch.offset + 1));
    head.insert(head.begin() + static_cast<ptrdiff_t>(patch.offset), patch.bytes.begin(),
                patch.bytes.end());
    bad.insert(bad.end(), head.begin(), head.end());
    // Fix the header size and CRCs so that only the claim is wrong.
    const uint64_t size = head.size();
    for (int i = 0; i < 8; ++i) bad[20 + i] = static_cast<uint8_t>(size >> (8 * i));
    const uint32_t headCrc = lzma_crc32(head.data(), head.size(), 0);
    for (int i = 0; i < 4; ++i) bad[28 + i] = static_cast<uint8_t>(headCrc >> (8 * i));
    const uint32_t startCrc = lzma_crc32(bad.data() + 12, 20, 0);
    for (int i = 0; i < 4; ++i) bad[8 + i] = static_cast<uint8_t>(startCrc >> (8 * i));
    WriteBytes(scratch.Path() / "absurd.7z", bad);
    EXPECT_EQ(Extract(scratch.Path() / "absurd.7z", scratch.Path() / "out"), TUL_ERROR_CORRUPT)
        << "patch at " << patch.offset;
  }
}

}  // namespace
}  // namespace qm::archive::test
