// The native engine on a sandbox machine: install actions run through the
// interpreter's dispatch, their undo entries, and removal and rollback by
// replay, judged by what the machine holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engines/native_spooler.h"
#include "engines/native_state.h"
#include "engines/undo_log.h"
#include "platform/pe_version.h"
#include "run/command_registry.h"
#include "sandbox/machine_restart.h"
#include "script/script_fixture.h"
#include "text/comma_text.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using platform::RegistryValue;
using platform::RegistryView;
using platform::RootKey;

constexpr const char* kProduct = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
constexpr const char* kCache = "C:\\QmCache\\";

// What a machine holds: every file under drive_c (content and stored
// attributes) but the engine's own cache folder, and every registry value.
struct MachineState {
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> registry;
  bool operator==(const MachineState&) const = default;
};

class NativeEngineTest : public ScriptTest {
 protected:
  NativeEngineTest() { Prepare(); }

  void Prepare() {
    for (auto [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NATIVE_ENGINE", "TRUE"},       {"NATIVE_LOGGING", ""},
             {"NATIVE_ROLLBACK", "TRUE"},     {"NATIVE_ERROR", "PROMPT"},
             {"NATIVE_OVERWRITE", "PROMPT"},  {"NATIVE_OVERWRITE_OLDER", "FALSE"},
             {"NATIVE_PROGRESS", "0"},        {"DELAYUNTIL_APPLYCHANGES", "FALSE"},
             {"ALLUSERS", "TRUE"},            {"PRODUCTCODE", kProduct},
             {"REVISIONCODE", kRevision},     {"OVERRIDECACHE", kCache},
             {"ABORTONERROR", "TRUE"},        {"ABORTEDONERROR", "FALSE"},
             {"ZELK_IsCancelled", "FALSE"},   {"ZELK_LastDelegateTick", "0"},
             {"ZELK_LastActiveTick", "0"},    {"LASTERROR", ""},
             {"MAINTENANCE", "FALSE"},        {"REBOOTCOMPUTER", "FALSE"},
             {"ZELK_thProgress", "0"},        {"ZELK_thMax", "100"},
             {"ZELK_thMin", "0"},             {"ZELK_thProgressText", ""}}) {
      Set(name, value);
    }
    engine().startup.SilentMode = true;
    engine().startup.PackageDataFolder = "C:\\Package\\data\\";
  }

  // A file of the package's data folder.
  void DataFile(const std::string& archivePath, const std::string& bytes) {
    WriteHost("C:\\Package\\data\\" + archivePath, bytes);
  }
  void WriteHost(const std::string& windowsPath, const std::string& bytes) {
    const fs::path host = Host(windowsPath);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  std::string ReadMachineFile(const std::string& windowsPath) {
    return ReadHost(Host(windowsPath));
  }

  // A group of the native file table, and a line that installs it.
  void FileGroup(const std::string& group,
                 const std::vector<std::pair<std::string, std::string>>& files) {
    StringList& table = engine().payload.nativeFiles;
    table.push_back(group);
    table.push_back("NEWHEADER");
    for (const auto& [archivePath, folder] : files) {
      table.push_back(archivePath);
      table.push_back(folder);
    }
  }
  // Lines carry every parameter their command reads, empty ones included,
  // as the package builder writes them.
  size_t HeaderedLine(const std::string& command, std::vector<std::string> parameters,
                      const std::string& header) {
    parameters.resize(std::max<size_t>(parameters.size(), 16));
    const size_t index = Line(command, parameters);
    engine().payload.commandHeaders.push_back(header);
    engine().payload.commandHeaders.push_back(std::to_string(index));
    return index;
  }

  platform::Registry& Registry() { return engine().Machine().Registry(); }

  MachineState Snapshot() {
    MachineState state;
    const fs::path drive = root_ / "machine" / "drive_c";
    const fs::path cache = Host(kCache);
    for (auto it = fs::recursive_directory_iterator(drive);
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == cache) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string name = fs::relative(it->path(), drive).string();
      state.files[name] = it->is_directory() ? "<folder>" : ReadHost(it->path());
    }
    for (RootKey root : {RootKey::kClassesRoot, RootKey::kCurrentUser, RootKey::kLocalMachine,
                         RootKey::kUsers}) {
      Walk(root, "", state);
    }
    return state;
  }
  void Walk(RootKey root, const std::string& key, MachineState& state) {
    const std::string where = std::string(platform::RootKeyName(root)) + "\\" + key;
    state.registry[where] = "<key>";
    for (const std::string& name : Registry().ValueNames(root, key, RegistryView::k64)) {
      auto value = Registry().GetValue(root, key, name, RegistryView::k64);
      state.registry[where + "|" + name] = std::to_string(value->type) + ":" + value->data;
    }
    for (const std::string& sub : Registry().SubKeys(root, key, RegistryView::k64)) {
      Walk(root, key.empty() ? sub : key + "\\" + sub, state);
    }
  }

  std::vector<UndoEntry> Logged() {
    const std::string prefix = std::string(kCache) + kRevision + "\\" + kProduct;
    if (!UndoLogsExist(engine().FileSystem(), prefix)) return {};
    auto read = ReadUndoLogs(engine().FileSystem(), prefix, engine().commands);
    if (auto* damage = std::get_if<UndoLogDamage>(&read)) {
      ADD_FAILURE() << damage->Text();
      return {};
    }
    return std::get<std::vector<UndoEntry>>(read);
  }

  // What differs between two states of the machine, one line each.
  static std::vector<std::string> Differences(const MachineState& before,
                                              const MachineState& after) {
    std::vector<std::string> lines;
    auto compare = [&lines](const auto& was, const auto& is) {
      for (const auto& [name, content] : is) {
        if (!was.contains(name)) lines.push_back("left behind: " + name);
      }
      for (const auto& [name, content] : was) {
        if (!is.contains(name)) lines.push_back("gone: " + name);
        else if (is.at(name) != content) lines.push_back("changed: " + name);
      }
    };
    compare(before.files, after.files);
    compare(before.registry, after.registry);
    return lines;
  }

  void Uninstall() {
    EXPECT_TRUE(NativeSpooler(engine(), "UNINSTALL", 0, false))
        << Get("LASTERROR") << engine().native.failure;
  }
};

TEST_F(NativeEngineTest, RemovalLeavesTheMachineAsItWas) {
  DataFile("app.exe", "program bytes");
  DataFile("readme.txt", "read me");
  FileGroup("G1", {{"app.exe", "bin\\"}, {"readme.txt", ""}});
  WriteHost("C:\\Existing\\settings.ini", "[Old]\r\nKeep=1\r\n");
  const MachineState before = Snapshot();
  const std::vector<std::vector<std::string>> lines = {
      {"Install Files", "", "", "C:\\Program Files\\Acme"},
      {"Write Registry", "", "2", "SOFTWARE\\Acme\\Deep", "Path", "C:\\Program Files\\Acme",
       "TRUE", ""},
      {"Write Registry", "", "2", "SOFTWARE\\Acme\\Deep", "Count", "7", "FALSE", "TRUE"},
      {"Create Folder", "C:\\Program Files\\Acme\\Logs\\Today"},
      {"Set Environment", "ACME_HOME", "C:\\Program Files\\Acme", "0", "2", "TRUE", "TRUE"},
      {"Edit INI File", "C:\\Existing", "settings.ini", "0", "Acme", "Home", "C:\\Acme"},
      {"Edit INI File", "C:\\Existing", "settings.ini", "0", "Old", "Keep", "2"},
      {"Edit INI File", "C:\\Program Files\\Acme", "acme.ini", "0", "Main", "Version", "1"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> parameters(lines[i].begin() + 1, lines[i].end());
    // The header of an "Install Files" line is its group's id.
    Run(HeaderedLine(lines[i][0], parameters, i == 0 ? "G1" : "H" + std::to_string(i)));
  }
  EXPECT_EQ(engine().native.result, 1) << engine().native.failure;
  EXPECT_EQ(ReadMachineFile("C:\\Program Files\\Acme\\bin\\app.exe"), "program bytes");
  EXPECT_EQ(ReadMachineFile("C:\\Program Files\\Acme\\readme.txt"), "read me");
  auto count = Registry().GetValue(RootKey::kLocalMachine, "SOFTWARE\\Acme\\Deep", "Count",
                                   RegistryView::kDefault);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->Number(), 7u);
  EXPECT_FALSE(Snapshot() == before);

  Uninstall();
  // Nothing is left to undo, and logs left behind would still count the
  // product as installed.
  EXPECT_FALSE(UndoLogsExist(engine().FileSystem(),
                             std::string(kCache) + kRevision + "\\" + kProduct));
  for (const std::string& change : Differences(before, Snapshot())) ADD_FAILURE() << change;
}

TEST_F(NativeEngineTest, AValueUnderTwoNewKeysTakesBothKeysAlongButStopsAtAKeyInUse) {
  Run(HeaderedLine("Write Registry",
                   {"", "1", "Software\\Vendor\\Product", "Name", "x", "TRUE", ""}, "H0"));
  const std::vector<UndoEntry> entries = Logged();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].inverse, "Delete Registry");
  EXPECT_EQ(entries[0].data, (StringList{"-2147483647", "Software\\Vendor\\Product", "Name",
                                         "Software\\Vendor\\Product", "Software\\Vendor"}));
  EXPECT_EQ(entries[0].weight, 512u * 3);
  // Something else put a value into the upper key meanwhile: it stays.
  ASSERT_TRUE(Registry().SetValue(RootKey::kCurrentUser, "Software\\Vendor", "Other",
                                  RegistryValue::String("y"), RegistryView::kDefault));
  Uninstall();
  EXPECT_FALSE(Registry().KeyExists(RootKey::kCurrentUser, "Software\\Vendor\\Product",
                                    RegistryView::kDefault));
  EXPECT_TRUE(Registry().KeyExists(RootKey::kCurrentUser, "Software\\Vendor",
                                   RegistryView::kDefault));
}

TEST_F(NativeEngineTest, CreateFolderLogsOnlyTheLevelsItMakesDeepestFirst) {
  WriteHost("C:\\Top\\keep.txt", "x");
  Run(HeaderedLine("Create Folder", {"C:\\Top"}, "H0"));
  EXPECT_TRUE(Logged().empty());
  Run(HeaderedLine("Create Folder", {"C:\\Top\\A\\B\\C"}, "H1"));
  const std::vector<UndoEntry> entries = Logged();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].inverse, "Delete Folder");
  EXPECT_EQ(entries[0].data, (StringList{"C:\\Top\\A\\B\\C", "C:\\Top\\A\\B", "C:\\Top\\A"}));
  EXPECT_EQ(entries[0].weight, 3u * 1024);
}

TEST_F(NativeEngineTest, ASharedFileThatWasThereStartsItsCountAtTwo) {
  DataFile("shared.dll", "new shared");
  FileGroup("S", {{"shared.dll", ""}});
  WriteHost("C:\\Common\\shared.dll", "old shared");
  Set("NATIVE_OVERWRITE", "ALWAYS");
  Set("NATIVE_OVERWRITE_OLDER", "TRUE");
  Run(HeaderedLine("Install Files", {"", "", "C:\\Common", "", "", "", "", "", "", "TRUE"}, "S"));
  auto count = Registry().GetValue(RootKey::kLocalMachine,
                                   "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
                                   "C:\\Common\\shared.dll", RegistryView::kDefault);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->Number(), 2u);
  Uninstall();
  // One removal counts down to 1: the file stays for the other product.
  EXPECT_EQ(ReadMachineFile("C:\\Common\\shared.dll"), "new shared");
}

TEST_F(NativeEngineTest, OverwriteAlwaysKeepsAFileWhoseVersionIsNotLower) {
  const std::string older =
      platform::MakeVersionedPe(platform::VersionFromText("1.0.0.0"), true);
  const std::string newer =
      platform::MakeVersionedPe(platform::VersionFromText("2.0.0.0"), true);
  DataFile("lib.dll", older);
  FileGroup("L", {{"lib.dll", ""}});
  Set("NATIVE_OVERWRITE", "ALWAYS");
  // An equal version is not replaced, and neither is a higher one.
  for (const std::string* present : {&older, &newer}) {
    WriteHost("C:\\Lib\\lib.dll", *present);
    Run(HeaderedLine("Install Files", {"", "", "C:\\Lib"}, "L"));
    EXPECT_EQ(ReadMachineFile("C:\\Lib\\lib.dll"), *present);
  }
  // A lower one is.
  DataFile("lib.dll", newer);
  WriteHost("C:\\Lib\\lib.dll", older);
  Run(HeaderedLine("Install Files", {"", "", "C:\\Lib"}, "L"));
  EXPECT_EQ(ReadMachineFile("C:\\Lib\\lib.dll"), newer);
}

TEST_F(NativeEngineTest, ASilentRunIgnoresAFailedChangeAndGoesOn) {
  Run(HeaderedLine("Write Registry",
                   {"", "1", "Software\\Acme", "Count", "not a number", "FALSE", "TRUE"}, "H0"));
  Run(HeaderedLine("Write Registry",
                   {"", "1", "Software\\Acme", "Name", "text", "TRUE", ""}, "H1"));
  EXPECT_FALSE(engine().run.ended);
  EXPECT_FALSE(Registry().GetValue(RootKey::kCurrentUser, "Software\\Acme", "Count",
                                   RegistryView::kDefault));
  EXPECT_TRUE(Registry().GetValue(RootKey::kCurrentUser, "Software\\Acme", "Name",
                                  RegistryView::kDefault));
  // The failed write left no entry behind.
  EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(NativeEngineTest, AnAbortRollsBackThisRunOnlyAndEndsTheRun) {
  // An earlier installation's entries stay in the logs.
  Run(HeaderedLine("Write Registry", {"", "1", "Software\\Earlier", "A", "1", "TRUE", ""}, "H0"));
  Run(HeaderedLine("Write Registry", {"", "1", "Software\\Acme", "B", "2", "TRUE", ""}, "H1"));
  engine().native.entriesBeforeRun = 1;
  Set("NATIVE_ERROR", "ABORT");
  Run(HeaderedLine("Write Registry",
                   {"", "1", "Software\\Acme", "C", "no number", "FALSE", "TRUE"}, "H2"));
  EXPECT_TRUE(engine().run.ended);
  EXPECT_EQ(engine().startup.ExitCode, 1602);
  EXPECT_FALSE(Registry().KeyExists(RootKey::kCurrentUser, "Software\\Acme",
                                    RegistryView::kDefault));
  EXPECT_TRUE(Registry().GetValue(RootKey::kCurrentUser, "Software\\Earlier", "A",
                                  RegistryView::kDefault));
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].data[1], "Software\\Earlier");
}

TEST_F(NativeEngineTest, ARolledBackReplacementPutsTheOldFileBack) {
  DataFile("app.cfg", "new");
  FileGroup("C", {{"app.cfg", ""}});
  WriteHost("C:\\App\\app.cfg", "old");
  Set("NATIVE_OVERWRITE", "ALWAYS");
  Set("NATIVE_OVERWRITE_OLDER", "TRUE");
  Run(HeaderedLine("Install Files", {"", "", "C:\\App"}, "C"));
  EXPECT_EQ(ReadMachineFile("C:\\App\\app.cfg"), "new");
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].inverse, "Restore File");
  EXPECT_TRUE(NativeSpooler(engine(), "ROLLBACK", 0, false));
  EXPECT_EQ(ReadMachineFile("C:\\App\\app.cfg"), "old");
  EXPECT_TRUE(Logged().empty());
}

// The user pressing Cancel while a rollback runs stops nothing: the
// rollback runs to its end and the cancel is there again afterwards.
TEST_F(NativeEngineTest, ACancelDuringARollbackDoesNotStopIt) {
  Run(HeaderedLine("Write Registry", {"", "1", "Software\\Acme", "A", "1", "TRUE", ""}, "H0"));
  Run(HeaderedLine("Create Folder", {"C:\\Acme\\Deep"}, "H1"));
  Engine& running = engine();
  bool pressed = false;
  // The first change of the rollback: the folder's removal, before the
  // registry value's.
  machine_->Faults().AtChange(machine_->Faults().Changes() + 1, [&running, &pressed] {
    running.variables.AssignVariable("ZELK_IsCancelled", "TRUE", "Test");
    pressed = true;
  });
  EXPECT_TRUE(NativeSpooler(engine(), "ROLLBACK", 0, false));
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(Registry().KeyExists(RootKey::kCurrentUser, "Software\\Acme",
                                    RegistryView::kDefault));
  EXPECT_FALSE(fs::exists(Host("C:\\Acme")));
  EXPECT_EQ(Get("ZELK_IsCancelled"), "TRUE");
}

TEST_F(NativeEngineTest, DelayedOperationsRunAtApplyChanges) {
  Set("DELAYUNTIL_APPLYCHANGES", "TRUE");
  Run(HeaderedLine("Write Registry", {"", "1", "Software\\Later", "A", "1", "TRUE", ""}, "H0"));
  Run(HeaderedLine("Create Folder", {"C:\\Later"}, "H1"));
  EXPECT_FALSE(Registry().KeyExists(RootKey::kCurrentUser, "Software\\Later",
                                    RegistryView::kDefault));
  EXPECT_EQ(engine().native.delayed.size(), 2u);
  EXPECT_EQ(engine().native.delayedTotal, 512u + 1024u);
  Run(HeaderedLine("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}, "H2"));
  EXPECT_EQ(Get("RESULT"), "COMPLETE");
  EXPECT_TRUE(Registry().KeyExists(RootKey::kCurrentUser, "Software\\Later",
                                   RegistryView::kDefault));
  EXPECT_TRUE(fs::is_directory(Host("C:\\Later")));
  // Removal through "Apply Changes".
  Run(HeaderedLine("Apply Changes", {"", "RESULT", "FALSE", "TRUE"}, "H3"));
  EXPECT_EQ(Get("RESULT"), "COMPLETE");
  EXPECT_FALSE(fs::exists(Host("C:\\Later")));
}

TEST_F(NativeEngineTest, EntriesOfA64BitRunAreUndoneIn64BitMode) {
  engine().run.choices.platformWord = "x64";
  Run(HeaderedLine("Write Registry", {"", "2", "SOFTWARE\\Wide", "A", "1", "TRUE", ""}, "H0"));
  engine().run.choices.platformWord = "Win32";
  EXPECT_TRUE(Registry().KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Wide", RegistryView::k64));
  EXPECT_FALSE(Registry().KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Wide", RegistryView::k32));
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].bitness, "x64");
  Uninstall();
  EXPECT_FALSE(Registry().KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Wide", RegistryView::k64));
}

// A file a running program holds is replaced when the machine next starts:
// the new file waits in a placeholder of the cache folder, "Apply Changes"
// answers REBOOT, and the restart puts it in place.
TEST_F(NativeEngineTest, AFileInUseIsReplacedAtTheNextStart) {
  DataFile("app.exe", "new program");
  FileGroup("A", {{"app.exe", ""}});
  WriteHost("C:\\App\\app.exe", "old program");
  Set("NATIVE_OVERWRITE", "ALWAYS");
  Set("NATIVE_OVERWRITE_OLDER", "TRUE");
  machine_->Faults().MarkInUse("C:\\App\\app.exe");
  Run(HeaderedLine("Install Files", {"", "", "C:\\App"}, "A"));
  Run(HeaderedLine("Apply Changes", {"", "RESULT", "FALSE", "FALSE"}, "H1"));
  EXPECT_EQ(Get("RESULT"), "REBOOT");
  EXPECT_EQ(ReadMachineFile("C:\\App\\app.exe"), "old program");

  const platform::sandbox::RestartResult restart = RestartMachine(*machine_);
  EXPECT_EQ(restart.failed, 0);
  EXPECT_EQ(ReadMachineFile("C:\\App\\app.exe"), "new program");
  // The placeholder went with the move.
  for (const auto& entry : fs::directory_iterator(Host(std::string(kCache) + kRevision))) {
    EXPECT_EQ(entry.path().filename().string().rfind("move.", 0), std::string::npos)
        << entry.path();
  }
}

// A failure or a cancel at any change of an installation leaves the machine
// as it was: the package below makes every kind of change (files in new and
// existing folders, registry values under new keys, folders, a service,
// environment, INI entries, a shortcut, a file type, an ODBC driver and data
// source); the machine fails its Nth change, or the user cancels there, for
// every N the installation has.
class NativeRollbackTest : public NativeEngineTest,
                           public ::testing::WithParamInterface<bool> {
 protected:
  void PreparePackage() {
    Prepare();
    Set("NATIVE_ERROR", "ABORT");
    for (const char* name : {"a.exe", "b.dll", "c.dll", "d.txt", "e.txt", "f.cfg"}) {
      DataFile(std::string("app\\") + name, std::string("content of ") + name);
    }
    DataFile("common\\shared.dat", "shared data");
    DataFile("service\\svc.exe", "service program");
    DataFile("odbc\\drv.dll", "driver");
    FileGroup("APP", {{"app\\a.exe", ""}, {"app\\b.dll", "bin\\"}, {"app\\c.dll", "bin\\"},
                      {"app\\d.txt", "doc\\"}, {"app\\e.txt", "doc\\"}, {"app\\f.cfg", ""}});
    FileGroup("COMMON", {{"common\\shared.dat", ""}});
    FileGroup("SERVICE", {{"service\\svc.exe", ""}});
    FileGroup("ODBC", {{"odbc\\drv.dll", ""}});
    const std::string app = "C:\\Program Files\\Acme";
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {"Install Files", {"", "", app}},
        {"Install Files", {"", "", "C:\\Existing"}},
        {"Write Registry", {"", "2", "SOFTWARE\\Acme\\Product", "Path", app, "TRUE", ""}},
        {"Write Registry", {"", "2", "SOFTWARE\\Acme\\Product", "Count", "7", "FALSE", "TRUE"}},
        {"Write Registry", {"", "1", "Software\\Acme\\User\\Deep", "Name", "x", "TRUE", ""}},
        {"Write Registry", {"", "2", "SOFTWARE\\Existing", "Added", "1", "TRUE", ""}},
        {"Create Folder", {app + "\\Logs\\Today"}},
        {"Install Service", {"", app + "\\Service", "", "AcmeService", "Acme Service", "Serves",
                             "0", "FALSE", "", "", "1", "1", "", "", ""}},
        {"Set Environment", {"ACME_HOME", app, "0", "2", "TRUE", "TRUE"}},
        {"Edit INI File", {"C:\\Existing", "settings.ini", "0", "Acme", "Home", app}},
        {"Edit INI File", {"C:\\Existing", "settings.ini", "0", "Old", "Keep", "2"}},
        {"Edit INI File", {app, "acme.ini", "0", "Main", "Version", "1"}},
        {"Create Shortcut", {app + "\\a.exe", "Acme", "C:\\Menu\\Acme", "Starts Acme", "", app,
                             "", "0", "1"}},
        {"Create File Type", {"Acme.Document", app + "\\a.exe", "Acme Document", "", "",
                              ".acme", "open,%1"}},
        {"Install ODBC Driver", {"Acme Driver", "", "", "C:\\Windows\\System32", "",
                                 "APILevel=1"}},
        {"Create ODBC DSN", {"Acme Data", "Acme Driver", "TRUE", "Database=acme"}},
    };
    for (const auto& [command, parameters] : lines) {
      std::string header = "L" + std::to_string(lines_.size());
      if (command == "Install Files") header = lines_.empty() ? "APP" : "COMMON";
      if (command == "Install Service") header = "SERVICE";
      if (command == "Install ODBC Driver") header = "ODBC";
      lines_.push_back(HeaderedLine(command, parameters, header));
    }
  }

  // The installation, line by line as the interpreter runs it, until the
  // run ends.
  void Install() {
    for (size_t line : lines_) {
      if (engine().run.ended) break;
      Run(line);
    }
  }

  // A new engine on the same machine, as a new run of the package; every
  // run is a first installation, whose cache folder is still to be made.
  void NextRun() {
    fs::remove_all(Host(kCache));
    lines_.clear();
    UseMachineKeepingProfile();
    PreparePackage();
  }

  platform::sandbox::ChangeFaults& Faults() { return machine_->Faults(); }

  // The journal's line of the change that failed last.
  std::string LastInjectedFault() const {
    const std::string journal = Journal();
    const size_t at = journal.rfind("Fault.Injected");
    return at == std::string::npos ? "" : journal.substr(at, journal.find('\n', at) - at);
  }

  std::vector<size_t> lines_;
};

TEST_P(NativeRollbackTest, AFailureOrCancelAtAnyChangeLeavesTheMachineAsItWas) {
  const bool cancel = GetParam();
  WriteHost("C:\\Existing\\settings.ini", "[Old]\r\nKeep=1\r\n");
  WriteHost("C:\\Existing\\readme.txt", "was here");
  Registry().SetValue(RootKey::kLocalMachine, "SOFTWARE\\Existing", "Kept",
                      RegistryValue::String("yes"), RegistryView::kDefault);
  NextRun();
  const MachineState before = Snapshot();

  // A clean installation counts the changes it asks for.
  const uint64_t start = Faults().Changes();
  Install();
  ASSERT_EQ(engine().native.result, 1) << engine().native.failure;
  ASSERT_FALSE(engine().run.ended);
  const uint64_t changes = Faults().Changes() - start;
  ASSERT_GE(changes, 40u);
  Uninstall();
  for (const std::string& change : Differences(before, Snapshot())) {
    ADD_FAILURE() << "the removal: " << change;
  }
  ASSERT_FALSE(HasFailure());

  for (uint64_t n = 1; n <= changes; ++n) {
    SCOPED_TRACE("change " + std::to_string(n));
    NextRun();
    const uint64_t at = Faults().Changes() + n;
    if (cancel) {
      Engine& running = engine();
      Faults().AtChange(at, [&running] {
        running.variables.AssignVariable("ZELK_IsCancelled", "TRUE", "Test");
      });
    } else {
      Faults().FailChange(at);
    }
    Install();
    Faults().FailChange(0);
    Faults().AtChange(0, nullptr);
    // Two runs go on to the end: a data source the ODBC installer refuses
    // is let go without a word, and a cancel at the very last change comes
    // when nothing is left to do. Their removal is judged instead.
    const bool goesOn = cancel ? n == changes
                               : LastInjectedFault().find("ConfigureDataSource") !=
                                     std::string::npos;
    if (goesOn && !engine().run.ended) {
      EXPECT_EQ(engine().native.result, 1);
      Uninstall();
    } else {
      EXPECT_TRUE(engine().run.ended) << "change " << n << " of " << changes
                                      << ": the installation went on\n"
                                      << LastInjectedFault();
    }
    for (const std::string& change : Differences(before, Snapshot())) {
      ADD_FAILURE() << "change " << n << (cancel ? " cancelled: " : " failed: ") << change
                    << "\n" << LastInjectedFault();
    }
    // What one N left behind would show again at every later N.
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(FailedOrCancelled, NativeRollbackTest, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Cancel" : "Failure"; });

}  // namespace
}  // namespace qm
