/*
 * Checks TraceLog, which appends lines to a log file through a platform::FileSystem, using a file
 * system kept in memory. In NT form it writes UTF-16 without a byte order mark, otherwise 8-bit
 * text, and each line ends in CRLF. The first line written to a file empties what it held before.
 * A path that cannot be opened is reported through the optional callback.
 */
#include "script/trace_log.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qm {
namespace {

// A file system that keeps files in memory; only what the trace log uses.
class MemoryFiles : public platform::FileSystem {
 public:
  // Maps each path to its content; operator[] makes a missing path read as empty.
  std::map<std::string, std::string> files;

  class MemoryFile : public platform::File {
   public:
    // Holds a reference to the string in the map. std::map does not move its elements on
    // insertion, so opening other paths later leaves the reference valid.
    MemoryFile(std::string& data) : data_(data) {}
    size_t Read(void*, size_t) override { return 0; }
    // Every write appends; content is cleared only by Open in kWrite mode.
    size_t Write(const void* b, size_t n) override {
      data_.append(static_cast<const char*>(b), n);
      return n;
    }
    bool Seek(uint64_t) override { return false; }
    uint64_t Size() override { return data_.size(); }

   private:
    std::string& data_;
  };

  std::unique_ptr<platform::File> Open(const std::string& path, platform::OpenMode mode) override {
    // A path containing "locked" fails to open; the last test uses such a path as an unwritable
    // log.
    if (path.find("locked") != std::string::npos) return nullptr;
    std::string& data = files[path];
    // kWrite empties the file, and other modes keep its content and append to it.
    if (mode == platform::OpenMode::kWrite) data.clear();
    return std::make_unique<MemoryFile>(data);
  }
  std::optional<uint32_t> GetAttributes(const std::string&) override { return std::nullopt; }
  // The remaining operations refuse with kErrorAccessDenied or return empty results.
  platform::Outcome SetAttributes(const std::string&, uint32_t) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  std::optional<platform::DirectoryEntry> Stat(const std::string&) override { return {}; }
  platform::Outcome SetCompression(const std::string&, bool) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome SetTimes(const std::string&, platform::FileTime, platform::FileTime,
                             platform::FileTime) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome DeleteFile(const std::string&) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome CopyFile(const std::string&, const std::string&, bool) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome MoveFile(const std::string&, const std::string&) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome CopyFileReporting(const std::string&, const std::string&,
                                      const CopyProgress&) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome MoveAtRestart(const std::string&, const std::string&) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome CreateDirectory(const std::string&) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  platform::Outcome RemoveDirectory(const std::string&) override {
    return platform::Outcome(platform::kErrorAccessDenied);
  }
  std::vector<platform::DirectoryEntry> List(const std::string&, const std::string&) override {
    return {};
  }
  std::string TempFolder() override { return "C:\\Temp\\"; }
  std::string CurrentDirectory() override { return "C:\\"; }
  std::string ShortPath(const std::string& p) override { return p; }
  std::string NativePath(const std::string& p) override { return p; }
  bool SetRedirection(bool) override { return true; }
  std::optional<platform::FileVersionInfo> VersionInfo(const std::string&) override { return {}; }
  uint32_t DriveType(const std::string&) override { return platform::kDriveFixed; }
  std::optional<platform::DiskSpace> SpaceOf(const std::string&) override { return {}; }
  std::optional<std::string> CreateTempFile(const std::string&, const std::string&) override {
    return {};
  }
};

TEST(TraceLogTest, NtLinesAreUtf16WithoutByteOrderMarkAndTheFirstLineEmptiesTheFile) {
  MemoryFiles fs;
  fs.files["c:\\log.txt"] = "old content";
  // true selects the NT form of the log.
  TraceLog log(fs, true, CodePage::Windows1252());
  // An empty path writes nothing.
  log.WriteLine("", "not written");
  log.WriteLine("c:\\log.txt", "<Quillmark>");
  log.WriteLine("c:\\log.txt", "\xE9");
  EXPECT_EQ(fs.files["c:\\log.txt"],
            std::string("<\0Q\0u\0i\0l\0l\0m\0a\0r\0k\0>\0\r\0\n\0\xE9\0\r\0\n\0", 32));
}

TEST(TraceLogTest, NineXLinesAreEightBit) {
  MemoryFiles fs;
  TraceLog log(fs, false, CodePage::Windows1252());
  log.WriteLine("c:\\a.log", "one");
  log.WriteLine("c:\\a.log", "two");
  // The second line is appended after the first rather than replacing it.
  EXPECT_EQ(fs.files["c:\\a.log"], "one\r\ntwo\r\n");
}

// A log that cannot be written is reported once per path it is given, not
// once per line.
TEST(TraceLogTest, AnUnwritableLogIsReportedOncePerPath) {
  MemoryFiles fs;
  std::vector<std::string> reported;
  TraceLog log(fs, false, CodePage::Windows1252(),
               [&reported](const std::string& path) { reported.push_back(path); });
  log.WriteLine("c:\\locked\\a.log", "one");
  log.WriteLine("c:\\locked\\a.log", "two");
  log.WriteLine("c:\\b.log", "three");
  log.WriteLine("c:\\locked\\a.log", "four");
  // "two" to the same path is not reported again, but returning to that path after c:\b.log
  // reports it a second time; the writable log still gets its line.
  EXPECT_EQ(reported, (std::vector<std::string>{"c:\\locked\\a.log", "c:\\locked\\a.log"}));
  EXPECT_EQ(fs.files["c:\\b.log"], "three\r\n");
}

}  // namespace
}  // namespace qm
