// Entry names from outside must never place a file outside the destination
// or open a device; the refusal must happen before anything is written.
#include "path_safety.h"

#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "tul_api.h"

namespace qm::archive::test {
namespace {

// One row of kNames: a name and whether SafeComponents must accept it.
struct NameCase {
  const char16_t* name;
  bool safe;
};

// Lookalikes stay safe: CONSOLE.txt, and COM10, since only COM1 to COM9 are refused. A device name
// is refused with an extension, in any case, before a trailing space or with a superscript digit.
// Drives, roots, "..", a "." component with a space, stream colons, control characters and names
// left with no components are refused as well.
const NameCase kNames[] = {
    {u"file.txt", true},
    {u"dir/sub/file.txt", true},
    {u"dir\\sub\\file.txt", true},
    {u"./dir//file.txt", true},
    {u"name..with..dots", true},
    {u"CONSOLE.txt", true},
    {u"COM10", true},
    {u"", false},
    {u"/etc/passwd", false},
    {u"\\Windows\\win.ini", false},
    {u"\\\\server\\share\\file", false},
    {u"C:\\file.txt", false},
    {u"C:file.txt", false},
    {u"dir/../../escape.txt", false},
    {u"..\\escape.txt", false},
    {u"dir/..", false},
    {u"dir/. ./file", false},
    {u"file.txt:stream", false},
    {u"CON", false},
    {u"nul.txt", false},
    {u"dir/Com1.log", false},
    {u"LPT1", false},
    {u"lpt9.tar.gz", false},
    {u"AUX .txt", false},
    {u"COM\u00B9", false},
    {u"CONOUT$", false},
    {u"tab\there", false},
    {u".", false},
};

TEST(PathSafety, AcceptsOnlyNamesThatStayInside) {
  for (const NameCase& c : kNames) {
    EXPECT_EQ(SafeComponents(c.name).has_value(), c.safe)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

// Empty and "." components vanish, so a name made only of them, such as "." or "", is refused
// instead of yielding an empty path.
TEST(PathSafety, DropsEmptyAndDotComponents) {
  EXPECT_EQ(SafeComponents(u"./a//b/./c/"), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

// Each hostile archive also carries a harmless file first: the whole request
// is refused, so not even that one is written.
class HostileArchive : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(HostileArchive, IsRefusedAndNothingIsWritten) {
  ScratchFolder scratch;
  // The destination sits two levels down, so an escape by ".." lands inside the scratch folder,
  // where ListTree sees it.
  const fs::path destination = scratch.Path() / "outer" / "dest";
  fs::create_directories(destination);
  const fs::path archive = scratch.Path() / "hostile.7z";
  WriteBytes(archive, MakeStoredArchive({{u"harmless.txt", "fine"}, {GetParam(), "payload"}}));
  // The whole scratch tree is the baseline, so a file written anywhere, inside or outside the
  // destination, changes it.
  const auto before = ListTree(scratch.Path());

  EXPECT_EQ(ExtractArchive(PathText(archive).c_str(), 1, PathText(destination).c_str(), nullptr, 0,
                           nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_UNSAFE_PATH);
  EXPECT_EQ(ListTree(scratch.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileArchive,
                         ::testing::Values(u"../escape.txt", u"dir/../../escape.txt",
                                           u"..\\..\\escape.txt", u"/tmp/absolute.txt",
                                           u"\\\\server\\share\\x.txt", u"C:\\x.txt", u"NUL",
                                           u"sub/con.txt", u"COM1.dat", u"LPT1"));

TEST(HostileArchive, DroppingFoldersStillRefusesDeviceNames) {
  ScratchFolder scratch;
  const fs::path archive = scratch.Path() / "hostile.7z";
  WriteBytes(archive, MakeStoredArchive({{u"deep/dir/aux.txt", "payload"}}));
  // Flag 1 reduces the name to "aux.txt", which is still a device name and is refused.
  EXPECT_EQ(ExtractArchive(PathText(archive).c_str(), 1, PathText(scratch.Path() / "d").c_str(),
                           nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastArchiveError(), TUL_ERROR_UNSAFE_PATH);
}

}  // namespace
}  // namespace qm::archive::test
