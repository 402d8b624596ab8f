// The bootstrap seen from outside: packages run as processes on a sandbox
// machine, judged by exit code, trace log, journal and what is left behind.
#include "scenario_fixture.h"

#include "scenario_fixture.h"

namespace {

using namespace qm::scenarios;
using BootstrapScenario = PackageScenario;

constexpr const char* kExitScript =
    "Set Variable | CODE | 7\n"
    "Comment | the next line ends the run\n"
    "Terminate with Exit Code | $CODE$\n";

TEST_F(BootstrapScenario, EngineWithoutPayloadExits13) {
  fs::create_directories(package_);
  fs::copy_file(QM_ENGINE, package_ / "setup.exe");
  fs::copy_file(QM_ARCHIVE_LIBRARY, package_ / "tul.lib");
  EXPECT_EQ(Start("/s"), 13);
  EXPECT_EQ(Journal().find("For internal use only"), std::string::npos);
  EXPECT_EQ(Start(""), 13);
  EXPECT_NE(Journal().find("For internal use only"), std::string::npos);
  EXPECT_FALSE(SupportFoldersLeft());
  EXPECT_NE(Journal().find(" Run.End exit=\"13\" host=\"13\"\n"), std::string::npos);
}

TEST_F(BootstrapScenario, PackageWithoutResourceArchiveExits14) {
  Project(kExitScript);
  Pack("--no-res");
  EXPECT_EQ(Start("/s"), 14);
  EXPECT_EQ(Start("/update"), 14);
  EXPECT_NE(Journal().find("Setup resource not found"), std::string::npos);
  EXPECT_FALSE(SupportFoldersLeft());
}

TEST_F(BootstrapScenario, UnreadableResourceArchiveExits15) {
  Project(kExitScript);
  Pack();
  WriteFile(package_ / "setup.res", "this is not an archive");
  EXPECT_EQ(Start("/s"), 15);
  EXPECT_EQ(Start(""), 15);
  EXPECT_NE(Journal().find("Setup resource decompression failure"), std::string::npos);
  EXPECT_FALSE(SupportFoldersLeft());
}

// tul.lib is loaded from the executable's folder when the engine starts, as
// Windows loads the import: without it, or with a damaged one, the engine
// ends with the system's message and code, whether silent or not, and
// changes nothing on the machine first. No copy elsewhere (the build tree)
// takes its place.
TEST_F(BootstrapScenario, MissingArchiveLibraryEndsWithTheSystemsMessageAndCode) {
  Project(kExitScript);
  Pack();
  fs::remove(package_ / "tul.lib");
  for (const char* mode : {"/s", ""}) {
    ForgetJournal();
    EXPECT_EQ(Start(mode), 0x35);  // STATUS_DLL_NOT_FOUND, 0xC0000135, as the host keeps it
    const std::string journal = Journal();
    EXPECT_NE(journal.find(" Library.NotLoaded path=\"Z:"), std::string::npos) << journal;
    EXPECT_NE(journal.find("tul.lib\" reason=\"not found\"\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find(" MessageBox caption=\"setup.exe - System Error\" text=\"The code "
                           "execution cannot proceed because tul.lib was not found."),
              std::string::npos)
        << journal;
    EXPECT_EQ(journal.find("StartupForms"), std::string::npos);
    EXPECT_FALSE(SupportFoldersLeft());
  }
}

TEST_F(BootstrapScenario, TruncatedArchiveLibraryEndsWithTheSystemsMessageAndCode) {
  Project(kExitScript);
  Pack();
  const std::string library = ReadFile(QM_ARCHIVE_LIBRARY);
  // Cut inside its code, inside its headers, and right before its end: the
  // loader would map pages past the end of each and die on them.
  for (size_t size : {library.size() / 2, size_t{100}, size_t{0}, library.size() - 1}) {
    ForgetJournal();
    fs::remove(package_ / "tul.lib");
    WriteFile(package_ / "tul.lib", library.substr(0, size));
    EXPECT_EQ(Start("/s"), 0x7B) << size;  // STATUS_INVALID_IMAGE_FORMAT, 0xC000007B
    const std::string journal = Journal();
    EXPECT_NE(journal.find(" MessageBox caption=\"setup.exe - Bad Image\" text=\"Z:"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("tul.lib is either not designed to run on Windows or it contains an "
                           "error."),
              std::string::npos);
    EXPECT_NE(journal.find(" Library.NotLoaded path="), std::string::npos);
    EXPECT_FALSE(SupportFoldersLeft());
  }
  // Something that is no library at all fails the same way.
  WriteFile(package_ / "tul.lib", std::string(100000, 'x'));
  EXPECT_EQ(Start("/s"), 0x7B);
  // The whole library runs the package.
  WriteFile(package_ / "tul.lib", library);
  EXPECT_EQ(Start("/s"), 7);
}

TEST_F(BootstrapScenario, TruncatedPayloadExits11) {
  Project(kExitScript);
  Pack();
  std::string engine = ReadFile(QM_ENGINE);
  std::string packed = ReadFile(package_ / "setup.exe");
  ASSERT_GT(packed.size(), engine.size() + 20);
  // Only the first lines of the setup data remain: it ends before its last section.
  WriteFile(package_ / "setup.exe", packed.substr(0, engine.size() + 20));
  fs::permissions(package_ / "setup.exe", fs::perms::owner_all);
  EXPECT_EQ(Start("/s"), 11);
  EXPECT_EQ(Start(""), 11);
  EXPECT_NE(Journal().find("Runtime error in install: "), std::string::npos);
}

// /? and /help show the usage (on standard output, on the sandbox) and run
// nothing.
TEST_F(BootstrapScenario, UsageIsShownAndNothingRuns) {
  Project(kExitScript);
  Pack();
  for (const char* argument : {"/?", "/help", "-HELP"}) {
    EXPECT_EQ(StartKeepingOutput(std::string(argument) + " /s"), 0) << argument;
    EXPECT_EQ(StandardOutput().rfind("setup.exe [/s | /qn]", 0), 0u) << argument;
    EXPECT_NE(StandardOutput().find("\n/?, /help\tshow this and end\n"), std::string::npos);
    EXPECT_FALSE(SupportFoldersLeft()) << argument;
    EXPECT_EQ(Journal().find("Run.End"), std::string::npos) << argument;
  }
}

// The trace log's folder is made when it is missing; a log that cannot be
// written is journaled, once.
TEST_F(BootstrapScenario, TraceLogFolderIsMadeAndAnUnwritableLogIsJournaled) {
  Project(kExitScript);
  Pack();
  EXPECT_EQ(Start("/s " + Quote("/l=C:\\No Such\\Folder\\Setup.log")), 7);
  const std::string trace =
      NarrowUtf16(ReadFile(machine_ / "drive_c" / "no such" / "folder" / "setup.log"));
  EXPECT_EQ(trace.rfind("<Quillmark>\r\n", 0), 0u) << trace;
  EXPECT_EQ(Journal().find("TraceLog.Unwritable"), std::string::npos);

  // A folder where the file should be.
  EXPECT_EQ(Start("/s " + Quote("/l=C:\\Windows")), 7);
  const std::string journal = Journal();
  const std::string event = " TraceLog.Unwritable path=\"c:\\\\windows\"\n";
  ASSERT_NE(journal.find(event), std::string::npos) << journal;
  EXPECT_EQ(journal.find(event, journal.find(event) + 1), std::string::npos);
}

TEST_F(BootstrapScenario, ScriptChoosesTheExitCodeSilentlyAndInteractively) {
  Project(kExitScript);
  Pack();
  EXPECT_EQ(Start("/s"), 7);
  EXPECT_EQ(Start("", "; nothing to answer\n"), 7);
  EXPECT_EQ(Start("/s CODE=9"), 9);   // the command line wins in a silent run
  EXPECT_EQ(Start("CODE=9"), 7);      // an interactive script may change it
}

TEST_F(BootstrapScenario, SilentRunTracesEveryTagAndRemovesTheSupportFolder) {
  Project(kExitScript);
  Pack();
  fs::create_directories(machine_ / "drive_c" / "Logs");
  EXPECT_EQ(Start("/s " + Quote("/l=C:\\Logs\\Setup.LOG")), 7);  // quoted: the shell eats backslashes
  const std::string bytes = ReadFile(machine_ / "drive_c" / "Logs" / "setup.log");
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");  // no byte-order mark
  EXPECT_EQ(bytes[1], '\0');                  // UTF-16LE
  const std::vector<std::string> expected = {
      "<Quillmark>",          "    <SupportDir>",     "    </SupportDir>",  "  <SetupSplash>",
      "    <StubSize>",       "    </StubSize>",      "    <StubData>",     "    </StubData>",
      "    <GlobalLists>",    "    </GlobalLists>",   "    <ExtractArchive>",
      "    </ExtractArchive>", "    <ResourcePath>",  "    </ResourcePath>", "    <Dialogs>",
      "    </Dialogs>",       "  </SetupSplash>",     "  <RunScript>",      "    <Variables>",
      "    </Variables>",     "    <CompileScript>",  "    </CompileScript>", "    <BootStrap>",
      "    </BootStrap>",     "    <zelk>",           "    </zelk>",        "    <ExitScript>",
      "    </ExitScript>",    "  </RunScript>",       "  <Free>",           "  </Free>",
      "  <CachedSupportDir>", "  </CachedSupportDir>", "</Quillmark>"};
  EXPECT_EQ(Lines(NarrowUtf16(bytes)), expected);
  EXPECT_FALSE(SupportFoldersLeft());
}

// The progress form by the Windows version: a plain text beside an icon
// before XP; from XP on the glowing text beside the engine's own picture,
// which the run finds in its support folder; blended from Windows 8 on. A
// package's own quillmark.png replaces the engine's picture where there is
// one.
TEST_F(BootstrapScenario, TheProgressFormFollowsTheWindowsVersion) {
  Project(
      "Find All Files | $SUPPORTDIR$quillmark.png | FALSE | FALSE | FOUND\n"
      "Write to Text File | C:\\found.txt | [$FOUND$] | FALSE\n"
      "Terminate with Exit Code | 7\n");
  struct Case {
    const char* release;
    bool glowing;
    const char* alpha;
  } cases[] = {
      {"Windows 98", false, "255"}, {"Windows 2000", false, "255"}, {"Windows XP", true, "255"},
      {"Windows 7", true, "255"},   {"Windows 8", true, "224"},     {"Windows 10", true, "224"},
  };
  for (bool ownPicture : {false, true}) {
    if (ownPicture) {
      WriteFile(root_ / "project" / "support" / "quillmark.png", "the package's own picture");
    }
    Pack();
    for (const Case& c : cases) {
      const std::string label = std::string(c.release) + (ownPicture ? ", own picture" : "");
      fs::remove_all(machine_);
      WriteFile(machine_ / "machine.ini", std::string("[Windows]\nRelease=") + c.release + "\n");
      EXPECT_EQ(Start(""), 7) << label;
      const std::string journal = Journal();
      const std::string look = c.glowing ? " variant=\"glowing\" picture=\"built-in\" alpha=\""
                                         : " variant=\"plain\" picture=\"icon\" alpha=\"";
      EXPECT_NE(journal.find(look + c.alpha + "\"\n"), std::string::npos) << label;
      EXPECT_EQ(journal.find(" StartupForms.Picture png=") != std::string::npos,
                c.glowing && ownPicture)
          << label;
      const bool found =
          ReadFile(machine_ / "drive_c" / "found.txt").find("quillmark.png") != std::string::npos;
      EXPECT_EQ(found, c.glowing || ownPicture) << label;
    }
  }
}

// One query script, two machines: each answer is what the command tables
// promise for that release.
TEST_F(BootstrapScenario, QueryScriptAnswersAsTheMachineIs) {
  Project(
      "Get OS or SP Level | OS | TRUE\n"
      "Get OS or SP Level | SP | FALSE\n"
      "Get System Settings | NT | 18\n"
      "Get System Settings | VISTA | 69\n"
      "Get System Settings | SERVER | 68\n"
      "Get System Settings | WOW64 | 65\n"
      "Get System Settings | SERVER8 | 88\n"
      "Get System Settings | IE7 | 72\n"
      "Get System Settings | LEVEL | 63\n"
      "Get Folder Location | WINDOWS | 25 | FALSE\n"
      "Get Folder Location | SYSTEM | 23 | FALSE\n"
      "Get Folder Location | PROGRAMS | 20 | FALSE\n"
      "Get Folder Location | DOCS | 2 | TRUE\n"
      "Get File Version | $SYSTEM$winver.exe | WINVER\n"
      "Read Registry | BUILD | 2 | SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion | CurrentBuild\n"
      "Write to Text File | C:\\answers.txt | $OS$ $SP$ $NT$ $VISTA$ $SERVER$ $WOW64$ $SERVER8$ "
      "$IE7$ $LEVEL$ | FALSE\n"
      "Write to Text File | C:\\answers.txt | $WINDOWS$^n$SYSTEM$^n$PROGRAMS$^n$DOCS$ | FALSE\n"
      "Write to Text File | C:\\answers.txt | $WINVER$ $BUILD$ | FALSE\n");
  Pack();
  struct Run {
    const char* profile;
    std::string answers;
  } runs[] = {
      {"[Windows]\nRelease=Windows XP\n",
       "XP 3 TRUE FALSE FALSE FALSE FALSE FALSE ADMIN\r\n"
       "C:\\WINDOWS\\\r\n"
       "C:\\WINDOWS\\System32\\\r\n"
       "C:\\Program Files\\\r\n"
       "C:\\Documents and Settings\\All Users\\Documents\\\r\n"
       "5.1.2600.0 2600\r\n"},
      {"[Windows]\nRelease=Windows Server 2012\n[User]\nAdministrator=no\nGroups=Users\n",
       "SERVER8 0 TRUE TRUE TRUE TRUE TRUE TRUE USER\r\n"
       "C:\\Windows\\\r\n"
       "C:\\Windows\\SysWOW64\\\r\n"
       "C:\\Program Files (x86)\\\r\n"
       "C:\\Users\\Public\\Documents\\\r\n"
       "6.2.9200.0 9200\r\n"},
  };
  for (const Run& run : runs) {
    fs::remove_all(machine_);
    WriteFile(machine_ / "machine.ini", run.profile);
    EXPECT_EQ(Start("/s"), 0) << run.profile;
    EXPECT_EQ(ReadFile(machine_ / "drive_c" / "answers.txt"), run.answers) << run.profile;
  }
}

}  // namespace
