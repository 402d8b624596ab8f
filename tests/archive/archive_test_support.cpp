/*
 * Supplies test inputs and checks for the archive tests. It provides a self-removing scratch
 * folder, a deterministic sample tree, tree listing and comparison, helpers that run the 7zz
 * command line, and a writer for small 7z archives with stored data. Pattern feeds MakeSampleTree,
 * and ListTree feeds CompareTrees. MakeStoredArchive builds its header with PutNumber, PutBits and
 * PutProperty, then puts the signature header in front, with sizes and CRCs computed by liblzma.
 */
#include "archive_test_support.h"

#include <lzma.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace qm::archive::test {
namespace {

// The leading one bits of the first byte count the extra little-endian bytes, and the rest of the
// first byte holds the value's highest bits. For 300: it is not below 128 but is below 16384, so
// extra is 1 and the mask is 0x80. The first byte is 0x80 | (300 >> 8) = 0x81, followed by 0x2C.
void PutNumber(std::vector<uint8_t>& out, uint64_t value) {
  // The container's variable-length form; 9 bytes covers every value.
  for (int extra = 0; extra < 8; ++extra) {
    if (value < (uint64_t{1} << (7 * (extra + 1)))) {
      const uint8_t mask = static_cast<uint8_t>(0xFF00 >> extra);
      out.push_back(static_cast<uint8_t>(mask | (value >> (8 * extra))));
      for (int i = 0; i < extra; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
      return;
    }
  }
  // Values of 2^56 and above are written as 0xFF followed by all eight bytes.
  out.push_back(0xFF);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutUInt32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutUInt64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Packs eight flags to a byte, with the first flag in the highest bit and the last byte padded
// with zeros: {true, false, true} gives 0xA0.
void PutBits(std::vector<uint8_t>& out, const std::vector<bool>& bits) {
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (size_t k = 0; k < 8 && i + k < bits.size(); ++k) {
      if (bits[i + k]) b |= static_cast<uint8_t>(0x80 >> k);
    }
    out.push_back(b);
  }
}

void PutProperty(std::vector<uint8_t>& out, uint8_t id, const std::vector<uint8_t>& data) {
  out.push_back(id);
  PutNumber(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
}

// Output depends only on the seed and kind, so every run builds the same tree. Kind 0 is text, 1
// is random bytes, 3 is RISC-V-like words, and any other kind (2 in MakeSampleTree) is x86-like
// code. The result is exactly size bytes, so a word or instruction that would run past the end is
// cut off.
std::string Pattern(size_t size, uint32_t seed, int kind) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  static const char* const kWords[] = {"archive ", "setup ", "folder ", "stream ",
                                       "\n",       "value=", "42 "};
  size_t i = 0;
  while (i < size) {
    switch (kind) {
      case 0: {  // text
        const char* word = kWords[random() % 7];
        for (; *word != '\0' && i < size; ++word) data[i++] = *word;
        break;
      }
      case 1:  // incompressible
        data[i++] = static_cast<char>(random());
        break;
      case 3: {  // RISC-V-like: calls, AUIPC pairs and look-alikes among plain ops
        uint32_t words[2] = {0x13u | static_cast<uint32_t>(random()) << 7, 0};
        int count = 1;
        const uint32_t rd = 5 + random() % 20;
        // Cases 3 to 5 keep the plain word built above, so about half of the words are plain.
        switch (random() % 6) {
          case 0:  // JAL to x1 or x5
            words[0] = 0xEFu | (random() % 2 ? 0x100u : 0u) | (random() & 0xFFFFF000u);
            break;
          case 1:  // AUIPC and the JALR that completes it
            words[0] = 0x17u | rd << 7 | (random() & 0xFFFFF000u);
            words[1] = 0x67u | 1u << 7 | rd << 15 | (random() & 0xFFF00000u);
            count = 2;
            break;
          case 2:  // AUIPC to x2 shaped like a converted pair
            words[0] = 0x3117u | static_cast<uint32_t>(random()) << 14;
            words[1] = static_cast<uint32_t>(random());
            count = 2;
            break;
          default:
            break;
        }
        for (int w = 0; w < count; ++w)
          for (int k = 0; k < 4 && i < size; ++k)
            data[i++] = static_cast<char>(words[w] >> (8 * k));
        break;
      }
      default:  // x86-like: calls and jumps among small ops
        // About one step in five writes a five-byte call or jump with a target below 65536, but
        // only when all five bytes still fit. Otherwise the step writes one byte from the small
        // set.
        if (random() % 5 == 0 && i + 5 <= size) {
          data[i++] = static_cast<char>(random() % 2 ? 0xE8 : 0xE9);
          const uint32_t target = random() % 65536;
          for (int k = 0; k < 4; ++k) data[i++] = static_cast<char>(target >> (8 * k));
        } else {
          data[i++] = static_cast<char>("\x55\x89\xE5\x0F\x84\x8B\x45\xC3"[random() % 8]);
        }
    }
  }
  return data;
}

void SetTime(const fs::path& path, int offsetDays) {
  using namespace std::chrono;
  const auto when = fs::file_time_type::clock::now() - hours(24 * offsetDays);
  fs::last_write_time(path, time_point_cast<fs::file_time_type::duration>(when));
}

// On Windows the C runtime's stat, which fs::last_write_time uses, has no
// times before 1970 (Wine's leaves them undefined); the file system is
// asked directly there.
int64_t ModifiedSeconds(const fs::path& path) {
#if defined(_WIN32)
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  const uint64_t ticks =
      uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
  // FILETIME counts 100-nanosecond ticks, so dividing by 10^7 gives whole seconds. The epoch
  // differs from the POSIX branch, but CompareTrees only compares two files' values with each
  // other.
  return static_cast<int64_t>(ticks / 10000000);
#else
  using namespace std::chrono;
  return time_point_cast<seconds>(fs::last_write_time(path)).time_since_epoch().count();
#endif
}

}  // namespace

ScratchFolder::ScratchFolder() {
  // Two random numbers in the name make it unlikely that test runs share a folder.
  std::random_device device;
  path_ = fs::temp_directory_path() /
          ("tul-test-" + std::to_string(device()) + std::to_string(device()));
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // Tests make read-only files; give write access back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); ++it)
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

bool HaveSevenZip() {
#if defined(_WIN32)
  return false;
#else
  // Runs 7zz with all output discarded; exit status 0 means it was found and ran.
  return std::system("7zz i >/dev/null 2>&1") == 0;
#endif
}

std::optional<fs::path> FixtureFolder() {
#if defined(TUL_FIXTURE_DIR)
  // A host path; Wine shows the host's root as drive Z:.
  const fs::path folder = fs::path("Z:" TUL_FIXTURE_DIR);
  // Only a folder that holds a stamp file counts.
  if (fs::exists(folder / "stamp")) return folder;
#endif
  return std::nullopt;
}

bool RunSevenZip(const fs::path& folder, const std::string& arguments) {
  // The shell changes into folder first so that relative paths and the wildcard resolve there. The
  // -bs switches and the redirection silence all of 7zz's output.
  const std::string command =
      "cd '" + PathText(folder) + "' && 7zz " + arguments + " -bso0 -bse0 -bsp0 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void WriteFile(const fs::path& path, const std::string& data) {
  // Creates any missing parent folders, so callers can write nested paths directly.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  const std::string data = ReadFile(path);
  return std::vector<uint8_t>(data.begin(), data.end());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& data) {
  WriteFile(path, std::string(data.begin(), data.end()));
}

void MakeSampleTree(const fs::path& root) {
  WriteFile(root / "readme.txt", Pattern(300000, 1, 0));
  WriteFile(root / "bin" / "random.dat", Pattern(150000, 2, 1));
  WriteFile(root / "bin" / "program.exe", Pattern(400000, 3, 2));
  WriteFile(root / "bin" / "zeros.bin", std::string(200000, '\0'));
  WriteFile(root / "bin" / "riscv.bin", Pattern(200000, 4, 3));
#if !defined(_WIN32)
  // A real executable: 7zz puts its branch filter in front of even Copy.
  WriteFile(root / "bin" / "native.exe", ReadFile("/proc/self/exe").substr(0, 300000));
#endif
  WriteFile(root / "docs" / "deep" / "deeper" / "note.txt", "a short note\n");
  WriteFile(root / "docs" / "empty.txt", "");
  WriteFile(root / "docs" / "caf\xC3\xA9.txt", "caf\xC3\xA9\n");         // convertible to 1252
  WriteFile(root / "docs" / "\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon\n");  // not convertible
  fs::create_directories(root / "empty folder");
  // Each file gets a different time, one more day back per file in iteration order, so a swapped
  // or lost time shows up in CompareTrees.
  int day = 1;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    if (!it->is_directory()) SetTime(it->path(), day++);
  // Gives one file an execute bit for the mode check in CompareTrees.
  fs::permissions(root / "bin" / "program.exe", fs::perms::owner_exec, fs::perm_options::add);
  // A time before 1970 stays what it is.
  WriteFile(root / "docs" / "old.txt", "from 1960\n");
  // This is written after the loop, so it keeps this time: 66 years of 365 days before now.
  fs::last_write_time(root / "docs" / "old.txt",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 66));
}

std::vector<std::string> ListTree(const fs::path& root) {
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Relative, '/'-separated UTF-8 text, so listings from different roots compare equal.
    const std::u8string name = fs::relative(it->path(), root).generic_u8string();
    paths.emplace_back(name.begin(), name.end());
  }
  // The list is sorted because CompareTrees looks paths up with binary_search.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> CompareTrees(const fs::path& expected, const fs::path& actual) {
  std::vector<std::string> differences;
  const auto want = ListTree(expected);
  const auto have = ListTree(actual);
  // Paths present on only one side are reported only when the two listings differ.
  if (want != have) {
    for (const auto& p : want)
      if (!std::binary_search(have.begin(), have.end(), p)) differences.push_back(p + ": missing");
    for (const auto& p : have)
      if (!std::binary_search(want.begin(), want.end(), p))
        differences.push_back(p + ": unexpected");
  }
  for (const auto& p : want) {
    // Only paths present on both sides are checked further, and directories need only the kind
    // check.
    if (!std::binary_search(have.begin(), have.end(), p)) continue;
    const fs::path a = expected / std::u8string(p.begin(), p.end());
    const fs::path b = actual / std::u8string(p.begin(), p.end());
    if (fs::is_directory(a) != fs::is_directory(b)) {
      differences.push_back(p + ": kind");
      continue;
    }
    if (fs::is_directory(a)) continue;
    if (ReadFile(a) != ReadFile(b)) differences.push_back(p + ": content");
    if (ModifiedSeconds(a) != ModifiedSeconds(b)) differences.push_back(p + ": time");
    if (fs::status(a).permissions() != fs::status(b).permissions())
      differences.push_back(p + ": mode");
  }
  return differences;
}

// The data of the non-empty files is stored back to back from offset 32, in entry order. The
// header that follows describes one folder per such file, then the entries, with empty-stream and
// empty-file flags and names. For a single "a.txt" holding "some data", the data is 9 bytes and
// the header starts at 32 + 9 = 41.
std::vector<uint8_t> MakeStoredArchive(const std::vector<HandMadeEntry>& entries) {
  std::vector<uint8_t> packed;
  std::vector<const HandMadeEntry*> withData;
  for (const auto& e : entries) {
    if (!e.directory && !e.data.empty()) {
      withData.push_back(&e);
      packed.insert(packed.end(), e.data.begin(), e.data.end());
    }
  }
  std::vector<uint8_t> h{0x01};
  if (!withData.empty()) {
    h.push_back(0x04);
    h.push_back(0x06);  // pack info
    // Pack position is 0 because the data follows the signature header directly. Next come the
    // count of packed streams and each stream's size.
    PutNumber(h, 0);
    PutNumber(h, withData.size());
    h.push_back(0x09);
    for (auto* e : withData) PutNumber(h, e->data.size());
    h.push_back(0x00);
    h.push_back(0x07);  // unpack info: one stored coder per folder
    h.push_back(0x0B);
    PutNumber(h, withData.size());
    h.push_back(0x00);
    for (size_t i = 0; i < withData.size(); ++i) {
      PutNumber(h, 1);
      h.push_back(0x01);
      h.push_back(0x00);
    }
    h.push_back(0x0C);
    // Each folder's unpacked size equals its packed size, since the data is stored unchanged.
    for (auto* e : withData) PutNumber(h, e->data.size());
    h.push_back(0x0A);
    h.push_back(0x01);
    // Writes a CRC for every file's data; lzma_crc32 with 0 as the start value gives the plain
    // CRC-32.
    for (auto* e : withData)
      PutUInt32(h, lzma_crc32(reinterpret_cast<const uint8_t*>(e->data.data()), e->data.size(), 0));
    h.push_back(0x00);
    h.push_back(0x00);
  }
  h.push_back(0x05);
  PutNumber(h, entries.size());
  std::vector<bool> emptyStream;
  std::vector<bool> emptyFile;
  for (const auto& e : entries) {
    const bool empty = e.directory || e.data.empty();
    emptyStream.push_back(empty);
    // emptyFile holds one flag per empty entry, in order: true for an empty file, false for a
    // folder.
    if (empty) emptyFile.push_back(!e.directory);
  }
  // Both flag properties are written only when some entry has no data.
  if (!emptyFile.empty()) {
    std::vector<uint8_t> bits;
    PutBits(bits, emptyStream);
    PutProperty(h, 0x0E, bits);
    bits.clear();
    PutBits(bits, emptyFile);
    PutProperty(h, 0x0F, bits);
  }
  // Each name is written as UTF-16LE ended by a zero character, all after a single leading zero
  // byte.
  std::vector<uint8_t> names{0x00};
  for (const auto& e : entries) {
    for (char16_t c : e.name) {
      names.push_back(static_cast<uint8_t>(c));
      names.push_back(static_cast<uint8_t>(c >> 8));
    }
    names.push_back(0);
    names.push_back(0);
  }
  PutProperty(h, 0x11, names);
  h.push_back(0x00);
  h.push_back(0x00);

  std::vector<uint8_t> archive{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  std::vector<uint8_t> start;
  // The start header holds the header's offset counted from byte 32, which is exactly the packed
  // size, then the header's size and its CRC.
  PutUInt64(start, packed.size());
  PutUInt64(start, h.size());
  PutUInt32(start, lzma_crc32(h.data(), h.size(), 0));
  // The start header's CRC is placed before it, making the signature header 8 + 4 + 20 = 32 bytes,
  // the offset the damage tests patch against.
  PutUInt32(archive, lzma_crc32(start.data(), start.size(), 0));
  archive.insert(archive.end(), start.begin(), start.end());
  archive.insert(archive.end(), packed.begin(), packed.end());
  archive.insert(archive.end(), h.begin(), h.end());
  return archive;
}

std::string PathText(const fs::path& path) { return path.string(); }

}  // namespace qm::archive::test
