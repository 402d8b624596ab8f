// The installer cache's folder on a sandbox machine: how it is marked
// (hidden, compressed as the package asks, the advertised product's
// marker) and what the end of a web build's run leaves of fetched media.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engines/cache_keeping.h"
#include "engines/install_run_state.h"
#include "engines/installer_cache.h"
#include "engines/undo_log.h"
#include "script/script_fixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCache = "C:\\Cache\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\";

class InstallerCacheTest : public ScriptTest {
 protected:
  InstallerCacheTest() {
    Set("PRODUCTCODE", "{11111111-2222-3333-4444-555555555555}");
    Set("REVISIONCODE", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    Set("OVERRIDECACHE", "C:\\Cache\\");
    Set("ALLUSERS", "TRUE");
    Set("ZELK_COMPRESS_INSTALLER_CACHE", "TRUE");
  }

  uint32_t Attributes(const std::string& path) {
    return engine().FileSystem().GetAttributes(path).value_or(0);
  }
  void MakeFolder(const std::string& path) { fs::create_directories(Host(path)); }
  void MakeFile(const std::string& path) {
    fs::create_directories(Host(path).parent_path());
    std::ofstream(Host(path)) << "media";
  }
};

TEST_F(InstallerCacheTest, TheEndOfARunHidesTheCacheAndCompressesItAsThePackageSays) {
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed);
    MakeFolder(kCache);
    Set("ZELK_COMPRESS_INSTALLER_CACHE", compressed ? "TRUE" : "FALSE");
    FinishInstallerCache(engine());
    const uint32_t attributes = Attributes(kCache);
    EXPECT_TRUE(attributes & platform::kAttrHidden);
    EXPECT_EQ((attributes & platform::kAttrCompressed) != 0, compressed);
  }
  // A cache the run removed is not made again.
  fs::remove_all(Host(kCache));
  engine().installRun.cacheRemoved = true;
  FinishInstallerCache(engine());
  EXPECT_FALSE(fs::exists(Host(kCache)));
}

// Compression is the file system's, not an attribute: setting attributes
// keeps it.
TEST_F(InstallerCacheTest, SettingAttributesKeepsCompression) {
  MakeFile(std::string(kCache) + "setup.dat");
  platform::FileSystem& files = engine().FileSystem();
  const std::string file = std::string(kCache) + "setup.dat";
  ASSERT_TRUE(files.SetCompression(file, true));
  EXPECT_EQ(Attributes(file), platform::kAttrArchive | platform::kAttrCompressed);
  ASSERT_TRUE(files.SetAttributes(file, platform::kAttrHidden));
  EXPECT_EQ(Attributes(file), platform::kAttrHidden | platform::kAttrCompressed);
  ASSERT_TRUE(files.SetCompression(file, false));
  EXPECT_EQ(Attributes(file), platform::kAttrHidden);
  EXPECT_FALSE(files.SetCompression(std::string(kCache) + "missing", true));
}

TEST_F(InstallerCacheTest, AnAdvertisedProductIsMarkedUntilAnotherRequest) {
  MakeFolder(kCache);
  EXPECT_FALSE(AdvertisedOnly(engine(), true));
  MarkAdvertisement(engine(), true);
  EXPECT_TRUE(AdvertisedOnly(engine(), true));
  EXPECT_TRUE(Attributes(std::string(kCache) + "__ad") & platform::kAttrCompressed);
  MarkAdvertisement(engine(), false);
  EXPECT_FALSE(AdvertisedOnly(engine(), true));
  EXPECT_TRUE(fs::exists(Host(kCache)));
}

// A web build whose sources are not to be cached keeps only its offline
// media in the cache at the end of the run; any other build keeps all.
TEST_F(InstallerCacheTest, AWebBuildWithoutCachedSourcesDropsFetchedMedia) {
  const struct {
    int buildMode;
    const char* cacheSources;
    bool kept;
  } cases[] = {{2, "false", false}, {2, "TRUE", true}, {1, "FALSE", true}, {2, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.buildMode) + " " + c.cacheSources);
    engine().payload.buildMode = c.buildMode;
    engine().payload.compilerVariables = {"CACHESOURCES", c.cacheSources};
    MakeFile(std::string(kCache) + "OFFLINE\\disk1\\a.cab");
    MakeFile(std::string(kCache) + "Block1\\data\\b.cab");
    MakeFile(std::string(kCache) + "setup.exe");
    FinishInstallerCache(engine());
    EXPECT_TRUE(fs::exists(Host(std::string(kCache) + "OFFLINE\\disk1\\a.cab")));
    EXPECT_TRUE(fs::exists(Host(std::string(kCache) + "setup.exe")));
    EXPECT_EQ(fs::exists(Host(std::string(kCache) + "Block1")), c.kept);
  }
}

// A web build's media live in the cache; what an earlier data folder of
// the run fetched moves there (files of its own stay).
TEST_F(InstallerCacheTest, AWebBuildMovesItsFetchedMediaIntoTheCache) {
  engine().startup.PackageDataFolder = "C:\\Old\\";
  MakeFile("C:\\Old\\Block1\\data\\b.cab");
  MakeFile("C:\\Old\\OFFLINE\\a.cab");
  MakeFile("C:\\Old\\setup.ini");
  MakeFile(std::string(kCache) + "OFFLINE\\kept.cab");
  UseCacheAsDataFolder(engine());
  EXPECT_EQ(engine().startup.PackageDataFolder, kCache);
  for (const char* moved : {"Block1\\data\\b.cab", "OFFLINE\\a.cab", "OFFLINE\\kept.cab"}) {
    EXPECT_TRUE(fs::exists(Host(std::string(kCache) + moved))) << moved;
  }
  EXPECT_FALSE(fs::exists(Host("C:\\Old\\Block1")));
  EXPECT_FALSE(fs::exists(Host("C:\\Old\\OFFLINE")));
  EXPECT_TRUE(fs::exists(Host("C:\\Old\\setup.ini")));
}

// A removal takes the cache folder away, but not the undo logs the native
// engine did not replay: those of Windows Installer mode and those kept at
// a location of their own inside the cache.
TEST_F(InstallerCacheTest, ARemovalKeepsTheUndoLogsItDidNotReplay) {
  const struct {
    const char* nativeEngine;
    const char* logging;
    const char* prefix;
    bool kept;
  } cases[] = {
      {"TRUE", "", "{11111111-2222-3333-4444-555555555555}", false},
      {"FALSE", "", "{11111111-2222-3333-4444-555555555555}", true},
      {"TRUE", "C:\\Cache\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\Logs\\app", "Logs\\app", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.nativeEngine) + " " + c.logging);
    Set("NATIVE_ENGINE", c.nativeEngine);
    Set("NATIVE_LOGGING", c.logging);
    MakeFile(std::string(kCache) + "setup.exe");
    for (const char* suffix : kNativeLogSuffixes) MakeFile(kCache + std::string(c.prefix) + suffix);
    DropInstallerCache(engine());
    EXPECT_FALSE(fs::exists(Host(std::string(kCache) + "setup.exe")));
    for (const char* suffix : kNativeLogSuffixes) {
      const std::string log = kCache + std::string(c.prefix) + suffix;
      EXPECT_EQ(fs::exists(Host(log)), c.kept) << log;
      if (c.kept) {
        EXPECT_EQ(ReadHost(Host(log)), "media");
      }
    }
    fs::remove_all(Host(kCache));
  }
}

}  // namespace
}  // namespace qm
