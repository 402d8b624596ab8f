// Run start on machines of several kinds: the predefined variables, the
// instance bootstrap (target folder, engine cache, maintenance) and the
// install-action properties.
#include "run/run_start.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engines/install_properties.h"
#include "engines/install_run_state.h"
#include "engines/installer_cache.h"
#include "localization/localization.h"
#include "run/predefined_variables.h"
#include "run/run_script.h"
#include "script/script_error.h"
#include "script_fixture.h"
#include "text/text.h"

namespace qm {
namespace {

// The revision code names the engine cache folder and the single-instance marker. The product code
// names the native log files and the registered cache key.
constexpr const char* kRevision = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* kProduct = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

class RunStartTest : public ScriptTest {
 protected:
  // A fresh machine whose machine.ini holds only these lines (everything
  // else takes the defaults of the release it names).
  void UseMachine(const std::string& profile) {
    // The engine is released before the machine it was built on. The machine folder is then wiped,
    // so no file or registry value from an earlier case remains.
    engine_.reset();
    machine_.reset();
    std::filesystem::remove_all(root_ / "machine");
    std::filesystem::create_directories(root_ / "machine");
    std::ofstream(root_ / "machine" / "machine.ini") << profile;
    machine_ = std::make_unique<platform::sandbox::SandboxPlatform>((root_ / "machine").string());
    engine_ = std::make_unique<Engine>(*machine_);
    // The parameter block is registered again on the new engine so that Program can look up line
    // parameters.
    engine_->program.AddParameterBlock(engine_->payload.parameters);
  }

  void Prepare() {
    StartupState& s = engine().startup;
    s.ExePath = "C:\\Setup\\setup.exe";
    s.ExeFolder = "C:\\Setup\\";
    s.ExeBaseName = "setup";
    s.TempFolder = engine().FileSystem().TempFolder();
    s.SupportFolder = s.TempFolder + "tul1\\";
    s.PackageDataFolder = s.ExeFolder + "data\\";
    s.SilentMode = true;
    SetupPayload& p = engine().payload;
    p.productCode = kProduct;
    p.revisionCode = kRevision;
    p.productTitle = "Test Product";
    p.productVersion = "2.5";
    p.publisher = "Acme";
    p.buildMode = 1;
    // This gives a test that added no lines a one-line script, while a test that added its own
    // lines keeps them.
    if (p.commands.Count() == 0) Line("Comment", {"the script"});
  }

  RunStartResult Start() {
    Prepare();
    return RunStart(engine());
  }

  void ExpectValues(const std::vector<std::pair<const char*, std::string>>& expected) {
    // Each failure names the variable, because a single call checks many values.
    for (const auto& [name, value] : expected) EXPECT_EQ(Get(name), value) << name;
  }
};

TEST_F(RunStartTest, PredefinedVariablesOfAnElevatedAdministrator) {
  ASSERT_EQ(Start(), RunStartResult::kReady);
  // The default machine is an elevated administrator, so the target and cache folders are
  // machine-wide. SETUPPATH stays the literal "$EXEDIR$" when there is neither a GPO path nor an
  // SFX path.
  const std::string temp = engine().startup.TempFolder;
  const std::string cache = std::string("C:\\ProgramData\\") + kRevision + "\\";
  ExpectValues({
      {"ZELK_thMax", "100"},
      {"ZELK_IsCancelled", "FALSE"},
      {"ALLUSERS", "TRUE"},
      {"TARGETDIR", "C:\\Program Files (x86)\\Test Product\\"},
      {"STARTMENU", "Test Product"},
      {"PRODUCTCODE", kProduct},
      {"REVISIONCODE", kRevision},
      {"ENGINECACHE", cache},
      {"UNINSTALLLINK", cache + "setup.exe"},
      {"DATADIR", "C:\\Setup\\data\\"},
      {"MAINTENANCE", "FALSE"},
      {"NEEDSUPGRADE", "FALSE"},
      {"NEWINSTANCE", "FALSE"},
      {"RECOMMENDEDUPGRADE", "FALSE"},
      {"NATIVE_OLDLOG", ""},
      {"NATIVE_ENGINE", "FALSE"},
      {"USERNAME", "User"},
      {"VERSION", "2.5"},
      {"COMPANY", "Acme"},
      {"TITLE", "Test Product"},
      {"EXEFILE", "C:\\Setup\\setup.exe"},
      {"EXEDIR", "C:\\Setup\\"},
      {"ROOTDIR", "C:\\Setup\\"},
      {"SETUPPATH", "$EXEDIR$"},
      {"SFXPATH", ""},
      {"GPOPATH", ""},
      {"SILENT", "TRUE"},
      {"NEWLINE", "\r\n"},
      {"GLASS", "TRUE"},
      {"TEMPDIR", temp},
      {"SUPPORTDIR", temp + "tul1\\"},
      {"MSIFILE", temp + "tul1\\setup.msi"},
      {"ABORTONERROR", "TRUE"},
      {"ABORTEDONERROR", "FALSE"},
      {"LANGUAGE", ""},
      {"WIZARD", "NEXT"},
      {"REBOOTNOW", "OK"},
      {"IISHOST", "localhost"},
  });
  EXPECT_FALSE(Get("DATE").empty());
  EXPECT_FALSE(Get("TIME").empty());
  EXPECT_EQ(engine().language.loaded, kNoLanguageLoaded);
}

// The compilation check knows the same names that run start defines.
TEST_F(RunStartTest, EveryPredefinedNameExistsWhenTheFirstLineRuns) {
  ASSERT_EQ(Start(), RunStartResult::kReady);
  StringList all;
  engine().variables.Table().ListAll(all);
  for (const PredefinedVariable& v : PredefinedVariables()) {
    EXPECT_TRUE(Exists(std::string(v.name))) << v.name;
  }
  // ListAll fills the list with name and value pairs, hence the halving. Equal sizes mean run
  // start defines no variable beyond the predefined list.
  EXPECT_EQ(all.size() / 2, PredefinedVariables().size());
}

TEST_F(RunStartTest, AUserWithoutAdministratorRightsInstallsForHimself) {
  // Without administrator rights, ALLUSERS is FALSE, and both the target folder and the engine
  // cache move under the user's profile.
  UseMachine("[User]\nAdministrator=no\n");
  ASSERT_EQ(Start(), RunStartResult::kReady);
  ExpectValues({
      {"ALLUSERS", "FALSE"},
      {"TARGETDIR", "C:\\Users\\User\\Test Product\\"},
      {"ENGINECACHE", std::string("C:\\Users\\User\\AppData\\Local\\") + kRevision + "\\"},
  });
}

TEST_F(RunStartTest, OlderWindowsReleases) {
  struct Case {
    const char* profile;
    const char* targetDir;
    const char* cacheRoot;
    const char* glass;
  } cases[] = {
      {"[Windows]\nRelease=Windows XP\n", "C:\\Program Files\\Test Product\\",
       "C:\\Documents and Settings\\All Users\\Application Data\\", "FALSE"},
      // Vista with composition off but themes on still has glass.
      {"[Windows]\nRelease=Windows Vista\n[Hardware]\nDesktopComposition=no\n",
       "C:\\Program Files (x86)\\Test Product\\", "C:\\ProgramData\\", "TRUE"},
      {"[Windows]\nRelease=Windows Vista\n[Hardware]\nDesktopComposition=no\nVisualStyles=no\n",
       "C:\\Program Files (x86)\\Test Product\\", "C:\\ProgramData\\", "FALSE"},
      // Windows 98 keeps the cache under the common program files.
      {"[Windows]\nRelease=Windows 98\n", "C:\\Program Files\\Test Product\\",
       "C:\\Program Files\\Common Files\\", "FALSE"},
  };
  for (const Case& c : cases) {
    UseMachine(c.profile);
    ASSERT_EQ(Start(), RunStartResult::kReady) << c.profile;
    EXPECT_EQ(Get("TARGETDIR"), c.targetDir) << c.profile;
    EXPECT_EQ(Get("ENGINECACHE"), std::string(c.cacheRoot) + kRevision + "\\") << c.profile;
    EXPECT_EQ(Get("GLASS"), c.glass) << c.profile;
  }
}

TEST_F(RunStartTest, SourcesOfTheSetupPath) {
  struct Case {
    const char* gpo;
    const char* sfx;
    const char* gpoPath;
    const char* sfxPath;
    const char* sfxFile;
    const char* setupPath;
  } cases[] = {
      {"\\\\server\\share\\setup.exe", "", "\\\\server\\share\\", "", "", "$GPOPATH$"},
      {"", "d:\\media\\acme.exe", "", "d:\\media\\", "acme.exe", "$SFXPATH$"},
      {"\\\\s\\x\\setup.exe", "d:\\acme.exe", "\\\\s\\x\\", "d:\\", "acme.exe", "$GPOPATH$"},
  };
  for (const Case& c : cases) {
    // A fresh machine for each case keeps the startup paths and variables of one case out of the
    // next.
    UseMachine("");
    Prepare();
    engine().startup.GpoPath = c.gpo;
    engine().startup.SfxPath = c.sfx;
    ASSERT_EQ(RunStart(engine()), RunStartResult::kReady);
    ExpectValues({{"GPOPATH", c.gpoPath},
                  {"SFXPATH", c.sfxPath},
                  {"SFXFILE", c.sfxFile},
                  {"SETUPPATH", c.setupPath}});
  }
}

// The registered cache folder counts when it is this revision's; another
// revision's folder only tells where older native logs are.
TEST_F(RunStartTest, TheRegisteredCacheFolderOfTheProduct) {
  Prepare();
  platform::Registry& registry = engine().Machine().Registry();
  const std::string key = IdentCacheKey(kProduct);
  auto registerFolder = [&](const std::string& folder) {
    ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), folder));
    registry.CreateKey(platform::RootKey::kLocalMachine, key, platform::RegistryView::kDefault);
    // The folder is written as the key's default value, the empty value name, under the local
    // machine.
    registry.SetValue(platform::RootKey::kLocalMachine, key, "",
                      platform::RegistryValue::String(folder), platform::RegistryView::kDefault);
  };

  registerFolder(std::string("D:\\Kept\\") + kRevision + "\\");
  ASSERT_EQ(RunStart(engine()), RunStartResult::kReady);
  // The registered folder ends in this revision's code, so it becomes the engine cache, and no
  // older log is reported.
  EXPECT_EQ(Get("ENGINECACHE"), std::string("D:\\Kept\\") + kRevision + "\\");
  EXPECT_EQ(Get("NATIVE_OLDLOG"), "");

  const std::string old = "D:\\Old\\{99999999-0000-0000-0000-000000000000}\\";
  registerFolder(old);
  for (const char* suffix :
       {".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"}) {
    platform::WriteWholeFile(engine().FileSystem(), old + kProduct + suffix, "");
  }
  ASSERT_EQ(RunStart(engine()), RunStartResult::kReady);
  // The folder of another revision is not used as the cache, which falls back to the default. Its
  // four native logs make NATIVE_OLDLOG the folder plus the product code, without a suffix, and
  // make an upgrade recommended.
  EXPECT_EQ(Get("ENGINECACHE"), std::string("C:\\ProgramData\\") + kRevision + "\\");
  EXPECT_EQ(Get("NATIVE_OLDLOG"), old + kProduct);
  EXPECT_EQ(Get("RECOMMENDEDUPGRADE"), "TRUE");
}

// Native logs in this revision's cache folder make a maintenance run, which
// keeps the target folder the script set before and reads the installed
// instance's property list.
TEST_F(RunStartTest, NativeLogsInTheCacheFolderMakeAMaintenanceRun) {
  Prepare();
  const std::string cache = std::string("C:\\ProgramData\\") + kRevision + "\\";
  ASSERT_TRUE(platform::ForceDirectories(engine().FileSystem(), cache));
  for (const char* suffix :
       {".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"}) {
    platform::WriteWholeFile(engine().FileSystem(), cache + kProduct + suffix, "");
  }
  // setup.par holds the installed instance's property list, one entry per line. Its trailing line
  // break adds no empty third entry.
  platform::WriteWholeFile(engine().FileSystem(), cache + "setup.par", "A1F\r\nTRUE\r\n");
  ASSERT_EQ(RunStart(engine()), RunStartResult::kReady);
  ExpectValues({{"MAINTENANCE", "TRUE"},
                {"NEEDSUPGRADE", "FALSE"},
                {"NEWINSTANCE", "TRUE"},
                {"TARGETDIR", ""}});
  // A maintenance run sets NEWINSTANCE to TRUE and clears TARGETDIR, and it takes its run
  // properties from setup.par rather than building them from the headers.
  EXPECT_EQ(engine().installRun.runProperties, (StringList{"A1F", "TRUE"}));
}

TEST_F(RunStartTest, AChangedOverrideCacheMovesTheEngineCache) {
  Line("Set Variable", {"OVERRIDECACHE", "D:\\Cache\\"});
  Line("Set Variable", {"SEEN", "$ENGINECACHE$"});
  Prepare();
  RunScript(engine());
  // Changing OVERRIDECACHE while the script runs sets ENGINECACHE to the override folder plus the
  // revision code and creates that folder, and the next line already sees the new value.
  EXPECT_EQ(Get("SEEN"), std::string("D:\\Cache\\") + kRevision + "\\");
  EXPECT_TRUE(platform::DirectoryExists(engine().FileSystem(), "D:\\Cache"));
}

TEST_F(RunStartTest, AnOverrideCacheThatCannotBeMadeIsEmptied) {
  // Line is used directly because the path must contain a "|". That character makes the folder
  // impossible to create.
  Line("Set Variable", {"OVERRIDECACHE", "C:\\bad|name\\"});
  Line("Set Variable", {"SEEN", "[$OVERRIDECACHE$]"});
  Line("Set Variable", {"LINK", "$ENGINECACHE$"});
  Prepare();
  RunScript(engine());
  EXPECT_EQ(Get("SEEN"), "[]");
  // The override that could not be created reads back empty, and the engine cache stays in its
  // default folder.
  EXPECT_EQ(Get("LINK"), std::string("C:\\ProgramData\\") + kRevision + "\\");
}

TEST_F(RunStartTest, EveryLineWithAHeaderStartsWithItsActionPropertyFalse) {
  Line("Comment");
  Line("Install Files", {"a", "b", "C:\\x"});
  Line("Comment");
  Line("Write Registry");
  // Pairs (header, line index); the header "3" must not be taken for line 3.
  engine().payload.commandHeaders = {"1F", "1", "3", "3"};
  ASSERT_EQ(Start(), RunStartResult::kReady);
  EXPECT_EQ(engine().installRun.runProperties, (StringList{"A1F", "FALSE", "A3", "FALSE"}));
  EXPECT_EQ(engine().installRun.pendingPropertyNames, (StringList{"A1F", "A3"}));
  EXPECT_EQ(FindCommandHeader(engine(), 3), "3");
  EXPECT_FALSE(LookUpCommandHeader(engine(), 2));
  EXPECT_THROW(FindCommandHeader(engine(), 2), ScriptError);
  SetActionProperty(engine(), "P1F_1", "two\r\nlines");
  // The CR LF in the value is stored as $NEWLINE$, and the value is added to the end of both the
  // run list and the pending list.
  EXPECT_EQ(engine().installRun.runProperties.back(), "two$NEWLINE$lines");
  EXPECT_EQ(engine().installRun.pendingPropertyValues.back(), "two$NEWLINE$lines");
}

TEST_F(RunStartTest, TheSingleInstanceMarkerLivesAsLongAsTheRun) {
  engine().payload.compilerVariables = {"SINGLEINSTANCE", "True"};
  Line("Set Variable", {"X", "1"});
  Prepare();
  // The marker lives in the temp folder and is named after the revision, so two runs of the same
  // revision look for the same file.
  const std::string marker = engine().startup.TempFolder + kRevision + ".tul";
  bool seen = false;
  RunScript(engine(), [&](size_t) {
    // The callback runs while the script is running, which proves the marker exists during the
    // run. The check after RunScript shows it is removed at the end.
    seen = platform::FileExists(engine().FileSystem(), marker);
    return true;
  });
  EXPECT_TRUE(seen);
  EXPECT_FALSE(platform::FileExists(engine().FileSystem(), marker));

  // A second instance ends before its first line and leaves the marker.
  platform::WriteWholeFile(engine().FileSystem(), marker, "");
  // A marker that is already present makes run start end the run before any line and set
  // TerminateAtExit. The marker belongs to the other instance, so it is left in place.
  EXPECT_EQ(RunStart(engine()), RunStartResult::kEndRun);
  EXPECT_TRUE(engine().startup.TerminateAtExit);
  EXPECT_TRUE(platform::FileExists(engine().FileSystem(), marker));
}

TEST_F(RunStartTest, CommandLineValuesAreInjectedLast) {
  Prepare();
  // Overrides are name and value pairs. They are applied after the predefined variables, so
  // NATIVE_ENGINE's default of FALSE is replaced, and a name that is not predefined, such as
  // MYVALUE, is created.
  engine().startup.CommandLineOverrides = {"NATIVE_ENGINE", "TRUE", "MYVALUE", "x"};
  ASSERT_EQ(RunStart(engine()), RunStartResult::kReady);
  EXPECT_EQ(Get("NATIVE_ENGINE"), "TRUE");
  EXPECT_EQ(Get("MYVALUE"), "x");
}

}  // namespace
}  // namespace qm
