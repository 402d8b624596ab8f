// The native example's whole lifecycle on the sandbox: installed silently,
// found in the list of installed programs, and removed by the command line
// its uninstall entry gives, which starts the engine's copy in the cache.
#include <map>
#include <string>

#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;

constexpr const char* kUninstallEntry =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
    "\\Native Demo]";

class LifecycleScenario : public PackageScenario {
 protected:
  void SetUp() override {
    PackageScenario::SetUp();
    fs::copy(fs::path(QM_EXAMPLES) / "native", root_ / "project",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // With software identification tags, which removal takes along too.
    WriteFile(root_ / "project" / "variables.txt", "SWID = regid.2026-12.invalid.quillmark\n");
    Pack();
  }

  // Every file of the machine but the journal, by its path in the folder.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(machine_)) {
      const std::string name = fs::relative(entry.path(), machine_).string();
      if (name == "journal.log") continue;
      files[name] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
    }
    return files;
  }

  // The value lines of a key in a hive file, as the file writes them.
  std::map<std::string, std::string> KeyValues(const std::string& hive, const std::string& key) {
    std::map<std::string, std::string> values;
    const std::string text = ReadFile(machine_ / "registry" / hive);
    size_t at = text.find(key + "\n");
    if (at == std::string::npos) return values;
    for (at = text.find('\n', at) + 1; at < text.size() && text[at] != '\n' && text[at] != '[';
         at = text.find('\n', at) + 1) {
      const std::string line = text.substr(at, text.find('\n', at) - at);
      if (line.rfind("@=", 0) == 0) {
        values["@"] = line.substr(2);
        continue;
      }
      const size_t equals = line.find("\"=");
      if (line.empty() || line[0] != '"' || equals == std::string::npos) continue;
      values[line.substr(1, equals - 1)] = line.substr(equals + 2);
    }
    return values;
  }

  // Every difference between two snapshots, as a test failure.
  static void ExpectSame(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after) {
    for (const auto& [name, content] : after) {
      if (!before.contains(name)) ADD_FAILURE() << "left behind: " << name;
    }
    for (const auto& [name, content] : before) {
      if (!after.contains(name)) ADD_FAILURE() << "gone: " << name;
      else if (after.at(name) != content) ADD_FAILURE() << "changed: " << name;
    }
  }

  // The machine after a removal that found nothing installed: what every
  // run changes (the engine's mark of itself as a host application) is
  // there, and nothing of the product.
  std::map<std::string, std::string> MachineWithoutTheProduct() {
    EXPECT_EQ(Start("/s REMOVE=TRUE MODIFY=FALSE"), 0);
    return Snapshot();
  }

  bool Registered() {
    return ReadFile(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg").find(kUninstallEntry) !=
           std::string::npos;
  }

  // A program path of the machine's drive C: on the host.
  fs::path HostPath(std::string windowsPath) {
    EXPECT_EQ(windowsPath.rfind("C:\\", 0), 0u) << windowsPath;
    windowsPath.erase(0, 3);
    for (char& c : windowsPath) {
      if (c == '\\') c = '/';
    }
    return machine_ / "drive_c" / windowsPath;
  }
};

TEST_F(LifecycleScenario, InstalledFoundInTheProgramListAndRemovedByItsUninstallEntry) {
  const auto before = MachineWithoutTheProduct();

  ASSERT_EQ(Start("/s"), 0);
  const auto entry = KeyValues("HKEY_LOCAL_MACHINE.reg", kUninstallEntry);
  const std::string cache = R"(C:\\ProgramData\\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52}\\)";
  const std::map<std::string, std::string> expected = {
      {"DisplayIcon", "\"" + cache + "setup.exe\""},
      {"DisplayName", "\"Native Demo\""},
      {"UninstallString", "\"\\\"" + cache + "setup.exe\\\" REMOVE=TRUE MODIFY=FALSE\""},
      {"ModifyPath", "\"" + cache + "setup.exe\""},
      {"Publisher", "\"Quillmark Examples\""},
      {"Contact", "\"\""},
      {"HelpLink", "\"\""},
      {"URLUpdateInfo", "\"\""},
      {"Comments", "\"\""},
      {"DisplayVersion", "\"1.0.0\""},
      {"VersionMajor", "dword:00000001"},
      {"VersionMinor", "dword:00000000"},
      {"InstallLocation", R"("C:\\Program Files (x86)\\Acme\\Native Demo")"},
  };
  EXPECT_EQ(entry, expected);
  const std::string ident = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Harrowgate\\Quillmark"
                            "\\Ident.Cache\\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A51}]";
  EXPECT_EQ(KeyValues("HKEY_LOCAL_MACHINE.reg", ident)["@"], "\"" + cache + "\"");
  const fs::path cached = HostPath(R"(C:\ProgramData\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52}\setup.exe)");
  for (const char* name : {"setup.exe", "setup.res", "tul.lib", "setup.dat", "setup.par",
                           "setup.lnk", "instance.dat"}) {
    EXPECT_TRUE(fs::exists(cached.parent_path() / name)) << name;
  }
  const std::string tag = "regid.2026-12.invalid.quillmark_Native Demo.swidtag";
  EXPECT_TRUE(fs::exists(HostPath(R"(C:\Program Files (x86)\Acme\Native Demo\)" + tag)));
  EXPECT_TRUE(fs::exists(
      HostPath(R"(C:\ProgramData\regid.2026-12.invalid.quillmark\)" + tag)));

  // The list of installed programs runs the uninstall entry's command line.
  ForgetJournal();
  const int removed = StartProgram(cached, "REMOVE=TRUE MODIFY=FALSE /s");
  ASSERT_EQ(removed, 0) << Journal();
  ExpectSame(before, Snapshot());
}

// OVERRIDECACHE puts the whole cache elsewhere, the undo logs with it, and
// the removal from there finds them.
TEST_F(LifecycleScenario, AnOverriddenCacheHoldsEverythingTheDefaultOneWould) {
  const auto before = MachineWithoutTheProduct();
  ASSERT_EQ(Start("/s 'OVERRIDECACHE=C:\\Kept'"), 0) << Journal();
  const fs::path cache = HostPath(R"(C:\Kept\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52})");
  for (const char* name : {"setup.exe", "setup.res", "tul.lib", "setup.dat", "instance.dat",
                           "{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A51}.native.data.log",
                           "{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A51}.native.elements.log"}) {
    EXPECT_TRUE(fs::exists(cache / name)) << name;
  }
  EXPECT_FALSE(fs::exists(HostPath(R"(C:\ProgramData\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52})")));
  EXPECT_NE(ReadFile(machine_ / "registry" / "HKEY_LOCAL_MACHINE.reg")
                .find(R"(@="C:\\Kept\\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52}\\")"),
            std::string::npos)
      << "Ident.Cache names the overridden cache";

  ASSERT_EQ(StartProgram(cache / "setup.exe", "REMOVE=TRUE MODIFY=FALSE /s"), 0) << Journal();
  auto after = Snapshot();
  // The folder the command line named stays: the engine made it, but as
  // the user's choice, not as part of the product.
  EXPECT_EQ(after.erase("drive_c/Kept"), 1u);
  after.erase("drive_c/Kept/.quillmark-attributes");
  ExpectSame(before, after);
}

// SAVEDATA keeps the cache through a removal; the product and its
// registration go.
TEST_F(LifecycleScenario, SavedDataKeepsTheCacheThroughARemoval) {
  ASSERT_EQ(Start("/s"), 0) << Journal();
  const fs::path cached = HostPath(R"(C:\ProgramData\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52}\setup.exe)");
  ASSERT_EQ(StartProgram(cached, "REMOVE=TRUE MODIFY=FALSE SAVEDATA=TRUE /s"), 0) << Journal();
  for (const char* name : {"setup.exe", "setup.res", "tul.lib", "setup.dat"}) {
    EXPECT_TRUE(fs::exists(cached.parent_path() / name)) << name;
  }
  EXPECT_FALSE(fs::exists(HostPath(R"(C:\Program Files (x86)\Acme\Native Demo)")));
  EXPECT_FALSE(Registered());
}

// A cache folder whose files a running program holds is moved aside and
// goes, with everything left in it, when the machine restarts.
TEST_F(LifecycleScenario, ACacheInUseIsMovedAsideAndGoesAtTheRestart) {
  const auto before = MachineWithoutTheProduct();
  const std::string profile = ReadFile(machine_ / "machine.ini");
  ASSERT_EQ(Start("/s"), 0) << Journal();
  const std::string cache = R"(C:\ProgramData\{7D2A9C41-5E3B-4A8F-B160-2F4E8D7C9A52})";
  WriteFile(machine_ / "machine.ini", ReadFile(machine_ / "machine.ini") + "\n[InUse]\n" +
                                          cache + "\\setup.exe=\n" + cache + "\\setup.res=\n");
  ASSERT_EQ(StartProgram(HostPath(cache + "\\setup.exe"), "REMOVE=TRUE MODIFY=FALSE /s"), 0)
      << Journal();
  EXPECT_FALSE(fs::exists(HostPath(cache)));
  EXPECT_TRUE(fs::exists(HostPath(R"(C:\ProgramData\~0\setup.res)")));
  EXPECT_FALSE(Registered());

  ASSERT_EQ(Run(Quote(QM_MACHINE_TOOL) + " restart " + Quote(machine_.string()) + " > /dev/null"),
            0);
  WriteFile(machine_ / "machine.ini", profile);
  ExpectSame(before, Snapshot());
}

// A run of the engine's copy in the cache finds the product installed and
// starts where the installation left off: its target folder, selections
// and installed size (the space a maintenance run asks for counts from it).
// A package of the scenario's own whose engine copy in the cache runs again.
class MaintenanceScenario : public PackageScenario {
 protected:
  fs::path CachedEngine() {
    return machine_ / "drive_c" / "ProgramData" / "{11111111-2222-3333-4444-555555555555}" /
           "setup.exe";
  }
};

TEST_F(MaintenanceScenario, AMaintenanceRunStartsWithWhatTheInstallationLeft) {
  Project(
      "Set Variable | NATIVE_ENGINE | TRUE\n"
      "If | MAINTENANCE | 4 | TRUE | FALSE\n"
      "  Get Component Space | | SPACE\n"
      "  If | TARGETDIR | 4 | C:\\Custom Place | FALSE\n"
      "    If | SPACE | 4 | 0 | FALSE\n"
      "      Set Component State | Extras | FALSE\n"
      "      Get Component Space | | SPACE\n"
      "      If | SPACE | 4 | -1000 | FALSE\n"
      "        Terminate with Exit Code | 42\n"
      "      End\n"
      "    End\n"
      "  End\n"
      "  Terminate with Exit Code | 43\n"
      "End\n"
      "Define Component | Extras | TRUE | The extras\n"
      "Set Component Space | Extras | 1000\n"
      "Set Variable | TARGETDIR | C:\\Custom Place\n"
      "Create Folder | $TARGETDIR$\\Data\n"
      "Apply Changes | | RESULT | TRUE | FALSE\n");
  Pack();
  ASSERT_EQ(Start("/s"), 0) << Journal();
  ASSERT_TRUE(fs::exists(CachedEngine()));
  EXPECT_EQ(StartProgram(CachedEngine(), "/s"), 42);
}

// A modify run from the cache changes the selection and keeps the cache:
// the next maintenance run reads the new selection back.
TEST_F(MaintenanceScenario, AModifyRunFromTheCacheKeepsItAndChangesTheSelection) {
  Project(
      "Set Variable | NATIVE_ENGINE | TRUE\n"
      // A silent run keeps the command line's value.
      "Set Variable | EXTRAS | FALSE\n"
      "If | MAINTENANCE | 4 | TRUE | FALSE\n"
      "  Get Component State | Extras | STATE\n"
      "  If | STATE | 4 | TRUE | FALSE\n"
      "    Terminate with Exit Code | 44\n"
      "  End\n"
      "  If | EXTRAS | 4 | TRUE | FALSE\n"
      "    Set Component State | Extras | TRUE\n"
      "    Apply Changes | | RESULT | FALSE | TRUE\n"
      "    Apply Changes | | RESULT | TRUE | FALSE\n"
      "    Terminate with Exit Code | 0\n"
      "  End\n"
      "  Terminate with Exit Code | 43\n"
      "End\n"
      "Define Component | Extras | FALSE | The extras\n"
      "Set Variable | TARGETDIR | C:\\Custom Place\n"
      "Create Folder | $TARGETDIR$\\Data\n"
      "Apply Changes | | RESULT | TRUE | FALSE\n");
  Pack();
  ASSERT_EQ(Start("/s"), 0) << Journal();
  const fs::path cached = CachedEngine();
  const uintmax_t engineSize = fs::file_size(cached);
  EXPECT_EQ(StartProgram(cached, "/s"), 43);
  EXPECT_EQ(StartProgram(cached, "/s EXTRAS=TRUE"), 0) << Journal();
  ASSERT_TRUE(fs::exists(cached));
  EXPECT_EQ(fs::file_size(cached), engineSize) << "the engine copied onto itself";
  EXPECT_EQ(StartProgram(cached, "/s"), 44);
}

// A later revision of an installed product starts afresh, unless the
// package asks for the earlier installation's data or comes with a patch
// for it: then it starts where that installation left off.
TEST_F(MaintenanceScenario, ALaterRevisionStartsWithTheEarlierDataWhenAskedOrPatching) {
  const struct {
    bool loadOldData;
    bool patch;
    int expected;
  } cases[] = {{false, false, 43}, {true, false, 42}, {false, true, 42}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.loadOldData) + " " + std::to_string(c.patch));
    fs::remove_all(machine_);
    fs::remove(root_ / "project" / "variables.txt");
    Project(
        "Set Variable | NATIVE_ENGINE | TRUE\n"
        "Set Variable | TARGETDIR | C:\\Custom Place\n"
        "Create Folder | $TARGETDIR$\\Data\n"
        "Apply Changes | | RESULT | TRUE | FALSE\n");
    Pack();
    ASSERT_EQ(Start("/s"), 0) << Journal();

    Project(
        "If | RECOMMENDEDUPGRADE | 4 | TRUE | FALSE\n"
        "  If | TARGETDIR | 4 | C:\\Custom Place | FALSE\n"
        "    Terminate with Exit Code | 42\n"
        "  End\n"
        "  Terminate with Exit Code | 43\n"
        "End\n"
        "Terminate with Exit Code | 44\n",
        c.loadOldData ? "LOADOLDDATA = TRUE\n" : "");
    std::string ini = ReadFile(root_ / "project" / "project.ini");
    ini.replace(ini.find("{11111111-2222"), 38, "{22222222-3333-4444-5555-666666666666}");
    WriteFile(root_ / "project" / "project.ini", ini);
    Pack();
    if (c.patch) WriteFile(package_ / "setup.msp", "patch");
    EXPECT_EQ(Start("/s"), c.expected) << Journal();
  }
}

}  // namespace
