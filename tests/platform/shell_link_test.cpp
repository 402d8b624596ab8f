/*
 * Tests saving and loading shell link files, both through the sandboxed machine's ShellLinks
 * service and through EncodeShellLink and DecodeShellLink directly. The fixture creates a real
 * target file on the machine's file system so that Save can find it. Round-trip tests save a
 * ShellLink, load it back and compare fields with ExpectSameLink. Other tests read the written
 * bytes with the little-endian helpers Le32 and SetLe32, read a file from another writer and
 * compute relative paths. The last tests damage encoded files one field at a time and expect
 * decoding to refuse each copy.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "sandbox/sandbox_shell_links.h"
#include "sandbox/shell_link_file.h"

namespace qm::platform::sandbox {
namespace {

// A link file the shell of Wine wrote for C:\Acme\tool.exe: drive item
// 0x23, folder items with their long names as primary names, and its texts
// counted with their terminating zeros.
const char kWineLink[] =
    "\x4C\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00"
    "\x00\x00\x00\x46\xF7\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x07\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xA3\x00\x14\x00"
    "\x1F\x00\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30"
    "\x30\x9D\x19\x00\x23\x43\x3A\x5C\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x31\x00\x00"
    "\x00\x00\x00\x8D\x5D\x52\x68\x10\x00\x41\x63\x6D\x65\x00\x00\x20"
    "\x00\x00\x00\x00\x00\x00\x00\x8D\x5D\x52\x68\x8D\x5D\x52\x68\x00"
    "\x00\x00\x00\x41\x00\x63\x00\x6D\x00\x65\x00\x00\x00\x14\x00\x40"
    "\x00\x32\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x74\x6F\x6F"
    "\x6C\x2E\x65\x78\x65\x00\x00\x28\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x74\x00\x6F\x00\x6F"
    "\x00\x6C\x00\x2E\x00\x65\x00\x78\x00\x65\x00\x00\x00\x18\x00\x00"
    "\x00\x3F\x00\x00\x00\x1C\x00\x00\x00\x01\x00\x00\x00\x1C\x00\x00"
    "\x00\x2D\x00\x00\x00\x00\x00\x00\x00\x3E\x00\x00\x00\x11\x00\x00"
    "\x00\x03\x00\x00\x00\x00\x00\x00\x43\x10\x00\x00\x00\x00\x43\x3A"
    "\x5C\x41\x63\x6D\x65\x5C\x74\x6F\x6F\x6C\x2E\x65\x78\x65\x00\x00"
    "\x05\x00\x54\x00\x6F\x00\x6F\x00\x6C\x00\x00\x00\x08\x00\x43\x00"
    "\x3A\x00\x5C\x00\x41\x00\x63\x00\x6D\x00\x65\x00\x00\x00\x05\x00"
    "\x2D\x00\x61\x00\x20\x00\x62\x00\x00\x00\x11\x00\x43\x00\x3A\x00"
    "\x5C\x00\x41\x00\x63\x00\x6D\x00\x65\x00\x5C\x00\x74\x00\x6F\x00"
    "\x6F\x00\x6C\x00\x2E\x00\x65\x00\x78\x00\x65\x00\x00\x00\x00\x00"
    "\x00\x00";

// The Windows-1252 code page used by every direct encode, decode and relative-path call below; the
// description's byte 0xE9 has to survive a round trip through it.
const CodePage& Cp() { return CodePage::Windows1252(); }

// Reads four bytes at the offset as a little-endian value: the loop goes from the highest byte
// down and shifts the result left by eight each step, so bytes 01 02 03 04 give 0x04030201. The
// caller must keep at + 4 within the string.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
// Writes v back lowest byte first, in the same order Le32 reads. It overwrites in place and never
// grows the string, so at + 4 must not pass its size.
void SetLe32(std::string& bytes, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// Compares the twelve fields these tests set and tags each failure with the case name.
// relativePath is not among them; it is read from DecodeShellLink's result instead.
void ExpectSameLink(const ShellLink& a, const ShellLink& b, const std::string& what) {
  EXPECT_EQ(a.target, b.target) << what;
  EXPECT_EQ(a.arguments, b.arguments) << what;
  EXPECT_EQ(a.workingFolder, b.workingFolder) << what;
  EXPECT_EQ(a.description, b.description) << what;
  EXPECT_EQ(a.iconFile, b.iconFile) << what;
  EXPECT_EQ(a.iconIndex, b.iconIndex) << what;
  EXPECT_EQ(a.showCommand, b.showCommand) << what;
  EXPECT_EQ(a.extraFlags, b.extraFlags) << what;
  EXPECT_EQ(a.appUserModelId, b.appUserModelId) << what;
  EXPECT_EQ(a.preventPinning, b.preventPinning) << what;
  EXPECT_EQ(a.excludeFromShowInNewInstall, b.excludeFromShowInNewInstall) << what;
  EXPECT_EQ(a.startPinOption, b.startPinOption) << what;
}

// A link with all twelve compared fields set: spaces and quotes in the texts, a byte above 0x7F in
// the description, a negative icon index, and all four optional properties.
// excludeFromShowInNewInstall is set to false, so a stored false must come back as false rather
// than as absent.
ShellLink FullLink() {
  ShellLink link;
  link.target = "C:\\Program Files\\Acme Tools\\acme app.exe";
  link.arguments = "/x \"y z\"";
  link.workingFolder = "C:\\Program Files\\Acme Tools";
  link.description = "Acme d\xE9mo";
  link.iconFile = "C:\\Program Files\\Acme Tools\\icons.dll";
  link.iconIndex = -3;
  link.showCommand = kShowMinimizedNoActive;
  link.extraFlags = kLinkRunAsUser;
  link.appUserModelId = "Acme.Tools.App";
  link.preventPinning = true;
  link.excludeFromShowInNewInstall = false;
  link.startPinOption = 1;
  return link;
}

class ShellLinkTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    FileSystem& files = Machine().FileSystem();
    ASSERT_TRUE(ForceDirectories(files, "C:\\Program Files\\Acme Tools"));
    // The two bytes written here are why the saved header reports a target size of 2 in the
    // byte-level test.
    ASSERT_TRUE(WriteWholeFile(files, "C:\\Program Files\\Acme Tools\\acme app.exe", "MZ"));
  }
  const std::string kLink = "C:\\Users\\Public\\Desktop\\Acme.lnk";
};

// Round-trips six links through Save and Load: all fields set, the target alone, a folder, a file
// that does not exist, a UNC share path, and data flags combined with run-as-administrator.
TEST_F(ShellLinkTest, EveryFieldComesBack) {
  ShellLinks& links = Machine().ShellLinks();
  ShellLink minimal;
  minimal.target = "C:\\Program Files\\Acme Tools\\acme app.exe";
  ShellLink folder;
  folder.target = "C:\\Program Files\\Acme Tools";
  folder.startPinOption = 0;
  ShellLink missing;
  missing.target = "D:\\Data\\not there.txt";
  missing.excludeFromShowInNewInstall = true;
  missing.showCommand = kShowMaximized;
  ShellLink share;
  share.target = "\\\\server\\share\\tools\\run.exe";
  // An empty but present model ID must come back present and empty, not absent.
  share.appUserModelId = "";
  ShellLink flags = minimal;
  flags.extraFlags = 0x400 | kLinkRunAsUser;  // a separate process, as administrator
  const std::pair<const char*, ShellLink> cases[] = {
      {"every field", FullLink()}, {"the target alone", minimal},
      {"a folder", folder},        {"a missing file", missing},
      {"a share", share},          {"data flags", flags},
  };
  // Each pass overwrites the same path, so every Load sees only the link just saved.
  for (const auto& [what, link] : cases) {
    ASSERT_TRUE(links.Save(kLink, link)) << what;
    auto back = links.Load(kLink);
    ASSERT_TRUE(back) << what;
    ExpectSameLink(*back, link, what);
  }
  // A show command Windows does not know, and flags that announce parts of
  // the file, are not written.
  ShellLink odd = minimal;
  odd.showCommand = 5;
  odd.extraFlags = 0x1 | 0x80 | 0x200;
  ASSERT_TRUE(links.Save(kLink, odd));
  // The unknown value 5 comes back as kShowNormal, and the three flags that announce parts of the
  // file are dropped, so extraFlags reads back as zero.
  EXPECT_EQ(links.Load(kLink)->showCommand, kShowNormal);
  EXPECT_EQ(links.Load(kLink)->extraFlags, 0u);
}

// Checks the raw bytes Save wrote. The first 20 bytes must match the fixed header size and class
// exactly, the link flags sit at offset 20, the target's size at 52 and the show command at 60.
TEST_F(ShellLinkTest, TheFileIsALinkFileTheShellCanResolve) {
  ASSERT_TRUE(Machine().ShellLinks().Save(kLink, FullLink()));
  const std::string bytes = ReadHost(Drive("Users/Public/Desktop/Acme.lnk"));
  // The file has to reach past the 0x4C-byte header before any offset below is read.
  ASSERT_GT(bytes.size(), 0x4Cu);
  EXPECT_EQ(bytes.substr(0, 20),
            std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20));
  const uint32_t flags = Le32(bytes, 20);
  // Item list, link information, the four texts, the relative path,
  // Unicode, and the caller's run-as-administrator flag.
  EXPECT_EQ(flags, 0x1u | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x2000);
  EXPECT_EQ(Le32(bytes, 60), uint32_t{kShowMinimizedNoActive});
  EXPECT_EQ(Le32(bytes, 52), 2u);  // the target's size
  // The relative path from the link's folder.
  auto decoded = DecodeShellLink(bytes, Cp());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->relativePath, "..\\..\\..\\Program Files\\Acme Tools\\acme app.exe");

  // Without its link information, the item list alone names the target:
  // the long names of its items, not their short primary names.
  const size_t info = 0x4C + 2 + (static_cast<uint8_t>(bytes[0x4C]) | bytes[0x4D] << 8);
  std::string listOnly = bytes;
  // The link information begins with its own 32-bit total size, so erasing that many bytes removes
  // it whole. Clearing flag 0x2 next stops the header from announcing a block that is gone.
  listOnly.erase(info, Le32(bytes, info));
  SetLe32(listOnly, 20, flags & ~0x2u);
  auto fromList = DecodeShellLink(listOnly, Cp());
  ASSERT_TRUE(fromList);
  EXPECT_EQ(fromList->link.target, "C:\\Program Files\\Acme Tools\\acme app.exe");
}

TEST_F(ShellLinkTest, AFileOfAnotherWriterIsRead) {
  // sizeof counts the literal's own terminating zero; dropping it makes the file end with exactly
  // the listed bytes. The bytes are written directly, so Save is bypassed.
  const std::string wine(kWineLink, sizeof kWineLink - 1);
  ASSERT_TRUE(WriteWholeFile(Machine().FileSystem(), kLink, wine));
  auto link = Machine().ShellLinks().Load(kLink);
  ASSERT_TRUE(link);
  ShellLink expected;
  expected.target = "C:\\Acme\\tool.exe";
  expected.arguments = "-a b";
  expected.workingFolder = "C:\\Acme";
  expected.description = "Tool";
  expected.iconFile = "C:\\Acme\\tool.exe";
  expected.iconIndex = 1;
  expected.showCommand = kShowMinimizedNoActive;
  ExpectSameLink(*link, expected, "wine");
}

// Encodes a link whose only location is a relative path, with no root or items. Load must join
// that path to the link's folder without collapsing the .. step.
TEST_F(ShellLinkTest, ATargetKnownOnlyRelativeToTheLink) {
  ShellLink relative;
  relative.description = "x";
  LinkTargetFacts facts;
  facts.relativePath = "..\\Tools\\run.exe";
  auto bytes = EncodeShellLink(relative, facts, Cp());
  ASSERT_TRUE(bytes);
  // Tries to write directly first. Only if that fails does it create C:\Links and write again; the
  // || short-circuits, so the folder is made only when needed.
  ASSERT_TRUE(WriteWholeFile(Machine().FileSystem(), "C:\\Links\\a.lnk", *bytes) ||
              (ForceDirectories(Machine().FileSystem(), "C:\\Links") &&
               WriteWholeFile(Machine().FileSystem(), "C:\\Links\\a.lnk", *bytes)));
  EXPECT_EQ(Machine().ShellLinks().Load("C:\\Links\\a.lnk")->target,
            "C:\\Links\\..\\Tools\\run.exe");
}

// Covers a folder with and without a trailing backslash, case differences between folder and
// target, a target above the folder, and the drive root. A target on another drive or on a share
// gives an empty string.
TEST(RelativeLinkPathTest, FromTheLinksFolder) {
  struct Case {
    const char* folder;
    const char* target;
    const char* relative;
  } cases[] = {
      {"C:\\Links\\", "C:\\Links\\a.exe", ".\\a.exe"},
      {"C:\\Links", "c:\\links\\Sub\\a.exe", ".\\Sub\\a.exe"},
      {"C:\\Links\\Deep\\", "C:\\Tools\\a.exe", "..\\..\\Tools\\a.exe"},
      {"C:\\", "C:\\a.exe", ".\\a.exe"},
      {"C:\\Links\\", "D:\\a.exe", ""},
      {"C:\\Links\\", "\\\\server\\share\\a.exe", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelativeLinkPath(c.folder, c.target, Cp()), c.relative)
        << c.folder << " " << c.target;
  }
}

TEST(ShellLinkFileTest, MalformedFilesAreRefused) {
  ShellLink link = FullLink();
  // The four optional properties are cleared so that good carries none of them; the separate file
  // store, built below, carries properties instead.
  link.appUserModelId.reset();
  link.preventPinning.reset();
  link.excludeFromShowInNewInstall.reset();
  link.startPinOption.reset();
  LinkTargetFacts facts;
  facts.root = "C:\\";
  facts.items = {{"Program Files", "PROGRA~1", true, kAttrDirectory, 0, 0, 0, 0},
                 {"acme app.exe", "ACMEAP~1.EXE", false, kAttrArchive, 2, 0, 0, 0}};
  const std::string good = *EncodeShellLink(link, facts, Cp());
  ASSERT_TRUE(DecodeShellLink(good, Cp()));
  // Cut anywhere before its terminal block, the file is refused.
  for (size_t n = 0; n + 4 < good.size(); ++n) {
    EXPECT_FALSE(DecodeShellLink(good.substr(0, n), Cp())) << n;
  }
  EXPECT_TRUE(DecodeShellLink(good.substr(0, good.size() - 4), Cp()));

  // A file of the properties alone, to break them one by one.
  ShellLink props;
  props.appUserModelId = "Acme";
  props.startPinOption = 2;
  const std::string store = *EncodeShellLink(props, LinkTargetFacts(), Cp());
  ASSERT_TRUE(DecodeShellLink(store, Cp()));
  // store has no target, so its first extra data block starts right at 0x4C. The storage begins
  // after the block's eight-byte header, and the first value begins 24 bytes into the storage.
  const size_t block = 0x4C, storage = block + 8, firstValue = storage + 24;
  const size_t idList = 0x4C;
  const size_t info = idList + 2 + (static_cast<uint8_t>(good[idList]) | good[idList + 1] << 8);
  struct Case {
    const char* what;
    std::string bytes;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"header size", good, 0, 0x4D},
      {"class", good, 4, 0x00021402},
      {"item list past the end", good, idList, 0xFFFF},
      {"link information past the end", good, info, 0xFFFFFF},
      {"link information shorter than its header", good, info, 8},
      {"link information header past its end", good, info + 4, 0x400},
      {"local path past the information", good, info + 16, 0x4000},
      {"suffix past the information", good, info + 24, 0x4000},
      {"block past the end", store, block, 0x4000},
      {"block shorter than its header", store, block, 6},
      {"storage past its block", store, storage, 0x4000},
      {"storage shorter than its header", store, storage, 12},
      {"storage of another version", store, storage + 4, 0x53505332},
      {"value past its storage", store, firstValue, 0x4000},
      {"value shorter than its header", store, firstValue, 6},
      {"text longer than its value", store, firstValue + 13, 0x4000},
  };
  // Each case copies its source file and overwrites one 32-bit field with a size or identifier
  // that contradicts the lengths around it, so each check in the decoder is reached on its own.
  for (const auto& c : cases) {
    std::string bad = c.bytes;
    SetLe32(bad, c.at, c.value);
    EXPECT_FALSE(DecodeShellLink(bad, Cp())) << c.what;
  }
  // Replaces the terminal block with two stray bytes, which cannot form a block; the decoder must
  // refuse them rather than ignore them.
  EXPECT_FALSE(DecodeShellLink(store.substr(0, store.size() - 4) + "\x01\x02", Cp()))
      << "stray bytes where a block would begin";
}

// 0x10000 characters is one more than a 16-bit count can hold, so encoding fails instead of
// cutting the text short.
TEST(ShellLinkFileTest, TextsTooLongForTheFormatAreNotWritten) {
  ShellLink link;
  link.arguments = std::string(0x10000, 'a');
  EXPECT_FALSE(EncodeShellLink(link, LinkTargetFacts(), Cp()));
}

}  // namespace
}  // namespace qm::platform::sandbox
