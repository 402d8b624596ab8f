// Archives made by 7zz with every method and filter we read must extract to
// exactly what 7zz itself extracts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "archive_test_support.h"
#include "tul_api.h"

namespace qm::archive::test {
namespace {

struct Method {
  std::string name;
  std::string switches;
  std::string password;  // empty: none
};

// The table lives in seven_zip_methods.txt, which the fixture script for
// the Windows builds reads too; those builds find a copy among the fixtures.
fs::path MethodTable() {
  if (auto fixtures = FixtureFolder()) return *fixtures / "seven_zip_methods.txt";
  return TUL_TEST_SOURCE_DIR "/seven_zip_methods.txt";
}

std::vector<Method> LoadMethods() {
  std::vector<Method> methods;
  std::istringstream lines(ReadFile(MethodTable()));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Method method;
    fields >> method.name >> method.password >> std::ws;
    std::getline(fields, method.switches);
    if (method.password == "-") method.password.clear();
    methods.push_back(method);
  }
  return methods;
}

void PrintTo(const Method& method, std::ostream* out) { *out << method.name; }

class SevenZipCompat : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override {
    fixtures_ = FixtureFolder();
    if (!HaveSevenZip() && !fixtures_) GTEST_SKIP() << "7zz is not installed";
  }
  // The archive and 7zz's own extraction of it: made now, or by the build.
  void Prepare(const Method& method) {
    if (fixtures_) {
      archive_ = *fixtures_ / (method.name + ".7z");
      expected_ = *fixtures_ / (method.name + ".expected");
      return;
    }
    MakeSampleTree(scratch_.Path() / "input");
    archive_ = scratch_.Path() / "test.7z";
    expected_ = scratch_.Path() / "expected";
    ASSERT_TRUE(RunSevenZip(scratch_.Path() / "input",
                            "a " + method.switches + " '" + PathText(archive_) + "' *"));
    // Entries without a time get the archive's, which must not be now.
    fs::last_write_time(archive_, fs::last_write_time(archive_) - std::chrono::hours(72));
    const std::string password = method.password.empty() ? "" : " -p" + method.password;
    ASSERT_TRUE(
        RunSevenZip(scratch_.Path(), "x" + password + " -oexpected '" + PathText(archive_) + "'"));
  }
  ScratchFolder scratch_;
  std::optional<fs::path> fixtures_;
  fs::path archive_;
  fs::path expected_;
};

TEST_P(SevenZipCompat, ExtractsWhat7zzExtracts) {
  const Method& method = GetParam();
  Prepare(method);
  ASSERT_TRUE(fs::exists(archive_)) << PathText(archive_);
  const fs::path archive = archive_;
  const fs::path out = scratch_.Path() / "actual";
  ASSERT_NE(ExtractArchive(PathText(archive).c_str(), 1, PathText(out).c_str(), nullptr, 0,
                           method.password.c_str(), nullptr, nullptr, nullptr, nullptr),
            0)
      << "error " << GetLastArchiveError();
  EXPECT_EQ(CompareTrees(expected_, out), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Methods, SevenZipCompat, ::testing::ValuesIn(LoadMethods()),
                         [](const auto& method) { return method.param.name; });

}  // namespace
}  // namespace qm::archive::test

namespace qm::archive::test {
namespace {

// An entry over 4 GiB (sizes and offsets past 32 bits). A sparse file
// compresses to little, but compressing and writing 4.5 GiB still takes a
// minute, so this runs only when TUL_TEST_LARGE is set.
TEST(LargeEntry, OverFourGibibytesExtractsWhole) {
  if (std::getenv("TUL_TEST_LARGE") == nullptr) GTEST_SKIP() << "set TUL_TEST_LARGE=1 to run";
  if (!HaveSevenZip()) GTEST_SKIP() << "7zz is not installed";
  ScratchFolder scratch;
  const uint64_t size = (uint64_t{9} << 29) + 12345;  // 4.5 GiB and a bit
  {
    fs::create_directories(scratch.Path() / "input");
    std::ofstream big(scratch.Path() / "input" / "big.bin", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(size - 4));
    big << "tail";
  }
  WriteFile(scratch.Path() / "input" / "after.txt", "after the big one\n");
  const fs::path archive = scratch.Path() / "big.7z";
  ASSERT_TRUE(RunSevenZip(scratch.Path() / "input",
                          "a -m0=LZMA2 -mmt=2 '" + PathText(archive) + "' big.bin after.txt"));
  const fs::path out = scratch.Path() / "out";
  ASSERT_NE(ExtractArchive(PathText(archive).c_str(), 1, PathText(out).c_str(), nullptr, 0, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
            0)
      << GetLastArchiveError();
  EXPECT_EQ(fs::file_size(out / "big.bin"), size);
  std::ifstream big(out / "big.bin", std::ios::binary);
  big.seekg(static_cast<std::streamoff>(size - 4));
  std::string tail(4, '\0');
  big.read(tail.data(), 4);
  EXPECT_EQ(tail, "tail");  // the CRC check covered the rest
  EXPECT_EQ(ReadFile(out / "after.txt"), "after the big one\n");
}

}  // namespace
}  // namespace qm::archive::test
