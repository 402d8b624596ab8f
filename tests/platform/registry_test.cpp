/*
 * Tests the sandbox registry, which keeps each root key in a text file in the .reg export format
 * in the machine's registry folder. Every change is appended to a "<root>.changes.reg" file before
 * the call returns. The changes are merged into the hive file when the machine closes, or at the
 * next start after a crash. SandboxRegistryTest goes through Machine().Registry() and Reopen() to
 * check what reaches disk. It also checks the 32-bit and 64-bit views, and how Wow6432Node
 * redirection depends on the machine's Windows release. RegFileTest calls ApplyRegText and
 * FormatRegText on a bare RegKey tree; ApplyRegText returns the number of lines it could not read,
 * and these cases check damaged, random and very large input.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "machine_fixture.h"
#include "sandbox/reg_file.h"

namespace qm::platform::sandbox {
namespace {

constexpr RegistryView k64 = RegistryView::k64;
constexpr RegistryView k32 = RegistryView::k32;
constexpr RegistryView kDefault = RegistryView::kDefault;
constexpr RootKey kHklm = RootKey::kLocalMachine;
constexpr RootKey kHkcu = RootKey::kCurrentUser;

class SandboxRegistryTest : public MachineTest {};

TEST_F(SandboxRegistryTest, EveryValueTypeSurvivesTheTextFile) {
  // The list covers every registry type, empty data, code-page bytes, and a two-byte DWORD whose
  // length must survive unchanged. It also has a name with quotes, a backslash and '=' signs that
  // the export must escape. The empty name is the key's default value, written as '@'.
  struct Case {
    const char* name;
    RegistryValue value;
  } cases[] = {
      {"", RegistryValue::String("the default value")},
      {"Sz", RegistryValue::String("C:\\Program Files\\\"quoted\" \xE9t\xE9")},
      {"SzWithNewline", RegistryValue::String("line one\r\nline two")},
      {"SzEmpty", RegistryValue::String("")},
      {"Expand", RegistryValue::String("%SystemRoot%\\system32", kRegExpandSz)},
      {"ExpandEmpty", RegistryValue::String("", kRegExpandSz)},
      {"Dword", RegistryValue::Dword(0xDEADBEEF)},
      {"DwordShort", RegistryValue::Binary(std::string("\x01\x02", 2), kRegDword)},
      {"BigEndian", RegistryValue::Binary(std::string("\x00\x00\x01\x00", 4), kRegDwordBigEndian)},
      {"Qword", RegistryValue::Qword(0x0102030405060708ULL)},
      {"Binary",
       RegistryValue::Binary(std::string("\x00\xFF\x10", 3) +
                             " long enough to wrap the line of the export once or twice")},
      {"BinaryEmpty", RegistryValue::Binary("")},
      {"None", RegistryValue::Binary("raw", kRegNone)},
      {"Link", RegistryValue::String("\\Registry\\Machine\\x", kRegLink)},
      {"Multi", RegistryValue::MultiString({"one", "two \xFC", "three"})},
      {"MultiEmpty", RegistryValue::MultiString({})},
      {"Resources", RegistryValue::Binary("\x01\x02", kRegResourceList)},
      {"Descriptor", RegistryValue::Binary("\x03", kRegFullResourceDescriptor)},
      {"Requirements", RegistryValue::Binary("\x04", kRegResourceRequirementsList)},
      {"Odd \"name\" \\ with = signs", RegistryValue::Dword(1)},
  };
  Registry& reg = Machine().Registry();
  ASSERT_TRUE(reg.CreateKey(kHkcu, "Software\\Acme\\Types", k64));
  for (const auto& c : cases) {
    ASSERT_TRUE(reg.SetValue(kHkcu, "Software\\Acme\\Types", c.name, c.value, k64)) << c.name;
  }
  // Reopen closes the machine, so every value below is read from the files alone.
  Registry& fresh = Reopen().Registry();
  for (const auto& c : cases) {
    // The path is given in other case to show that key lookup ignores case.
    auto got = fresh.GetValue(kHkcu, "software\\acme\\TYPES", c.name, k64);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->type, c.value.type) << c.name;
    EXPECT_EQ(got->data, c.value.data) << c.name;
  }
  // All names differ, so a count equal to the number of cases means no value was lost or added.
  EXPECT_EQ(fresh.ValueNames(kHkcu, "Software\\Acme\\Types", k64).size(), std::size(cases));
  // Zero skipped lines means the reader could parse every line the writer produced.
  EXPECT_EQ(Machine().MachineRegistry().SkippedLines(), 0);
  // The file reads as an export, in UTF-8.
  std::string text = ReadHost(machine_ / "registry" / "HKEY_CURRENT_USER.reg");
  // rfind at position 0 checks that the text begins with the header. The code-page bytes in Sz
  // appear as two-byte UTF-8 sequences.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Acme\\Types]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Dword\"=dword:deadbeef\n"), std::string::npos);
  // Each backslash and quote in the data gets a backslash before it inside the quoted string.
  EXPECT_NE(text.find("\"Sz\"=\"C:\\\\Program Files\\\\\\\"quoted\\\" \xC3\xA9t\xC3\xA9\"\n"),
            std::string::npos);
  // An expandable string is written as hex(2) of its UTF-16LE units; 25,00,53,00 are '%' and 'S'.
  EXPECT_NE(text.find("\"Expand\"=hex(2):25,00,53,00"), std::string::npos);
  // An empty multi-string is written as a single zero UTF-16 unit.
  EXPECT_NE(text.find("\"MultiEmpty\"=hex(7):00,00\n"), std::string::npos);
  // The QWORD is written low byte first, so 0x0102030405060708 becomes 08,07,...,01.
  EXPECT_NE(text.find("\"Qword\"=hex(b):08,07,06,05,04,03,02,01\n"), std::string::npos);
}

TEST_F(SandboxRegistryTest, KeysIgnoreCaseKeepTheirSpellingAndDeleteAsAsked) {
  Registry& reg = Machine().Registry();
  // A trailing backslash is accepted, and the missing parent keys are created along the way.
  ASSERT_TRUE(reg.CreateKey(kHkcu, "Software\\MixedCase\\Child\\", k64));
  // Creating an existing key in other case succeeds without renaming it; after Reopen the subkey
  // is still listed as "MixedCase".
  EXPECT_TRUE(reg.CreateKey(kHkcu, "SOFTWARE\\mixedcase", k64));
  EXPECT_TRUE(reg.KeyExists(kHkcu, "software\\MIXEDCASE\\child", k64));
  ASSERT_TRUE(reg.SetValue(kHkcu, "Software\\MixedCase", "Value", RegistryValue::Dword(1), k64));
  // "VALUE" overwrites "Value": the name list keeps the first spelling and the data becomes 2.
  ASSERT_TRUE(reg.SetValue(kHkcu, "Software\\MixedCase", "VALUE", RegistryValue::Dword(2), k64));
  EXPECT_EQ(reg.ValueNames(kHkcu, "Software\\MixedCase", k64), std::vector<std::string>{"Value"});
  EXPECT_EQ(reg.GetValue(kHkcu, "Software\\MixedCase", "value", k64)->Number(), 2u);
  // SetValue does not create a missing key.
  EXPECT_FALSE(reg.SetValue(kHkcu, "Software\\Missing", "x", RegistryValue::Dword(1), k64));
  auto subkeys = Reopen().Registry().SubKeys(kHkcu, "Software", k64);
  EXPECT_NE(std::find(subkeys.begin(), subkeys.end(), "MixedCase"), subkeys.end());

  Registry& again = Machine().Registry();
  // Without the recursive flag, a key with a subkey is refused; with it, the whole subtree goes.
  EXPECT_FALSE(again.DeleteKey(kHkcu, "Software\\MixedCase", k64, false));  // has a subkey
  EXPECT_TRUE(again.DeleteKey(kHkcu, "Software\\MixedCase", k64, true));
  EXPECT_FALSE(again.KeyExists(kHkcu, "Software\\MixedCase\\Child", k64));
  // The root itself, given as an empty path, cannot be deleted, and neither can HKLM\SOFTWARE,
  // even recursively.
  EXPECT_FALSE(again.DeleteKey(kHkcu, "", k64, true));
  EXPECT_FALSE(again.DeleteKey(kHklm, "SOFTWARE", k64, true));
  EXPECT_FALSE(again.DeleteValue(kHkcu, "Software", "none", k64));
  EXPECT_FALSE(Reopen().Registry().KeyExists(kHkcu, "Software\\MixedCase", k64));
}

TEST_F(SandboxRegistryTest, ThirtyTwoBitViewOfSoftwareIsWow6432Node) {
  Registry& reg = Machine().Registry();
  // On this machine kDefault acts as the 32-bit view. The k32 SetValue finds the key kDefault
  // created, although SetValue fails on a missing key, and ProgramFilesDir read through kDefault
  // is the (x86) folder.
  ASSERT_TRUE(reg.CreateKey(kHklm, "SOFTWARE\\Acme", kDefault));
  ASSERT_TRUE(reg.SetValue(kHklm, "SOFTWARE\\Acme", "Bits", RegistryValue::String("32"), k32));
  EXPECT_TRUE(reg.KeyExists(kHklm, "SOFTWARE\\Wow6432Node\\Acme", k64));
  EXPECT_FALSE(reg.KeyExists(kHklm, "SOFTWARE\\Acme", k64));
  // A path that already names Wow6432Node is not redirected into it a second time.
  EXPECT_TRUE(reg.KeyExists(kHklm, "SOFTWARE\\Wow6432Node\\Acme", k32));  // not nested twice
  EXPECT_EQ(reg.GetValue(kHklm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                         kDefault)
                ->data,
            "C:\\Program Files (x86)");
  EXPECT_EQ(
      reg.GetValue(kHklm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", k64)
          ->data,
      "C:\\Program Files");
  // Other roots and SYSTEM have one view.
  EXPECT_TRUE(reg.KeyExists(kHklm, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", k32));
  ASSERT_TRUE(reg.CreateKey(kHkcu, "Software\\Acme", k32));
  EXPECT_TRUE(reg.KeyExists(kHkcu, "Software\\Acme", k64));
}

TEST_F(SandboxRegistryTest, AThirtyTwoBitMachineHasOneView) {
  // This release makes a 32-bit machine: k32 and k64 reach the same keys, no Wow6432Node exists,
  // and the default data carries the release's CSDVersion.
  WriteHost(machine_ / "machine.ini", "[Windows]\nRelease=Windows XP\n");
  Registry& reg = Machine().Registry();
  ASSERT_TRUE(reg.CreateKey(kHklm, "SOFTWARE\\Acme", k32));
  EXPECT_TRUE(reg.KeyExists(kHklm, "SOFTWARE\\Acme", k64));
  EXPECT_FALSE(reg.KeyExists(kHklm, "SOFTWARE\\Wow6432Node", k64));
  EXPECT_EQ(
      reg.GetValue(kHklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion", kDefault)
          ->data,
      "Service Pack 3");
}

// Converts UTF-8 to UTF-16 units and stores each unit low byte first behind FF FE, giving the same
// UTF-16LE layout as the exports in this file's other tests.
std::string Utf16WithBom(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : Utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST_F(SandboxRegistryTest, ReadsTheExportsWindowsWrites) {
  // The export has CRLF ends, a hex(2) value continued onto an indented line, and a comment. It
  // also has a bad dword, a key of another root, a key deletion and a later section that removes
  // "Count".
  const std::string exported =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Product]\r\n"
      "@=\"Default\"\r\n"
      "\"Name\"=\"Caf\xC3\xA9\"\r\n"
      "\"Path\"=hex(2):25,00,50,00,72,00,6f,00,67,00,72,00,61,00,6d,00,46,00,69,00,6c,\\\r\n"
      "  00,65,00,73,00,25,00,00,00\r\n"
      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "\"Count\"=dword:0000002a\r\n"
      "; a comment\r\n"
      "\"Broken\"=dword:zz\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Other]\r\n"
      "\"Ignored\"=\"not this hive\"\r\n"
      "\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Gone]\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Product]\r\n"
      "\"Count\"=-\r\n";
  // The registry folder, an empty machine.ini and the drive folder are made by hand before
  // Machine(), so that the first start loads the hive written here.
  std::filesystem::create_directories(machine_ / "registry");
  WriteHost(machine_ / "machine.ini", "");
  std::filesystem::create_directories(Drive());
  WriteHost(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg", Utf16WithBom(exported));
  SandboxPlatform& m = Machine();
  Registry& reg = m.Registry();
  const std::string key = "SOFTWARE\\Vendor\\Product";
  EXPECT_EQ(reg.GetValue(kHklm, key, "", k64)->data, "Default");
  // The UTF-8 bytes in the export come back as the single code-page byte.
  EXPECT_EQ(reg.GetValue(kHklm, key, "Name", k64)->data, "Caf\xE9");
  // The hex(2) bytes are UTF-16LE with a terminator; reading them gives a kRegExpandSz code-page
  // string without the terminator.
  EXPECT_EQ(reg.GetValue(kHklm, key, "Path", k64).value(),
            RegistryValue::String("%ProgramFiles%", kRegExpandSz));
  // The hex(7) data holds "a" and "b", each terminated, plus the list's final terminator.
  EXPECT_EQ(reg.GetValue(kHklm, key, "List", k64)->Items(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(reg.GetValue(kHklm, key, "Count", k64));  // deleted by the later line
  // "dword:zz" is the one skipped line. The comment line and the HKEY_CURRENT_USER section are not
  // applied and not counted.
  EXPECT_FALSE(reg.GetValue(kHklm, key, "Broken", k64));
  EXPECT_EQ(m.MachineRegistry().SkippedLines(), 1);
}

TEST_F(SandboxRegistryTest, EveryChangeIsOnDiskBeforeTheCallReturns) {
  Registry& reg = Machine().Registry();
  const auto changes = machine_ / "registry" / "HKEY_CURRENT_USER.changes.reg";
  // The change file does not exist until the first change.
  EXPECT_FALSE(std::filesystem::exists(changes));
  ASSERT_TRUE(reg.CreateKey(kHkcu, "Software\\Acme", k64));
  ASSERT_TRUE(reg.SetValue(kHkcu, "Software\\Acme", "a=b", RegistryValue::Dword(5), k64));
  ASSERT_TRUE(reg.DeleteValue(kHkcu, "Software\\Acme", "a=b", k64));
  ASSERT_TRUE(reg.SetValue(kHkcu, "Software\\Acme", "", RegistryValue::String("x"), k64));
  ASSERT_TRUE(reg.CreateKey(kHkcu, "Software\\Acme\\Gone", k64));
  ASSERT_TRUE(reg.DeleteKey(kHkcu, "Software\\Acme\\Gone", k64, false));
  // Every call appends its own section line, even for the same key as before, followed by its
  // value line. A value deletion is written as "name"=- and a key deletion as [-path]. The name
  // a=b stays quoted, so its '=' is not taken as the separator.
  EXPECT_EQ(ReadHost(changes),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Acme]\n"
            "[HKEY_CURRENT_USER\\Software\\Acme]\n\"a=b\"=dword:00000005\n"
            "[HKEY_CURRENT_USER\\Software\\Acme]\n\"a=b\"=-\n"
            "[HKEY_CURRENT_USER\\Software\\Acme]\n@=\"x\"\n"
            "[HKEY_CURRENT_USER\\Software\\Acme\\Gone]\n"
            "[-HKEY_CURRENT_USER\\Software\\Acme\\Gone]\n");
  // Names the text files cannot carry are refused.
  EXPECT_FALSE(reg.CreateKey(kHkcu, "Software\\Line\nBreak", k64));
  EXPECT_FALSE(reg.SetValue(kHkcu, "Software\\Acme", "two\nlines", RegistryValue::Dword(1), k64));
  // Closing folds the changes into the hive.
  Reopen();
  // The change file is gone, and its last default value is now in the hive file.
  EXPECT_FALSE(std::filesystem::exists(changes));
  EXPECT_NE(ReadHost(machine_ / "registry" / "HKEY_CURRENT_USER.reg")
                .find("[HKEY_CURRENT_USER\\Software\\Acme]\n@=\"x\"\n"),
            std::string::npos);
}

TEST_F(SandboxRegistryTest, ChangesLeftByACrashAreAppliedAtTheNextStart) {
  // The first start creates the machine's files, and the reset closes it. The change file is then
  // written by hand while no machine runs, in the state a crash would leave.
  Machine();
  platform_.reset();
  WriteHost(machine_ / "registry" / "HKEY_CURRENT_USER.changes.reg",
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Crashed]\n\"Kept\"=dword:00000001\n"
            "[HKEY_CURRENT_USER\\Environment]\n\"TMP\"=-\n"
            "[-HKEY_CURRENT_USER\\Control Panel]\n");
  // At this start the change file is applied in order: the key and DWORD appear, TMP goes while
  // TEMP stays, and the Control Panel subtree is gone. The file is then merged into the hive and
  // removed.
  Registry& reg = Machine().Registry();
  EXPECT_EQ(reg.GetValue(kHkcu, "Software\\Crashed", "Kept", k64)->Number(), 1u);
  EXPECT_FALSE(reg.GetValue(kHkcu, "Environment", "TMP", k64));
  EXPECT_TRUE(reg.GetValue(kHkcu, "Environment", "TEMP", k64));
  EXPECT_FALSE(reg.KeyExists(kHkcu, "Control Panel", k64));
  EXPECT_FALSE(std::filesystem::exists(machine_ / "registry" / "HKEY_CURRENT_USER.changes.reg"));
  EXPECT_NE(ReadHost(machine_ / "registry" / "HKEY_CURRENT_USER.reg").find("Crashed"),
            std::string::npos);
}

TEST_F(SandboxRegistryTest, WorkerThreadsCanWriteAtTheSameTime) {
  Registry& reg = Machine().Registry();
  ASSERT_TRUE(reg.CreateKey(kHkcu, "Software\\Threads", k64));
  std::vector<std::thread> workers;
  // Four threads each fill their own subkey with 50 values, calling CreateKey again in each round.
  // After Reopen every key must hold 50 names, so no concurrent change was lost on its way to
  // disk.
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&reg, t] {
      for (int i = 0; i < 50; ++i) {
        std::string key = "Software\\Threads\\T" + std::to_string(t);
        reg.CreateKey(kHkcu, key, k64);
        reg.SetValue(kHkcu, key, "V" + std::to_string(i), RegistryValue::Dword(i), k64);
      }
    });
  }
  for (auto& w : workers) w.join();
  Registry& again = Reopen().Registry();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(again.ValueNames(kHkcu, "Software\\Threads\\T" + std::to_string(t), k64).size(), 50u);
  }
}

TEST(RegFileTest, DamagedExportsNeverCrashTheReader) {
  const char* damaged[] = {
      "[",
      "]",
      "[HKEY_LOCAL_MACHINE",
      "\"a\"=hex(",
      "\"a\"=hex(2):4",
      "\"a\"=hex:1,2,,3",
      "\"a\"=hex(zzzzzzzzzzzz):00",
      "\"a",
      "@",
      "@=",
      "\"a\"=\"unterminated",
      "[HKEY_LOCAL_MACHINE\\a]\n\"x\"=hex:00,\\",
      "\xFF\xFE\x41",
      "\xFF\xFE",
      "\"a\"=dword:123456789",
      "[HKEY_LOCAL_MACHINE\\a]\n\"x\"=hex(7):00",
      "[-HKEY_LOCAL_MACHINE]",
  };
  // Each damaged text is applied to a fresh tree only to see that the call returns.
  for (const char* text : damaged) {
    RegKey root;
    ApplyRegText(text, "HKEY_LOCAL_MACHINE", root, CodePage::Windows1252());
  }
  RegKey root;
  // Nine hex digits do not fit a DWORD, so the line is counted as unreadable instead of being cut
  // to 32 bits.
  EXPECT_EQ(ApplyRegText("[HKEY_LOCAL_MACHINE\\a]\n\"x\"=dword:123456789\n", "HKEY_LOCAL_MACHINE",
                         root, CodePage::Windows1252()),
            1);
}

TEST(RegFileTest, RandomMixturesOfExportSyntaxNeverCrashTheReader) {
  const char* pieces[] = {"[",        "]",    "[-",       "\\",   "HKEY_LOCAL_MACHINE",
                          "\"",       "=",    "@",        "hex",  "(",
                          ")",        ":",    ",",        "00",   "ff",
                          "dword:",   "-",    "\n",       "\r\n", "\\\n  ",
                          "\xFF\xFE", "\xC3", "REGEDIT4", "7"};
  // The fixed seed makes all 3000 rounds of 40 random pieces the same on every run, so a failure
  // repeats.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += pieces[pick(random)];
    RegKey root;
    ApplyRegText(text, "HKEY_LOCAL_MACHINE", root, CodePage::Windows1252());
    // Whatever was read writes out as text that reads back the same.
    std::string written = FormatRegText(root, "HKEY_LOCAL_MACHINE", CodePage::Windows1252());
    RegKey again;
    // Formatting what was read must give text that reads with zero unreadable lines and formats to
    // the same string, so one pass through the reader reaches a fixed point.
    EXPECT_EQ(ApplyRegText(written, "HKEY_LOCAL_MACHINE", again, CodePage::Windows1252()), 0)
        << written;
    EXPECT_EQ(FormatRegText(again, "HKEY_LOCAL_MACHINE", CodePage::Windows1252()), written);
  }
}

TEST(RegFileTest, KeysDeeperOrLongerThanWindowsAllowsAreRefused) {
  std::string deep = "[HKEY_LOCAL_MACHINE";
  for (int i = 0; i < 100000; ++i) deep += "\\k";
  RegKey root;
  // A header 100000 levels deep is one refused line and adds nothing to the tree.
  EXPECT_EQ(ApplyRegText(deep + "]\n\"v\"=dword:00000001\n", "HKEY_LOCAL_MACHINE", root,
                         CodePage::Windows1252()),
            1);
  EXPECT_TRUE(root.Children().empty());
  // A single key name of 256 characters is refused the same way.
  EXPECT_EQ(ApplyRegText("[HKEY_LOCAL_MACHINE\\" + std::string(256, 'n') + "]\n",
                         "HKEY_LOCAL_MACHINE", root, CodePage::Windows1252()),
            1);
  // KeyPathAllowed accepts exactly kMaxKeyDepth components and refuses one more.
  EXPECT_FALSE(KeyPathAllowed(std::vector<std::string>(kMaxKeyDepth + 1, "k")));
  EXPECT_TRUE(KeyPathAllowed(std::vector<std::string>(kMaxKeyDepth, "k")));
}

TEST(RegFileTest, ReadsLongContinuedHexValues) {
  std::string text = "[HKEY_LOCAL_MACHINE\\Big]\n\"Blob\"=hex:";
  const int lines = 20000;
  for (int i = 0; i < lines; ++i) text += "01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,\\\n  ";
  text += "ff\n";
  RegKey root;
  // 20000 continued lines of 16 bytes plus the final ff give 320001 bytes, read with no unreadable
  // lines.
  ASSERT_EQ(ApplyRegText(text, "HKEY_LOCAL_MACHINE", root, CodePage::Windows1252()), 0);
  // The key and value are looked up in other case than in the text.
  const RegistryValue* blob =
      root.Find("big", CodePage::Windows1252())->Value("BLOB", CodePage::Windows1252());
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->data.size(), lines * 16u + 1);
  EXPECT_EQ(static_cast<unsigned char>(blob->data.back()), 0xFF);
}

}  // namespace
}  // namespace qm::platform::sandbox

namespace qm::platform::sandbox {
namespace {

// A damaged value is never read as a shorter one, and every line that
// cannot be read is counted by its number.
TEST(RegFileTest, DamagedValuesAreUnreadableLinesNeverShorterValues) {
  const std::string text =
      "Windows Registry Editor Version 5.00\n"   // 1
      "\"Orphan\"=\"before any key\"\n"          // 2: a value of no key
      "@=dword:00000001\n"                       // 3: the same
      "[HKEY_LOCAL_MACHINE\\a]\n"                // 4
      "\"Cut\"=hex:01,02,0\n"                    // 5: a byte cut to one digit
      "\"Comma\"=hex:01,02,\n"                   // 6: cut after a comma
      "\"Whole\"=hex:01,02,03\n"                 // 7
      "\"Continued\"=hex:01,02,\\\n"             // 8: its continuation never comes
      "[HKEY_LOCAL_MACHINE\\b]\n"                // 9: read all the same
      "\"B\"=dword:00000002\n"                   // 10
      "[HKEY_CURRENT_USER\\other]\n"             // 11
      "\"Skipped\"=\"of another root\"\n"        // 12: not damage
      "[HKEY_LOCAL_MACHINE\\c]\n"                // 13
      "\"Last\"=hex(7):61,00,00,\\\n"            // 14
      "  00,00\n"                                // 15
      "\"Tail\"=hex:01,\\\n";                    // 16: the file ends
  RegKey root;
  std::vector<int> lines;
  const CodePage& cp = CodePage::Windows1252();
  EXPECT_EQ(ApplyRegText(text, "HKEY_LOCAL_MACHINE", root, cp, &lines), 6);
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 5, 6, 8, 16}));
  const RegKey* a = root.Find("a", cp);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Value("Cut", cp), nullptr);
  EXPECT_EQ(a->Value("Comma", cp), nullptr);
  // The bytes 01,02 read before the broken continuation are not kept as a value.
  EXPECT_EQ(a->Value("Continued", cp), nullptr);
  ASSERT_NE(a->Value("Whole", cp), nullptr);
  EXPECT_EQ(a->Value("Whole", cp)->data, std::string("\x01\x02\x03"));
  ASSERT_NE(root.Find("b", cp), nullptr);
  EXPECT_NE(root.Find("b", cp)->Value("B", cp), nullptr);
  const RegKey* c = root.Find("c", cp);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Value("Last", cp), nullptr);
  EXPECT_EQ(c->Value("Last", cp)->Items(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(c->Value("Tail", cp), nullptr);
}

TEST_F(SandboxRegistryTest, UnreadableLinesAreJournaledByFileAndNumber) {
  std::filesystem::create_directories(machine_ / "registry");
  WriteHost(machine_ / "machine.ini", "[Windows]\nRelease=Windows 10\nthis line means nothing\n"
                                      "[Hardware]\nProcessors=many\n");
  std::filesystem::create_directories(Drive());
  WriteHost(machine_ / "registry" / "HKEY_CURRENT_USER.reg",
            "Windows Registry Editor Version 5.00\n\"x\"=\"no key\"\n[HKEY_CURRENT_USER\\k]\n"
            "\"v\"=hex:0\n");
  WriteHost(root_ / "answers.ini", "loose = entry\n[MessageBox]\n* = OK\n[Dialog welcome\n");
  answers_ = (root_ / "answers.ini").string();
  SandboxPlatform& m = Machine();
  EXPECT_EQ(m.Profile().processors, 2);
  const std::string journal = ReadHost(machine_ / "journal.log");
  // Registry and profile files are named by their bare file name, while the answers file is named
  // by the path it was given. The line numbers are joined with commas.
  EXPECT_NE(journal.find(" Registry.UnreadableLines file=\"HKEY_CURRENT_USER.reg\" count=\"2\" "
                         "lines=\"2,4\"\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" Profile.UnreadableLines file=\"machine.ini\" count=\"1\" lines=\"3\"\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" Profile.Refused section=\"Hardware\" key=\"Processors\" value=\"many\" "
                         "reason=\"not a number\" default=\"2\"\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" Answers.UnreadableLines file=\"" + answers_ +
                         "\" count=\"2\" lines=\"1,4\"\n"),
            std::string::npos)
      << journal;
}

// A hive that is no file cannot be replaced: the change stays in the
// change file, and no temporary file is left behind.
TEST_F(SandboxRegistryTest, AHiveThatIsNoFileLeavesNoTemporaryFile) {
  // After a first start, the hive file of HKEY_USERS is replaced by a folder of the same name.
  Machine();
  platform_.reset();
  std::filesystem::remove(machine_ / "registry" / "HKEY_USERS.reg");
  std::filesystem::create_directories(machine_ / "registry" / "HKEY_USERS.reg");
  Registry& reg = Machine().Registry();
  // The change succeeds because it only appends to the change file; the hive is written only at
  // Flush, which fails here.
  EXPECT_TRUE(reg.CreateKey(RootKey::kUsers, "S-1-5-21\\Software", RegistryView::kDefault));
  EXPECT_FALSE(Machine().MachineRegistry().Flush());
  // After closing, the folder is unchanged and the change is still in the change file for a later
  // start.
  platform_.reset();
  EXPECT_FALSE(std::filesystem::exists(machine_ / "registry" / "HKEY_USERS.reg.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(machine_ / "registry" / "HKEY_USERS.reg"));
  EXPECT_NE(ReadHost(machine_ / "registry" / "HKEY_USERS.changes.reg").find("S-1-5-21"),
            std::string::npos);
}

}  // namespace
}  // namespace qm::platform::sandbox
