// File versions, existence and registry values as the scripts read them.
#include <gtest/gtest.h>

#include <string>

#include "platform/pe_version.h"
#include "script/script_error.h"
#include "script_fixture.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::RegistryValue;
using platform::RegistryView;
using platform::RootKey;

// Query runs one command whose result variable is R and hands back R's value.
class FileQueryTest : public ScriptTest {
 protected:
  std::string Query(const std::string& command, std::vector<std::string> parameters) {
    RunLine(command, parameters);
    return Get("R");
  }
  // A PE library carrying a version, written where the path says with
  // redirection off (so "System32" is the real one).
  void WriteVersioned(const std::string& path, const std::string& version,
                      platform::PeFormat format = platform::PeFormat::kPe32) {
    platform::FileSystem& files = engine().FileSystem();
    // Redirection is turned off only while the file is written, and the setting it had before is
    // put back afterwards.
    bool previous = files.SetRedirection(false);
    ASSERT_TRUE(platform::ForceDirectories(files, ExtractFilePath(path)));
    ASSERT_TRUE(platform::WriteWholeFile(
        files, path, platform::MakeVersionedPe(platform::VersionFromText(version), true, format)));
    files.SetRedirection(previous);
  }
  void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), ExtractFilePath(path)));
    ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), path, text));
  }
};

// A version is four dot-separated parts, each up to 65535, read from either PE format. A text
// file, a missing file and a folder all answer 0.0.0.0.
TEST_F(FileQueryTest, FileVersionsFromTheVersionResource) {
  WriteVersioned("C:\\App\\a.dll", "1.2.3.4");
  WriteVersioned("C:\\App\\b.dll", "65535.65534.0.1", platform::PeFormat::kPe32Plus);
  WriteText("C:\\App\\readme.txt", "no version here");
  Set("APP", "C:\\\\App");
  const std::pair<const char*, const char*> cases[] = {
      {"$APP$\\a.dll", "1.2.3.4"},
      {"C:\\App\\b.dll", "65535.65534.0.1"},
      {"C:\\App\\readme.txt", "0.0.0.0"},
      {"C:\\App\\missing.dll", "0.0.0.0"},
      {"C:\\App", "0.0.0.0"},
      // The system file a new machine carries.
      {"C:\\Windows\\System32\\winver.exe", "10.0.19045.0"},
  };
  for (const auto& [path, version] : cases) {
    EXPECT_EQ(Query("Get File Version", {path, "$R$"}), version) << path;
  }
}

TEST_F(FileQueryTest, SixtyFourBitModeReadsTheRealSystemFolder) {
  WriteVersioned("C:\\Windows\\System32\\acme.dll", "6.4.0.0");
  WriteVersioned("C:\\Windows\\SysWOW64\\acme.dll", "3.2.0.0");
  // By default a System32 path is read from SysWOW64, so the 32-bit copy answers 3.2.0.0.
  EXPECT_EQ(Query("Get File Version", {"C:\\Windows\\System32\\acme.dll", "R"}), "3.2.0.0");
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  // In 64-bit mode the real System32 is read, while SysWOW64 is still found under its own name.
  EXPECT_EQ(Query("Get File Version", {"C:\\Windows\\System32\\acme.dll", "R"}), "6.4.0.0");
  EXPECT_EQ(Query("Does File/Folder Exist", {"R", "C:\\Windows\\SysWOW64\\acme.dll", "TRUE"}),
            "TRUE");
  // The command gives the redirection back.
  auto previous = engine().FileSystem().SetRedirection(true);
  // SetRedirection answers the setting it replaces. Getting true back shows that the command left
  // redirection on.
  EXPECT_TRUE(previous);
}

TEST_F(FileQueryTest, CheckFileVersionAgainstAFileOrAText) {
  WriteVersioned("C:\\App\\new.dll", "2.0.0.1");
  WriteVersioned("C:\\App\\same.dll", "2.0.0.1");
  WriteVersioned("C:\\App\\old.dll", "1.9.65535.65535");
  struct Case {
    const char* file;
    bool againstFile;
    const char* reference;
    const char* answer;
  } cases[] = {
      {"C:\\App\\new.dll", true, "C:\\App\\old.dll", "TRUE"},
      {"C:\\App\\old.dll", true, "C:\\App\\new.dll", "FALSE"},
      {"C:\\App\\new.dll", true, "C:\\App\\same.dll", "FALSE"},
      {"C:\\App\\new.dll", true, "C:\\App\\missing.dll", "TRUE"},
      {"C:\\App\\missing.dll", true, "C:\\App\\new.dll", "FALSE"},
      {"C:\\App\\new.dll", false, "2", "TRUE"},
      {"C:\\App\\new.dll", false, "2.0.0.1", "FALSE"},
      {"C:\\App\\new.dll", false, "2.0.0.0.9", "TRUE"},
      {"C:\\App\\new.dll", false, "2.0.1", "FALSE"},
      {"C:\\App\\new.dll", false, "2.0.0.beta", "TRUE"},
      {"C:\\App\\new.dll", false, "", "TRUE"},
      // Parts compare unsigned: -1 is beyond every file's part.
      {"C:\\App\\new.dll", false, "-1", "FALSE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parameters = {"R", c.file, c.againstFile ? "TRUE" : "FALSE", "", ""};
    // The parameters are result, file and mode, then the reference file in slot 3 or the version
    // text in slot 4, whichever the mode uses.
    parameters[c.againstFile ? 3 : 4] = c.reference;
    EXPECT_EQ(Query("Check File Version", parameters), c.answer) << c.file << " " << c.reference;
  }
  // An empty part between two dots makes the command throw ScriptError, unlike the looser texts
  // above.
  EXPECT_THROW(RunLine("Check File Version", {"R", "C:\\App\\new.dll", "FALSE", "", "1..2"}),
               ScriptError);
}

// Paths match without regard to case. A file is not a folder and a folder is not a file, a
// trailing backslash or a bare drive root still counts as a folder, and an empty path answers
// FALSE.
TEST_F(FileQueryTest, ExistenceOfFilesAndFolders) {
  WriteText("C:\\Data\\file.txt", "x");
  struct Case {
    const char* path;
    bool file;
    const char* answer;
  } cases[] = {
      {"C:\\Data\\file.txt", true, "TRUE"},
      {"c:\\DATA\\FILE.TXT", true, "TRUE"},
      {"C:\\Data\\file.txt", false, "FALSE"},
      {"C:\\Data", true, "FALSE"},
      {"C:\\Data", false, "TRUE"},
      {"C:\\Data\\", false, "TRUE"},
      {"C:\\", false, "TRUE"},
      {"C:\\Data\\none.txt", true, "FALSE"},
      {"C:\\None", false, "FALSE"},
      {"", true, "FALSE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Query("Does File/Folder Exist", {"R", c.path, c.file ? "TRUE" : "FALSE"}), c.answer)
        << c.path << (c.file ? " as a file" : " as a folder");
  }
}

class RegistryQueryTest : public FileQueryTest {
 protected:
  // Creates the test key under the current user and stores one named value in the chosen view.
  void Put(const std::string& name, const RegistryValue& value,
           RegistryView view = RegistryView::kDefault) {
    platform::Registry& reg = engine().Machine().Registry();
    ASSERT_TRUE(reg.CreateKey(RootKey::kCurrentUser, kKey, view));
    ASSERT_TRUE(reg.SetValue(RootKey::kCurrentUser, kKey, name, value, view));
  }
  static constexpr const char* kKey = "Software\\Acme\\Test";
};

// Check Registry turns each problem into a marker word: READ$ERROR, UNKNOWN$TYPE, NO$VALUE or
// NO$KEY. Read Registry answers empty for the same cases. Only the text before an embedded null is
// read, %SystemRoot% is not expanded, a DWORD shows as signed (0xFFFFFFFE gives -2), binary data
// shows as uppercase hex, and multi-strings are joined by $NEWLINE$.
TEST_F(RegistryQueryTest, EveryTypeAndAnswerWord) {
  Put("", RegistryValue::String("the default"));
  Put("sz", RegistryValue::String("C:\\Program Files\\Acme"));
  Put("zero", RegistryValue::String(std::string("before\0after", 12)));
  Put("expand", RegistryValue::String("%SystemRoot%\\x", platform::kRegExpandSz));
  Put("dword", RegistryValue::Dword(0xFFFFFFFE));
  Put("short dword", RegistryValue::Binary("\x01\x02\x03", platform::kRegDword));
  Put("binary", RegistryValue::Binary("\x0A\xFF"));
  Put("empty binary", RegistryValue::Binary(""));
  Put("multi", RegistryValue::MultiString({"one", "two words"}));
  Put("empty multi", RegistryValue::MultiString({}));
  Put("qword", RegistryValue::Qword(7));
  Put("big endian", RegistryValue::Binary("\0\0\0\x07", platform::kRegDwordBigEndian));
  // A string whose text equals a marker word looks the same as a real problem to Check Registry,
  // and Read Registry blanks it as well.
  Put("word", RegistryValue::String("NO$VALUE"));
  Put("binary word", RegistryValue::String("BINARY$VALUE"));
  struct Case {
    const char* key;
    const char* name;
    const char* check;
    const char* read;
  } cases[] = {
      {kKey, "", "the default", "the default"},
      {kKey, "sz", "C:\\Program Files\\Acme", "C:\\Program Files\\Acme"},
      {kKey, "zero", "before", "before"},
      {kKey, "expand", "%SystemRoot%\\x", "%SystemRoot%\\x"},
      {kKey, "dword", "-2", "-2"},
      {kKey, "short dword", "READ$ERROR", ""},
      {kKey, "binary", "0AFF", "0AFF"},
      {kKey, "empty binary", "", ""},
      {kKey, "multi", "one$NEWLINE$two words", "one$NEWLINE$two words"},
      {kKey, "empty multi", "", ""},
      {kKey, "qword", "UNKNOWN$TYPE", ""},
      {kKey, "big endian", "UNKNOWN$TYPE", ""},
      {kKey, "word", "NO$VALUE", ""},
      {kKey, "binary word", "BINARY$VALUE", ""},
      {kKey, "missing", "NO$VALUE", ""},
      {"Software\\Acme\\Missing", "sz", "NO$KEY", ""},
  };
  for (const Case& c : cases) {
    RunLine("Check Registry", {"CHECK", "1", c.key, c.name});
    // CHECK is given bare and $READ$ wrapped in dollar signs; both forms name a result variable.
    RunLine("Read Registry", {"$READ$", "1", c.key, c.name});
    EXPECT_EQ(Get("CHECK"), c.check) << c.name;
    EXPECT_EQ(Get("READ"), c.read) << c.name;
  }
}

// Root numbers 0 to 4 pick the five roots, while 9 and -1 fall back to the current user. The key
// path is expanded, and the trailing doubled backslash it leaves is ignored.
TEST_F(RegistryQueryTest, RootsByNumberAndPathsExpanded) {
  platform::Registry& reg = engine().Machine().Registry();
  const std::pair<const char*, RootKey> roots[] = {
      {"0", RootKey::kClassesRoot}, {"1", RootKey::kCurrentUser},   {"2", RootKey::kLocalMachine},
      {"3", RootKey::kUsers},       {"4", RootKey::kCurrentConfig}, {"9", RootKey::kCurrentUser},
      {"-1", RootKey::kCurrentUser}};
  for (const auto& [number, root] : roots) {
    reg.DeleteKey(RootKey::kCurrentUser, "QuillmarkProbe", RegistryView::kDefault, true);
    ASSERT_TRUE(reg.CreateKey(root, "QuillmarkProbe", RegistryView::kDefault));
    ASSERT_TRUE(reg.SetValue(root, "QuillmarkProbe", "root", RegistryValue::String(number),
                             RegistryView::kDefault));
    Set("KEY", "QuillmarkProbe");
    EXPECT_EQ(Query("Check Registry", {"R", number, "$KEY$\\\\", "root"}), number) << number;
    reg.DeleteKey(root, "QuillmarkProbe", RegistryView::kDefault, true);
  }
  // A root given as a name instead of a number makes the command throw ScriptError.
  EXPECT_THROW(RunLine("Check Registry", {"R", "HKLM", "Software", ""}), ScriptError);
}

// The same key holds different values in the 32-bit and 64-bit views. The default reads the 32-bit
// one, 64-bit mode reads "64", and the later call with TRUE first returns Read Registry to the
// 32-bit view.
TEST_F(RegistryQueryTest, SixtyFourBitModeReadsTheSixtyFourBitView) {
  platform::Registry& reg = engine().Machine().Registry();
  for (auto [view, text] :
       {std::pair{RegistryView::k32, "32"}, std::pair{RegistryView::k64, "64"}}) {
    ASSERT_TRUE(reg.CreateKey(RootKey::kLocalMachine, "SOFTWARE\\Acme", view));
    ASSERT_TRUE(reg.SetValue(RootKey::kLocalMachine, "SOFTWARE\\Acme", "bits",
                             RegistryValue::String(text), view));
  }
  EXPECT_EQ(Query("Check Registry", {"R", "2", "SOFTWARE\\Acme", "bits"}), "32");
  RunLine("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  EXPECT_EQ(Query("Check Registry", {"R", "2", "SOFTWARE\\Acme", "bits"}), "64");
  RunLine("Set 64 Bit Mode", {"TRUE", "FALSE", "FALSE"});
  EXPECT_EQ(Query("Read Registry", {"R", "2", "SOFTWARE\\Acme", "bits"}), "32");
}

}  // namespace
}  // namespace qm
