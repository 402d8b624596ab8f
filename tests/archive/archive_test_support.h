// Helpers for the archive tests: scratch folders, running 7zz, comparing
// trees, and a small writer for archives 7zz will not make (hostile names,
// damaged fields).
#ifndef QUILLMARK_TESTS_ARCHIVE_ARCHIVE_TEST_SUPPORT_H
#define QUILLMARK_TESTS_ARCHIVE_ARCHIVE_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::archive::test {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed at destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// 7zz can run here (POSIX hosts with 7zz installed).
bool HaveSevenZip();
// Windows builds: the folder of archives the host's 7zz made at build time,
// with 7zz's extraction of each beside it (see make_wine_fixtures.sh).
std::optional<fs::path> FixtureFolder();
// Runs 7zz with the given arguments (already quoted as needed) in folder;
// true when it exits with 0.
bool RunSevenZip(const fs::path& folder, const std::string& arguments);

void WriteFile(const fs::path& path, const std::string& data);
std::string ReadFile(const fs::path& path);
std::vector<uint8_t> ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& data);

// A mixed input tree: text, binary, x86-like and RISC-V-like code, zeros, an
// empty file, an empty folder, nested folders, non-ASCII names and a time
// before 1970.
void MakeSampleTree(const fs::path& root);

// Differences between two trees (relative path: what differs), empty when
// they hold the same files, folders, contents and modification times.
std::vector<std::string> CompareTrees(const fs::path& expected, const fs::path& actual);

// Every path below root, relative, sorted: to show nothing else appeared.
std::vector<std::string> ListTree(const fs::path& root);

struct HandMadeEntry {
  std::u16string name;
  std::string data;
  bool directory = false;
};
// A non-solid archive with one stored folder per file and a plain header.
std::vector<uint8_t> MakeStoredArchive(const std::vector<HandMadeEntry>& entries);

std::string PathText(const fs::path& path);

}  // namespace qm::archive::test

#endif
