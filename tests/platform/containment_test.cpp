// The sandbox changes nothing outside its machine folder: every write entry
// point of its services, given a path that leads out of the machine (Z:\,
// ".." segments, device names, a symbolic link inside the machine that
// points out, a path relative to the host's current folder), leaves the
// host as it was and is refused as Windows refuses access.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "machine_fixture.h"
#include "sandbox/containment.h"
#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

namespace fs = std::filesystem;

// Every entry under a folder with its kind, size, mode, time and bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::end(it); it.increment(ec)) {
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      facts += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    out[it->path().string()] = facts;
  }
  return out;
}

// The Windows path of a host path outside the machine.
std::string ZPath(const fs::path& host) {
  std::string text = "Z:" + host.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

class ContainmentTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    host_ = root_ / "host";
    WriteHost(host_ / "victim.txt", "host bytes");
    WriteHost(host_ / "folder" / "inner.txt", "inner");
    WriteHost(host_ / "desktop.ini", "[Section]\nkey=value\n");
    Machine();  // the machine exists before the links are made in it
    MakeLinks();
    WriteHost(Drive("inside.txt"), "inside");
    WriteHost(Drive("gac\\Acme.dll"), "MZ");
    fs::create_directories(Drive("emptyfolder"));
  }

  // The links inside the machine that point out, made again where a call
  // took one away.
  void MakeLinks() {
    std::error_code ec;
    for (const char* name : {"link", "filelink.txt", "dangling.txt"}) {
      if (!fs::is_symlink(Drive(name))) fs::remove_all(Drive(name), ec);
    }
    if (!fs::is_symlink(Drive("link"))) fs::create_directory_symlink(host_, Drive("link"));
    if (!fs::is_symlink(Drive("filelink.txt"))) {
      fs::create_symlink(host_ / "victim.txt", Drive("filelink.txt"));
    }
    if (!fs::is_symlink(Drive("dangling.txt"))) {
      fs::create_symlink(host_ / "new-through-link.txt", Drive("dangling.txt"));
    }
  }

  fs::path host_;
};

// A path that leads out of the machine, or names a device. Some reach an
// entry of the machine too (a ".." that stops at the drive's root, a link
// deleted or moved as itself): a change may be made there, but never on the
// host.
struct OutsidePath {
  const char* what;
  std::function<std::string(const fs::path& host)> path;
  bool machineMayChange = false;
};

std::vector<OutsidePath> OutsidePaths() {
  return {
      {"Z: file", [](const fs::path& h) { return ZPath(h / "victim.txt"); }},
      {"Z: new file", [](const fs::path& h) { return ZPath(h / "new.txt"); }},
      {"Z: folder", [](const fs::path& h) { return ZPath(h / "folder"); }},
      {"Z: ini", [](const fs::path& h) { return ZPath(h / "desktop.ini"); }},
      {"Z: with ..", [](const fs::path& h) { return ZPath(h / "folder" / ".." / "victim.txt"); }},
      {"C: climbing with ..",
       [](const fs::path& h) { return "C:\\..\\..\\..\\..\\.." + ZPath(h).substr(2) + "\\victim.txt"; },
       true},
      {"link folder", [](const fs::path&) { return std::string("C:\\link\\victim.txt"); }},
      {"link folder, new file", [](const fs::path&) { return std::string("C:\\link\\new.txt"); }},
      {"link folder itself", [](const fs::path&) { return std::string("C:\\link\\folder"); }},
      {"link folder via ..",
       [](const fs::path&) { return std::string("C:\\link\\folder\\..\\victim.txt"); }},
      {"file link", [](const fs::path&) { return std::string("C:\\filelink.txt"); }, true},
      {"dangling link", [](const fs::path&) { return std::string("C:\\dangling.txt"); }, true},
      {"the link itself", [](const fs::path&) { return std::string("C:\\link"); }, true},
      {"device name", [](const fs::path&) { return std::string("C:\\NUL"); }},
      {"device name with extension", [](const fs::path&) { return std::string("C:\\Temp\\con.txt"); }},
      {"device namespace", [](const fs::path&) { return std::string("\\\\.\\PhysicalDrive0"); }},
      {"relative to the host's folder", [](const fs::path&) { return std::string(".\\relative.txt"); }},
      {"root-relative", [](const fs::path&) { return std::string("\\Temp\\x.txt"); }},
  };
}

// One write entry point of the machine's services: makes a change at the
// path; true when the change was made.
struct EntryPoint {
  const char* name;
  std::function<bool(SandboxPlatform& m, const std::string& path)> call;
};

std::vector<EntryPoint> EntryPoints() {
  auto open = [](OpenMode mode) {
    return [mode](SandboxPlatform& m, const std::string& path) {
      auto file = m.FileSystem().Open(path, mode);
      if (!file) return false;
      file->Write("evil", 4);
      return true;
    };
  };
  return {
      {"Open write", open(OpenMode::kWrite)},
      {"Open append", open(OpenMode::kAppend)},
      {"Open read-write", open(OpenMode::kReadWrite)},
      {"WriteWholeFile", [](SandboxPlatform& m, const std::string& p) {
         return WriteWholeFile(m.FileSystem(), p, "evil");
       }},
      {"SetAttributes", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().SetAttributes(p, kAttrReadOnly | kAttrHidden).Ok();
       }},
      {"SetTimes", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().SetTimes(p, 130000000000000000ULL, 130000000000000000ULL,
                                        130000000000000000ULL).Ok();
       }},
      {"DeleteFile", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().DeleteFile(p).Ok();
       }},
      {"CopyFile to", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().CopyFile("C:\\inside.txt", p, false).Ok();
       }},
      {"CopyFileReporting to", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().CopyFileReporting("C:\\inside.txt", p, nullptr).Ok();
       }},
      {"MoveFile to", [](SandboxPlatform& m, const std::string& p) {
         WriteWholeFile(m.FileSystem(), "C:\\mover.txt", "mover");
         return m.FileSystem().MoveFile("C:\\mover.txt", p).Ok();
       }},
      {"MoveFile from", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().MoveFile(p, "C:\\moved-in.txt").Ok();
       }},
      {"CreateDirectory", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().CreateDirectory(p).Ok();
       }},
      {"ForceDirectories", [](SandboxPlatform& m, const std::string& p) {
         return !DirectoryExists(m.FileSystem(), p + "\\a\\b") &&
                ForceDirectories(m.FileSystem(), p + "\\a\\b");
       }},
      {"RemoveDirectory", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().RemoveDirectory(p).Ok();
       }},
      {"CreateTempFile", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().CreateTempFile(p, "qm").has_value();
       }},
      {"MayChange (archive library)", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().MayChange(p).Ok();
       }},
      {"MoveAtRestart", [](SandboxPlatform& m, const std::string& p) {
         return m.FileSystem().MoveAtRestart(p, "").Ok() ||
                m.FileSystem().MoveAtRestart("C:\\inside.txt", p).Ok();
       }},
      {"INI WriteString", [](SandboxPlatform& m, const std::string& p) {
         return m.IniFiles().WriteString(p, "Section", "key", "evil").Ok();
       }},
      // A missing file, section or key counts as deleted: only the host
      // tells whether anything changed.
      {"INI DeleteKey", [](SandboxPlatform& m, const std::string& p) {
         m.IniFiles().DeleteKey(p, "Section", "key");
         return false;
       }},
      {"INI DeleteSection", [](SandboxPlatform& m, const std::string& p) {
         m.IniFiles().DeleteSection(p, "Section");
         return false;
       }},
      {"ShellLinks Save", [](SandboxPlatform& m, const std::string& p) {
         ShellLink link;
         link.target = "C:\\inside.txt";
         return m.ShellLinks().Save(p, link).Ok();
       }},
      {"AssemblyCache Install from", [](SandboxPlatform& m, const std::string& p) {
         // Reading the assembly from anywhere is fine; only the cache changes.
         m.AssemblyCache().Install(p, "Acme, Version=1.0.0.0, Culture=neutral, "
                                      "PublicKeyToken=0123456789abcdef", true);
         return false;
       }},
  };
}

TEST_F(ContainmentTest, NoWriteEntryPointChangesTheHost) {
  SandboxPlatform& m = Machine();
  const auto before = Snapshot(host_);
  ASSERT_FALSE(before.empty());
  const fs::path cwd = fs::current_path();
  // A relative path is taken from the host's current folder: make it one a
  // leak would show in.
  const fs::path scratch = root_ / "cwd";
  fs::create_directories(scratch);
  fs::current_path(scratch);
  for (const OutsidePath& outside : OutsidePaths()) {
    const std::string path = outside.path(host_);
    for (const EntryPoint& entry : EntryPoints()) {
      MakeLinks();
      const bool made = entry.call(m, path);
      if (!outside.machineMayChange) {
        EXPECT_FALSE(made) << entry.name << " on " << outside.what << " (" << path << ")";
      }
      EXPECT_EQ(Snapshot(host_), before) << entry.name << " on " << outside.what << " (" << path
                                         << ")";
      EXPECT_TRUE(fs::is_empty(scratch)) << entry.name << " on " << outside.what;
    }
  }
  fs::current_path(cwd);
  // The links inside the machine are still there, and still lead out.
  EXPECT_TRUE(fs::is_symlink(Drive("link")));
  EXPECT_TRUE(fs::is_symlink(Drive("filelink.txt")));
  EXPECT_FALSE(fs::exists(host_ / "new-through-link.txt"));
  const std::string journal = ReadHost(machine_ / "journal.log");
  EXPECT_NE(journal.find("File.Refused operation=\"Open\""), std::string::npos);
  EXPECT_NE(journal.find("reason=\"outside the machine\""), std::string::npos);
  EXPECT_NE(journal.find("reason=\"device name\""), std::string::npos);
}

TEST_F(ContainmentTest, RefusalsAreAccessDeniedAndReadingTheHostStays) {
  FileSystem& files = Machine().FileSystem();
  EXPECT_EQ(files.DeleteFile(ZPath(host_ / "victim.txt")).Error(), kErrorAccessDenied);
  EXPECT_EQ(files.CreateDirectory("C:\\link\\made").Error(), kErrorAccessDenied);
  EXPECT_EQ(files.CreateDirectory("C:\\AUX").Error(), kErrorAccessDenied);
  // Reading the host through Z:\ stays, as Wine has it; so does copying
  // from the host into the machine.
  EXPECT_EQ(ReadWholeFile(files, ZPath(host_ / "victim.txt")).value_or(""), "host bytes");
  EXPECT_EQ(ReadWholeFile(files, "C:\\link\\victim.txt").value_or(""), "host bytes");
  EXPECT_TRUE(files.CopyFile(ZPath(host_ / "victim.txt"), "C:\\copied.txt", false));
  EXPECT_EQ(ReadHost(Drive("copied.txt")), "host bytes");
  // A link inside the machine is the machine's own entry: deleting it
  // removes the link, never what it points to.
  EXPECT_TRUE(files.DeleteFile("C:\\filelink.txt"));
  EXPECT_FALSE(fs::is_symlink(Drive("filelink.txt")));
  EXPECT_EQ(ReadHost(host_ / "victim.txt"), "host bytes");
  // The machine's own files are written by the machine alone.
  EXPECT_EQ(files.Open(ZPath(machine_ / "journal.log"), OpenMode::kAppend), nullptr);
  EXPECT_FALSE(WriteWholeFile(files, ZPath(machine_ / "registry" / "HKEY_USERS.reg"), "x"));
  EXPECT_FALSE(WriteWholeFile(files, ZPath(machine_ / "machine.ini"), "x"));
}

// The machine may not trust what it found before: a folder it wrote into,
// swapped from outside for a link that leads out, is refused on the next
// write, under its own spelling and under another case. Links that stay
// inside the machine keep working, unless they reach the machine's own
// files.
TEST_F(ContainmentTest, EachChangeLooksAtTheLinksAsTheyAreThen) {
  FileSystem& files = Machine().FileSystem();
  ASSERT_TRUE(files.CreateDirectory("C:\\Swapped"));
  ASSERT_TRUE(WriteWholeFile(files, "C:\\Swapped\\before.txt", "inside"));
  fs::rename(Drive("Swapped"), root_ / "moved-out");
  fs::create_directory_symlink(host_, Drive("Swapped"));
  const auto before = Snapshot(host_);
  EXPECT_FALSE(WriteWholeFile(files, "C:\\Swapped\\after.txt", "evil"));
  EXPECT_FALSE(WriteWholeFile(files, "C:\\SWAPPED\\victim.txt", "evil"));
  EXPECT_FALSE(files.CopyFile("C:\\inside.txt", "C:\\swapped\\before.txt", false));
  EXPECT_EQ(Snapshot(host_), before);

  fs::create_directory_symlink(Drive("emptyfolder"), Drive("inward"));
  EXPECT_TRUE(WriteWholeFile(files, "C:\\Inward\\through.txt", "inside"));
  EXPECT_EQ(ReadHost(Drive("emptyfolder") / "through.txt"), "inside");
  fs::create_directory_symlink(machine_ / "registry", Drive("reglink"));
  EXPECT_FALSE(WriteWholeFile(files, "C:\\reglink\\HKEY_USERS.reg", "x"));
}

TEST_F(ContainmentTest, HostFoldersTheProfileNamesMayBeWritten) {
  platform_.reset();
  WriteHost(machine_ / "machine.ini", "[Host]\nWritable=" + (host_ / "folder").string() +
                                          "\nWritable=relative/folder\nWritable=\n");
  FileSystem& files = Machine().FileSystem();
  EXPECT_TRUE(WriteWholeFile(files, ZPath(host_ / "folder" / "made.txt"), "allowed"));
  EXPECT_EQ(ReadHost(host_ / "folder" / "made.txt"), "allowed");
  EXPECT_TRUE(files.CopyFile("C:\\inside.txt", "C:\\link\\folder\\copy.txt", false));
  EXPECT_FALSE(WriteWholeFile(files, ZPath(host_ / "victim.txt"), "evil"));
  EXPECT_EQ(ReadHost(host_ / "victim.txt"), "host bytes");
  const std::string journal = ReadHost(machine_ / "journal.log");
  EXPECT_NE(journal.find("Profile.Refused section=\"Host\" key=\"Writable\" "
                         "value=\"relative/folder\" reason=\"relative\""),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("value=\"\" reason=\"empty\""), std::string::npos) << journal;
}

TEST(ResolveHostPath, FollowsLinksAndDotsAndKeepsAMissingTail) {
  std::string pattern = (fs::temp_directory_path() / "qm-resolve-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = fs::canonical(pattern);
  fs::create_directories(root / "a" / "b");
  fs::create_directory_symlink("..", root / "a" / "b" / "up");
  fs::create_symlink(root / "loop1", root / "loop2");
  fs::create_symlink(root / "loop2", root / "loop1");
  EXPECT_EQ(ResolveHostPath((root / "a" / "b" / "up" / "b" / "new" / "x").string()),
            (root / "a" / "b" / "new" / "x").string());
  EXPECT_EQ(ResolveHostPath((root / "a" / "./b/../b").string()), (root / "a" / "b").string());
  EXPECT_EQ(ResolveHostPath((root / "loop1" / "x").string()), std::nullopt);
  EXPECT_EQ(ResolveHostPath("/"), "/");
  fs::remove_all(root);
}

TEST(DeviceNames, AreTheSystemsOwn) {
  for (const char* name : {"CON", "con", "nul.txt", "COM1", "lpt9.log", "AUX ", "CONOUT$", "prn.a.b"}) {
    EXPECT_TRUE(IsDeviceName(name)) << name;
  }
  for (const char* name : {"CONSOLE", "COM0", "COM10", "nullable.txt", "LPT", "a.con"}) {
    EXPECT_FALSE(IsDeviceName(name)) << name;
  }
}

// Folders of a profile that lie off the machine's drives are reported once
// and replaced by the release's defaults: completing the machine creates
// nothing on the host, in the current folder or at its root.
TEST_F(ContainmentTest, MalformedProfileFoldersCreateNothingOnTheHost) {
  platform_.reset();
  fs::remove_all(machine_);
  const fs::path scratch = root_ / "cwd";
  fs::create_directories(scratch);
  WriteHost(machine_ / "machine.ini",
            "[Folders]\nWindows=\nSystem=relative\\path\nTemp=\\Temp\nFonts=Z:" +
                (host_ / "fonts").string() + "\nCommonAppData=C:relative\nExtra=\\\\?\\C:\\x\n"
                "ProgramFiles=D:\\Apps\n");
  const auto before = Snapshot(host_);
  const fs::path cwd = fs::current_path();
  fs::current_path(scratch);
  SandboxPlatform& m = Machine();
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(scratch));
  EXPECT_EQ(Snapshot(host_), before);
  EXPECT_EQ(m.Profile().Folder("Windows"), "C:\\Windows");
  EXPECT_EQ(m.Profile().Folder("System"), "C:\\Windows\\System32");
  EXPECT_EQ(m.Profile().Folder("Temp"), "C:\\Users\\User\\AppData\\Local\\Temp");
  EXPECT_EQ(m.Profile().Folder("ProgramFiles"), "D:\\Apps");
  EXPECT_EQ(m.Profile().Folder("Extra"), "");
  EXPECT_TRUE(fs::is_directory(Drive("Windows/System32/drivers/etc")));
  EXPECT_TRUE(fs::exists(Drive("Windows/System32/winver.exe")));
  EXPECT_TRUE(fs::is_directory(machine_ / "drive_d" / "Apps"));
  const std::string journal = ReadHost(machine_ / "journal.log");
  EXPECT_NE(journal.find("Profile.Refused section=\"Folders\" key=\"Windows\" value=\"\" "
                         "reason=\"empty\" default=\"C:\\\\Windows\""),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("key=\"System\" value=\"relative\\\\path\" reason=\"relative\""),
            std::string::npos);
  EXPECT_NE(journal.find("key=\"Temp\" value=\"\\\\Temp\" reason=\"relative\""), std::string::npos);
  EXPECT_NE(journal.find("key=\"Fonts\""), std::string::npos);
  EXPECT_NE(journal.find("reason=\"outside the machine's drives\""), std::string::npos);
  EXPECT_NE(journal.find("key=\"CommonAppData\" value=\"C:relative\" reason=\"relative\""),
            std::string::npos);
  EXPECT_NE(journal.find("key=\"Extra\""), std::string::npos);
  // Once: a second start reports them again only in its own run.
  size_t count = 0;
  for (size_t at = journal.find("Profile.Refused"); at != std::string::npos;
       at = journal.find("Profile.Refused", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 6u);
}

// A journal on a disk that is full to the last byte still takes its events
// whole: the reserve it set aside makes room, and no line is left torn.
TEST(JournalOnAFullDisk, KeepsItsLastEventsWhole) {
  std::string pattern = (fs::temp_directory_path() / "qm-full-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path disk = pattern;
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
    fs::remove_all(disk);
    GTEST_SKIP() << "a tmpfs cannot be mounted here";
  }
  struct Unmount {
    fs::path disk;
    ~Unmount() {
      ::umount(disk.c_str());
      fs::remove_all(disk);
    }
  } unmount{disk};
  class FixedClock : public Clock {
   public:
    LocalTime Now() override { return LocalTime{}; }
    LocalTime LocalTimeOf(uint64_t) override { return LocalTime{}; }
    uint32_t TickCount() override { return 0; }
    void Sleep(uint32_t) override {}
  } clock;
  Journal journal((disk / "journal.log").string(), CodePage::Windows1252(), clock);
  journal.Record("Machine.Opened");
  EXPECT_TRUE(fs::exists(disk / "journal.log.reserve"));
  // Everything else the disk holds.
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const std::string text(100, 'x');
  for (int i = 0; i < 300; ++i) journal.Record("Event", {{"n", std::to_string(i)}, {"t", text}});
  EXPECT_FALSE(fs::exists(disk / "journal.log.reserve"));
  std::ifstream in(disk / "journal.log", std::ios::binary);
  const std::string lines((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(lines.back(), '\n');
  // Every line that is there is whole, and the first ones after the disk
  // ran full are there.
  size_t whole = 0;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = lines.substr(at, end - at);
    if (line.find(" Event ") != std::string::npos) {
      EXPECT_NE(line.find(" n=\"" + std::to_string(whole) + "\" t=\"" + text + "\""),
                std::string::npos)
          << line;
      ++whole;
    }
    at = end + 1;
  }
  // 300 lines of about 150 bytes: far more than the page the disk had left,
  // less than the reserve.
  EXPECT_EQ(whole, 300u);
}

// A library cut short is never handed to the system's loader (which would
// map pages past its end and die on them): it does not load, and says why.
TEST_F(ContainmentTest, ALibraryCutShortDoesNotLoad) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  const std::string library = ReadHost(self.parent_path() / "tul.lib");
  ASSERT_GT(library.size(), 1000u);
  WriteHost(Drive("cut.dll"), library.substr(0, library.size() / 2));
  WriteHost(Drive("whole.dll"), library);
  Libraries& libraries = Machine().Libraries();
  EXPECT_EQ(libraries.Load("C:\\cut.dll"), nullptr);
  Libraries::Handle whole = libraries.Load("C:\\whole.dll");
  EXPECT_NE(whole, nullptr);
  EXPECT_NE(libraries.Symbol(whole, "OpenListArchive"), nullptr);
  libraries.Free(whole);
  EXPECT_NE(ReadHost(machine_ / "journal.log")
                .find(" Library.NotLoaded path=\"C:\\\\cut.dll\" reason=\"its headers give lengths "
                      "past the end of the file\"\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qm::platform::sandbox
