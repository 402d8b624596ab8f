/*
 * Exercises the Windows file system of the platform layer against a real temporary folder:
 * reading, appending and ranged reads, attributes and times, copy, move and delete, folder
 * creation, wildcard listing, non-ASCII names, short paths and the per-thread redirection switch.
 * Each test gets a fresh folder from SetUp, reaches the file system through fs(), and TearDown
 * removes the folder and everything in it. A few checks depend on the host: a creation-time check
 * is skipped under Wine, and the code-page test runs only on code page 1252.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/platform.h"
#include "win32/windows_api.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform {
namespace {

// Looks up an export that only Wine's ntdll provides; on Windows the lookup returns null, so the
// result is false.
bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A fresh folder under the system temporary folder, removed afterwards.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process: ctest runs the tests side by side.
    folder_ = fs().TempFolder() + "qm_fs_test_" + IntToText(GetCurrentProcessId()) + "\\";
    // Clears anything left by an earlier run that had the same process id, so CreateDirectory
    // below does not fail on an existing folder.
    RemoveTree(folder_);
    ASSERT_TRUE(fs().CreateDirectory(folder_));
  }

  void TearDown() override { RemoveTree(folder_); }

  FileSystem& fs() { return platform_->FileSystem(); }
  std::string Path(const std::string& name) const { return folder_ + name; }

  // Sorted, so the expected lists in the tests do not depend on the order in which the file system
  // returns entries.
  std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    for (const auto& entry : fs().List(folder_, pattern)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Removes depth-first: subfolders are emptied before their parent, since RemoveDirectory fails
  // on a folder that is not empty.
  void RemoveTree(const std::string& folder) {
    for (const auto& entry : fs().List(folder)) {
      std::string path = JoinPath(folder, entry.name);
      if (entry.attributes & kAttrDirectory) {
        RemoveTree(path);
      } else {
        // Resets the attributes first, so a read-only file left by a test cannot block its own
        // deletion.
        fs().SetAttributes(path, kAttrNormal);
        fs().DeleteFile(path);
      }
    }
    fs().RemoveDirectory(folder);
  }

  // Created when the fixture is constructed, before SetUp, which already needs fs().
  std::unique_ptr<Platform> platform_ = CreatePlatform();
  std::string folder_;
};

TEST_F(Win32FileSystemTest, TempFolderIsAnExistingFolderWithTrailingBackslash) {
  std::string temp = fs().TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(DirectoryExists(fs(), temp));
  std::string current = fs().CurrentDirectory();
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back(), '\\');
  EXPECT_TRUE(DirectoryExists(fs(), current));
}

TEST_F(Win32FileSystemTest, WriteAppendReadAndRanges) {
  std::string path = Path("data.bin");
  // Eleven bytes including a NUL and CR LF: the range read below at offset 4 with length 3 returns
  // exactly those bytes, showing that there is no text-mode translation and no stop at NUL.
  std::string bytes("head\0\r\nbody", 11);
  ASSERT_TRUE(WriteWholeFile(fs(), path, bytes));
  ASSERT_TRUE(AppendToFile(fs(), path, "tail"));
  EXPECT_EQ(ReadWholeFile(fs(), path), bytes + "tail");
  EXPECT_EQ(ReadFileRange(fs(), path, 4, 3), std::string("\0\r\n", 3));
  // A length past the end is clamped: offset 11 with length 100 yields only the 4 bytes of "tail",
  // and an offset past the end yields an empty string.
  EXPECT_EQ(ReadFileRange(fs(), path, 11, 100), "tail");
  EXPECT_EQ(ReadFileRange(fs(), path, 100, 1), "");

  // Appending goes to the end even after a seek elsewhere.
  auto file = fs().Open(path, OpenMode::kAppend);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Seek(0));
  EXPECT_EQ(file->Write("!", 1), 1u);
  file.reset();
  EXPECT_EQ(ReadWholeFile(fs(), path), bytes + "tail!");

  // Writing truncates; read-write keeps the rest.
  ASSERT_TRUE(WriteWholeFile(fs(), path, "abcdef"));
  // Read-write keeps the file's 6 bytes; writing "XY" at offset 2 replaces bytes 2 and 3, turning
  // "abcdef" into "abXYef".
  file = fs().Open(path, OpenMode::kReadWrite);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 6u);
  ASSERT_TRUE(file->Seek(2));
  EXPECT_EQ(file->Write("XY", 2), 2u);
  file.reset();
  EXPECT_EQ(ReadWholeFile(fs(), path), "abXYef");
}

TEST_F(Win32FileSystemTest, OpeningAMissingFileFails) {
  EXPECT_FALSE(fs().Open(Path("missing.txt"), OpenMode::kRead));
  EXPECT_FALSE(fs().Open(Path("missing.txt"), OpenMode::kReadWrite));
  EXPECT_FALSE(fs().Open(Path("no\\such\\folder.txt"), OpenMode::kWrite));
  EXPECT_FALSE(fs().GetAttributes(Path("missing.txt")));
  EXPECT_FALSE(fs().Stat(Path("missing.txt")));
}

TEST_F(Win32FileSystemTest, AttributesAndTimes) {
  std::string path = Path("attr.txt");
  ASSERT_TRUE(WriteWholeFile(fs(), path, "12345"));
  ASSERT_TRUE(fs().SetAttributes(path, kAttrReadOnly | kAttrHidden));
  EXPECT_EQ(*fs().GetAttributes(path) & (kAttrReadOnly | kAttrHidden | kAttrDirectory),
            kAttrReadOnly | kAttrHidden);
  ASSERT_TRUE(fs().SetAttributes(path, kAttrNormal));

  // 2001-02-03 and 2010-11-12, in whole seconds so every file system keeps them.
  const FileTime kCreation = 126257184000000000ULL;
  const FileTime kWrite = 129341952000000000ULL;
  ASSERT_TRUE(fs().SetTimes(path, kCreation, 0, kWrite));
  auto entry = fs().Stat(path);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "attr.txt");
  EXPECT_EQ(entry->size, 5u);
  // Wine keeps no creation time of its own on a Linux file system.
  if (!RunsUnderWine()) {
    EXPECT_EQ(entry->creationTime, kCreation);
  }
  EXPECT_EQ(entry->lastWriteTime, kWrite);
  EXPECT_NE(entry->lastAccessTime, 0u) << "a time of 0 leaves that time as it is";

  EXPECT_TRUE(DirectoryExists(fs(), folder_));
  EXPECT_TRUE(fs().SetTimes(folder_, 0, 0, kWrite)) << "folders take times too";
  EXPECT_EQ(fs().Stat(folder_)->lastWriteTime, kWrite);
}

TEST_F(Win32FileSystemTest, CopyAndMoveRespectAnExistingTarget) {
  std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt");
  ASSERT_TRUE(WriteWholeFile(fs(), a, "first"));
  ASSERT_TRUE(WriteWholeFile(fs(), b, "second"));

  // The flag refuses an existing target: with true the copy fails and b keeps "second"; with false
  // it is overwritten.
  EXPECT_FALSE(fs().CopyFile(a, b, true));
  EXPECT_EQ(ReadWholeFile(fs(), b), "second");
  EXPECT_TRUE(fs().CopyFile(a, b, false));
  EXPECT_EQ(ReadWholeFile(fs(), b), "first");

  EXPECT_FALSE(fs().MoveFile(a, b)) << "a move does not replace";
  EXPECT_TRUE(fs().MoveFile(a, c));
  EXPECT_FALSE(FileExists(fs(), a));
  EXPECT_EQ(ReadWholeFile(fs(), c), "first");
  EXPECT_FALSE(fs().CopyFile(a, Path("d.txt"), false)) << "the source is gone";

  EXPECT_TRUE(fs().DeleteFile(c));
  EXPECT_FALSE(fs().DeleteFile(c));
}

TEST_F(Win32FileSystemTest, FoldersOneLevelAtATime) {
  EXPECT_FALSE(fs().CreateDirectory(Path("x\\y"))) << "parent missing";
  EXPECT_TRUE(fs().CreateDirectory(Path("x")));
  EXPECT_FALSE(fs().CreateDirectory(Path("x"))) << "exists already";
  // Unlike CreateDirectory, this builds every missing level of the chain, and it accepts a
  // trailing backslash.
  EXPECT_TRUE(ForceDirectories(fs(), Path("p\\q\\r\\")));
  EXPECT_TRUE(DirectoryExists(fs(), Path("p\\q\\r")));
  EXPECT_FALSE(fs().RemoveDirectory(Path("p"))) << "not empty";
  // Only the innermost level goes; p and p\q stay.
  EXPECT_TRUE(fs().RemoveDirectory(Path("p\\q\\r")));
  EXPECT_FALSE(DirectoryExists(fs(), Path("p\\q\\r")));
  EXPECT_FALSE(FileExists(fs(), Path("x"))) << "a folder is not a file";
}

TEST_F(Win32FileSystemTest, ListMatchesWildcardsIgnoringCase) {
  for (const char* name : {"abc.txt", "aXc.TXT", "abcd.txt", "readme", "data.bin"}) {
    ASSERT_TRUE(WriteWholeFile(fs(), Path(name), name));
  }
  ASSERT_TRUE(fs().CreateDirectory(Path("sub")));

  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Names sorts bytewise, so "aXc.TXT" comes before "abc.txt" ('X' is 0x58, 'b' is 0x62); matching
  // ignores case, so "*.txt" takes the .TXT file and "a?c.txt" matches one character in the middle
  // but not "abcd.txt".
  const Case cases[] = {
      {"*", {"aXc.TXT", "abc.txt", "abcd.txt", "data.bin", "readme", "sub"}},
      {"*.txt", {"aXc.TXT", "abc.txt", "abcd.txt"}},
      {"a?c.txt", {"aXc.TXT", "abc.txt"}},
      {"READ*", {"readme"}},
      {"*.none", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;

  // A pattern without wildcards names a single entry, and a folder listed that way still carries
  // its directory attribute; listing a missing folder returns an empty result instead of failing.
  auto entries = fs().List(folder_, "sub");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].attributes & kAttrDirectory, 0u);
  EXPECT_TRUE(fs().List(Path("missing"), "*").empty());
}

TEST_F(Win32FileSystemTest, CodePageNamesRoundTrip) {
  // The name below is written as bytes above 0x7F in the ANSI code page, so its round trip only
  // holds where that code page is active.
  if (platform_->SystemInfo().AnsiCodePage() != 1252) GTEST_SKIP() << "needs code page 1252";
  std::string name = "caf\xE9 \xC6\xF8.txt";
  ASSERT_TRUE(WriteWholeFile(fs(), Path(name), "x"));
  EXPECT_EQ(Names("*"), std::vector<std::string>{name});
  EXPECT_TRUE(FileExists(fs(), Path("CAF\xC9 \xE6\xD8.TXT"))) << "case folds beyond ASCII";
}

TEST_F(Win32FileSystemTest, ShortPathOfAnExistingFileNamesTheSameFile) {
  std::string path = Path("a rather long file name.text");
  ASSERT_TRUE(WriteWholeFile(fs(), path, "short"));
  std::string shortPath = fs().ShortPath(path);
  EXPECT_EQ(ReadWholeFile(fs(), shortPath), "short");
  // A missing file has no short form, so its path comes back unchanged.
  EXPECT_EQ(fs().ShortPath(Path("missing file.text")), Path("missing file.text"));
  EXPECT_EQ(fs().NativePath(path), path);
}

// SetRedirection returns the previous state, and each thread starts with it on: the first call
// returns true, a repeat returns false, the new thread still sees true, and this thread then sees
// its own false before true.
TEST_F(Win32FileSystemTest, RedirectionStateIsPerThread) {
  EXPECT_TRUE(fs().SetRedirection(false));
  EXPECT_FALSE(fs().SetRedirection(false));
  bool otherThreadState = false;
  std::thread other([&] { otherThreadState = fs().SetRedirection(true); });
  other.join();
  EXPECT_TRUE(otherThreadState) << "another thread keeps its own switch";
  EXPECT_FALSE(fs().SetRedirection(true));
  EXPECT_TRUE(fs().SetRedirection(true));
}

}  // namespace
}  // namespace qm::platform
