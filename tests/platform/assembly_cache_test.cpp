/*
 * Checks how assembly display names map to folders of the Windows assembly cache, and how a
 * sandboxed machine's cache installs, refreshes and uninstalls an assembly. The table test parses
 * each name and compares the folder built from it. The fixture test then drives one assembly name,
 * and a second version of it, through the cache, checking the files on the host drive after each
 * step.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "sandbox/sandbox_assembly_cache.h"

namespace qm::platform::sandbox {
namespace {

// A name parses only with a version and a real public key token. The folder is GAC_MSIL, GAC_32
// for x86 or GAC_64 for AMD64, then the name, then version, culture and lowercased token joined by
// underscores. For example, Version=1.0, neutral and ABCDEF… give "1.0__abcdef…", because neutral
// leaves the culture empty. Names lacking either part, token "null", a non-numeric, five-part or
// 70000 version, and names or cultures with ".." or "\\" never parse.
TEST(AssemblyNameTest, DisplayNamesAndTheirFolders) {
  struct Case {
    const char* displayName;
    std::optional<std::string> folder;
  } cases[] = {
      {"Acme.Core, Version=1.2.3.4, Culture=neutral, PublicKeyToken=ABCDEF0123456789",
       "C:\\Windows\\assembly\\GAC_MSIL\\Acme.Core\\1.2.3.4__abcdef0123456789"},
      {"Acme.Core.resources,version=2.0.0.0,culture=de-DE,publickeytoken=0123456789abcdef",
       "C:\\Windows\\assembly\\GAC_MSIL\\Acme.Core.resources\\2.0.0.0_de-DE_0123456789abcdef"},
      {"Acme, PublicKeyToken=0123456789abcdef, Version=1.0",
       "C:\\Windows\\assembly\\GAC_MSIL\\Acme\\1.0__0123456789abcdef"},
      {"Acme, Version=1.0.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef, "
       "processorArchitecture=x86",
       "C:\\Windows\\assembly\\GAC_32\\Acme\\1.0.0.0__0123456789abcdef"},
      {"Acme, Version=1.0.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef, "
       "processorArchitecture=AMD64",
       "C:\\Windows\\assembly\\GAC_64\\Acme\\1.0.0.0__0123456789abcdef"},
      {"Acme, Culture=neutral, PublicKeyToken=0123456789abcdef", std::nullopt},
      {"Acme, Version=1.0.0.0, Culture=neutral", std::nullopt},
      {"Acme, Version=1.0.0.0, PublicKeyToken=null", std::nullopt},
      {"Acme, Version=1.x, PublicKeyToken=0123456789abcdef", std::nullopt},
      {"Acme, Version=1.2.3.4.5, PublicKeyToken=0123456789abcdef", std::nullopt},
      {"Acme, Version=70000.0.0.0, PublicKeyToken=0123456789abcdef", std::nullopt},
      {"..\\..\\x, Version=1.0.0.0, PublicKeyToken=0123456789abcdef", std::nullopt},
      {".., Version=1.0.0.0, PublicKeyToken=0123456789abcdef", std::nullopt},
      {", Version=1.0.0.0, PublicKeyToken=0123456789abcdef", std::nullopt},
      {"Acme, Version=1.0.0.0, Culture=.., PublicKeyToken=0123456789abcdef", std::nullopt},
      {"Acme, Version 1.0.0.0", std::nullopt},
      {"", std::nullopt},
  };
  const CodePage& cp = CodePage::Windows1252();
  for (const auto& c : cases) {
    auto parsed = ParseAssemblyName(c.displayName, cp);
    // ASSERT ends the loop at the first parse mismatch, so AssemblyFolder is called only on names
    // expected to parse.
    ASSERT_EQ(parsed.has_value(), c.folder.has_value()) << c.displayName;
    if (parsed) {
      EXPECT_EQ(AssemblyFolder("C:\\Windows", *parsed, cp), c.folder) << c.displayName;
    }
  }
}

class AssemblyCacheTest : public MachineTest {
 protected:
  const std::string kName =
      "Acme.Core, Version=1.2.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
  // Host path of kName's installed file: its parent is the version folder, and the grandparent is
  // the folder for the name.
  std::filesystem::path Installed() {
    return Drive("Windows/assembly/GAC_MSIL/Acme.Core/1.2.0.0__0123456789abcdef/Acme.Core.dll");
  }
};

TEST_F(AssemblyCacheTest, InstallRefreshAndUninstall) {
  FileSystem& files = Machine().FileSystem();
  AssemblyCache& cache = Machine().AssemblyCache();
  ASSERT_TRUE(ForceDirectories(files, "C:\\src"));
  ASSERT_TRUE(WriteWholeFile(files, "C:\\src\\Acme.Core.dll", "first"));
  // The last argument is the refresh flag. Without it, a second install over an existing copy
  // succeeds but leaves the old bytes.
  ASSERT_TRUE(cache.Install("C:\\src\\Acme.Core.dll", kName, false));
  EXPECT_EQ(ReadHost(Installed()), "first");

  // Installed already: kept unless refreshed.
  ASSERT_TRUE(WriteWholeFile(files, "C:\\src\\Acme.Core.dll", "second"));
  ASSERT_TRUE(cache.Install("C:\\src\\Acme.Core.dll", kName, false));
  EXPECT_EQ(ReadHost(Installed()), "first");
  ASSERT_TRUE(cache.Install("C:\\src\\Acme.Core.dll", kName, true));
  EXPECT_EQ(ReadHost(Installed()), "second");

  // Another version beside it keeps the name's folder at the first removal.
  const std::string other =
      "Acme.Core, Version=1.3.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
  // A second version makes the name folder hold two version folders.
  ASSERT_TRUE(cache.Install("C:\\src\\Acme.Core.dll", other, false));
  // Removing one version deletes only its own folder while another version remains. Removing the
  // last one also deletes the name folder, but never GAC_MSIL.
  ASSERT_TRUE(cache.Uninstall(kName));
  EXPECT_FALSE(std::filesystem::exists(Installed().parent_path()));
  EXPECT_TRUE(std::filesystem::exists(Installed().parent_path().parent_path()));
  ASSERT_TRUE(cache.Uninstall(other));
  EXPECT_FALSE(std::filesystem::exists(Installed().parent_path().parent_path()));
  EXPECT_TRUE(std::filesystem::is_directory(Drive("Windows/assembly/GAC_MSIL")));
  // Uninstalling a name that is already gone still reports success.
  EXPECT_TRUE(cache.Uninstall(kName));
}

TEST_F(AssemblyCacheTest, RefusedInstalls) {
  AssemblyCache& cache = Machine().AssemblyCache();
  WriteWholeFile(Machine().FileSystem(), "C:\\a.dll", "x");
  // A name without a token is refused for install, and a name without a version is refused for
  // uninstall. A missing source file gives file-not-found, and no folder for the name is left
  // behind.
  EXPECT_EQ(cache.Install("C:\\a.dll", "Acme.Core, Version=1.0.0.0", false).Error(),
            kErrorInvalidParameter);
  EXPECT_EQ(cache.Uninstall("Acme.Core, PublicKeyToken=0123456789abcdef").Error(),
            kErrorInvalidParameter);
  EXPECT_EQ(cache.Install("C:\\missing.dll", kName, false).Error(), kErrorFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(Drive("Windows/assembly/GAC_MSIL/Acme.Core")));
}

}  // namespace
}  // namespace qm::platform::sandbox
