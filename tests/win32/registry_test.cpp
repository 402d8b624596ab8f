/*
 * Tests the platform registry layer against the real registry under the current user's hive. The
 * tests cover every value type written and read back unchanged, text in the ANSI code page,
 * creating, listing and deleting keys and values, and the split between 32- and 64-bit views of
 * the machine hive. The fixture gives each test a fresh key named after the test and removes it
 * afterwards, so no test does its own cleanup. Each test reaches the registry only through the
 * Registry object of the Platform its fixture creates.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace qm::platform {
namespace {

// A path relative to a root key. The view test depends on it starting with "Software" and a
// backslash, nine characters in all.
constexpr char kTestRoot[] = "Software\\QuillmarkTest";

// Each test works in its own key under HKCU\Software\QuillmarkTest, since
// ctest runs them side by side, and leaves nothing behind.
class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testKey_ = std::string(kTestRoot) + "\\" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A key left by an earlier aborted run is removed first, so each test starts from an empty
    // key. The result is ignored because there is usually nothing to delete.
    reg().DeleteKey(RootKey::kCurrentUser, testKey_, RegistryView::kDefault, true);
    ASSERT_TRUE(reg().CreateKey(RootKey::kCurrentUser, testKey_, RegistryView::kDefault));
  }
  void TearDown() override {
    reg().DeleteKey(RootKey::kCurrentUser, testKey_, RegistryView::kDefault, true);
    EXPECT_FALSE(reg().KeyExists(RootKey::kCurrentUser, testKey_, RegistryView::kDefault));
    // The shared parent goes with the last test that used it.
    reg().DeleteKey(RootKey::kCurrentUser, kTestRoot, RegistryView::kDefault, false);
  }

  Registry& reg() { return platform_->Registry(); }
  // Path of a child of the test's key. For example, Sub("a") in KeysAndValuesComeAndGo gives
  // Software\QuillmarkTest\KeysAndValuesComeAndGo\a.
  std::string Sub(const std::string& name) const { return testKey_ + "\\" + name; }

  // A fresh platform for each test object, because gtest builds a new fixture for every test.
  std::unique_ptr<Platform> platform_ = CreatePlatform();
  std::string testKey_;
};

TEST_F(Win32RegistryTest, EveryValueTypeRoundTrips) {
  struct Case {
    const char* name;
    RegistryValue value;
  };
  // The empty name addresses the key's default value. Several cases hold empty data, and the last
  // three carry binary bytes under non-binary type codes, so the type has to survive separately
  // from the data.
  const Case cases[] = {
      {"", RegistryValue::String("the default value")},
      {"sz", RegistryValue::String("C:\\Program Files\\Acme\\")},
      {"empty sz", RegistryValue::String("")},
      {"expand", RegistryValue::String("%SystemRoot%\\system32", kRegExpandSz)},
      {"binary", RegistryValue::Binary(std::string("\x00\x01\xFF\x00", 4))},
      {"empty binary", RegistryValue::Binary("")},
      {"dword", RegistryValue::Dword(0xDEADBEEF)},
      {"big endian", RegistryValue::Binary(std::string("\x12\x34\x56\x78", 4), kRegDwordBigEndian)},
      {"multi", RegistryValue::MultiString({"one", "two words", "three"})},
      {"empty multi", RegistryValue::MultiString({})},
      {"qword", RegistryValue::Qword(0x0123456789ABCDEFULL)},
      {"none", RegistryValue::Binary(std::string("\x00raw", 4), kRegNone)},
      {"resource list", RegistryValue::Binary("\x01\x02", kRegResourceList)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(
        reg().SetValue(RootKey::kCurrentUser, testKey_, c.name, c.value, RegistryView::kDefault))
        << c.name;
  }
  for (const auto& c : cases) {
    auto read = reg().GetValue(RootKey::kCurrentUser, testKey_, c.name, RegistryView::kDefault);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->type, c.value.type) << c.name;
    EXPECT_EQ(read->data, c.value.data) << c.name;
  }
  // Number() interprets the stored bytes according to the value's type, so the big-endian bytes 12
  // 34 56 78 yield 0x12345678.
  EXPECT_EQ(
      reg().GetValue(RootKey::kCurrentUser, testKey_, "dword", RegistryView::kDefault)->Number(),
      0xDEADBEEFu);
  EXPECT_EQ(reg()
                .GetValue(RootKey::kCurrentUser, testKey_, "big endian", RegistryView::kDefault)
                ->Number(),
            0x12345678u);
  // All 13 names are listed, including the default value's empty name.
  EXPECT_EQ(reg().ValueNames(RootKey::kCurrentUser, testKey_, RegistryView::kDefault).size(),
            std::size(cases));
}

TEST_F(Win32RegistryTest, CodePageTextRoundTrips) {
  // The strings hold bytes meant as text in code page 1252, so the round trip is only checked when
  // that is the system's ANSI code page.
  if (platform_->SystemInfo().AnsiCodePage() != 1252) GTEST_SKIP() << "needs code page 1252";
  auto value = RegistryValue::MultiString({"caf\xE9", "\x80 5"});
  ASSERT_TRUE(
      reg().SetValue(RootKey::kCurrentUser, testKey_, "na\xEFve", value, RegistryView::kDefault));
  EXPECT_EQ(reg().GetValue(RootKey::kCurrentUser, testKey_, "NA\xCFVE", RegistryView::kDefault),
            value);
}

TEST_F(Win32RegistryTest, KeysAndValuesComeAndGo) {
  const RootKey hkcu = RootKey::kCurrentUser;
  const RegistryView view = RegistryView::kDefault;
  ASSERT_TRUE(reg().CreateKey(hkcu, Sub("a\\b\\c"), view)) << "parents come with it";
  ASSERT_TRUE(reg().CreateKey(hkcu, Sub("d\\"), view)) << "a trailing backslash is allowed";
  EXPECT_TRUE(reg().KeyExists(hkcu, Sub("A\\B"), view)) << "letter case is ignored";
  auto subKeys = reg().SubKeys(hkcu, testKey_, view);
  std::sort(subKeys.begin(), subKeys.end());
  EXPECT_EQ(subKeys, (std::vector<std::string>{"a", "d"}));

  // Setting a value under a missing key fails rather than creating the key, as the next line
  // confirms.
  EXPECT_FALSE(reg().SetValue(hkcu, Sub("missing"), "v", RegistryValue::Dword(1), view));
  EXPECT_FALSE(reg().KeyExists(hkcu, Sub("missing"), view)) << "setting a value made no key";
  EXPECT_FALSE(reg().GetValue(hkcu, testKey_, "missing", view));

  ASSERT_TRUE(reg().SetValue(hkcu, Sub("a"), "v", RegistryValue::Dword(1), view));
  EXPECT_TRUE(reg().DeleteValue(hkcu, Sub("a"), "v", view));
  EXPECT_FALSE(reg().DeleteValue(hkcu, Sub("a"), "v", view));

  // A non-recursive delete refuses a key that still has subkeys. Once the leaf c is gone, a still
  // holds b, so only the recursive delete can remove a.
  EXPECT_FALSE(reg().DeleteKey(hkcu, Sub("a"), view, false)) << "has subkeys";
  EXPECT_TRUE(reg().KeyExists(hkcu, Sub("a\\b\\c"), view));
  EXPECT_TRUE(reg().DeleteKey(hkcu, Sub("a\\b\\c"), view, false));
  EXPECT_TRUE(reg().DeleteKey(hkcu, Sub("a"), view, true));
  EXPECT_FALSE(reg().KeyExists(hkcu, Sub("a"), view));
  EXPECT_FALSE(reg().DeleteKey(hkcu, Sub("a"), view, true));
  // An empty path would name the root itself, which DeleteKey refuses even when asked to recurse.
  EXPECT_FALSE(reg().DeleteKey(hkcu, "", view, true)) << "never a whole root";
}

// On 64-bit Windows, HKLM\Software has a separate 32-bit branch.
TEST_F(Win32RegistryTest, ViewsSeparateTheMachineSoftwareBranch) {
  if (!platform_->SystemInfo().Is64BitWindows()) GTEST_SKIP() << "one view only";
  const RootKey hklm = RootKey::kLocalMachine;
  // Writing under the machine hive can need elevated rights, so a failed create skips the test
  // rather than failing it.
  if (!reg().CreateKey(hklm, testKey_, RegistryView::k32)) GTEST_SKIP() << "no write access";
  EXPECT_TRUE(reg().KeyExists(hklm, testKey_, RegistryView::k32));
  EXPECT_FALSE(reg().KeyExists(hklm, testKey_, RegistryView::k64));
  // A key made in the 32-bit view is also visible from the 64-bit view under Wow6432Node.
  // substr(9) drops the nine characters of Software and its backslash from testKey_, leaving
  // QuillmarkTest\<test name>.
  EXPECT_TRUE(
      reg().KeyExists(hklm, "Software\\Wow6432Node\\" + testKey_.substr(9), RegistryView::k64));
  // Deleting the shared root recursively in the 32-bit view removes this test's key too, since
  // TearDown only cleans the current user's hive.
  EXPECT_TRUE(reg().DeleteKey(hklm, kTestRoot, RegistryView::k32, true));
  EXPECT_FALSE(reg().KeyExists(hklm, kTestRoot, RegistryView::k32));
}

}  // namespace
}  // namespace qm::platform
