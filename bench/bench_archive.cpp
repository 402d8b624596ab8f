// Extraction speed and peak memory of tul.lib against `7zz x -mmt=1` on the
// same archives: a solid LZMA2 archive of about 200 MB of mixed files and
// one of 20,000 small files. The data is generated deterministically into
// the build folder once and reused by later runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tul_api.h"

namespace fs = std::filesystem;

namespace {

struct Measurement {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

std::string Words(std::mt19937& random, size_t size) {
  static const char* const kWords[] = {"install ", "package ", "component ", "registry ",
                                       "value ",   "folder ",  "Setup ",     "\r\n",
                                       "version=", "1.0.",     "true "};
  std::string text;
  text.reserve(size);
  while (text.size() < size) {
    text += kWords[random() % 11];
    if (random() % 9 == 0) text += std::to_string(random() % 100000);
  }
  text.resize(size);
  return text;
}

std::string Binaryish(std::mt19937& random, size_t size) {
  // Code-like: a small alphabet of opcodes with calls and small immediates.
  std::string data(size, '\0');
  static const unsigned char kOps[] = {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0xC3, 0x00, 0xFF, 0x48};
  for (size_t i = 0; i < size; ++i) {
    if (random() % 11 == 0 && i + 5 < size) {
      data[i] = static_cast<char>(0xE8);
      const uint32_t target = random() % 4096;
      for (int k = 0; k < 4; ++k) data[++i] = static_cast<char>(target >> (8 * k));
    } else {
      data[i] = static_cast<char>(kOps[random() % 10]);
    }
  }
  return data;
}

std::string Compressedish(std::mt19937& random, size_t size) {
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

void Write(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

void MakeMixedTree(const fs::path& root) {
  std::mt19937 random(20261211);
  size_t total = 0;
  for (int i = 0; total < (size_t{200} << 20); ++i) {
    const size_t size = (size_t{1} << 20) + random() % (size_t{12} << 20);
    std::string data;
    const char* kind = "";
    switch (i % 3) {
      case 0:
        data = Words(random, size);
        kind = "text";
        break;
      case 1:
        data = Binaryish(random, size);
        kind = "code";
        break;
      default:
        data = Compressedish(random, size / 2);
        kind = "packed";
        break;
    }
    total += data.size();
    Write(root / kind / (std::to_string(i) + ".dat"), data);
  }
}

void MakeSmallFilesTree(const fs::path& root) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string folder = "d";
    folder += std::to_string(i % 100);
    std::string name = "f";
    name += std::to_string(i);
    name += ".txt";
    Write(root / folder / name, Words(random, 100 + random() % 4000));
  }
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Runs body in a child process and reports its wall time and peak RSS, so
// the two extractors are measured the same way.
template <typename Body>
Measurement InChild(Body body) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measurement m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKb = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

Measurement Best(const std::vector<Measurement>& runs) {
  Measurement best = runs.front();
  for (const Measurement& m : runs) {
    if (m.seconds < best.seconds) best = m;
    best.ok = best.ok && m.ok;
  }
  return best;
}

// Both extractors run as fresh programs, so neither inherits this
// process's memory (the generator's buffers) into its peak RSS.
Measurement RunProgram(const std::vector<std::string>& arguments) {
  return InChild([&] {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return false;
  });
}

void Compare(const std::string& self, const std::string& label, const fs::path& archive,
             const fs::path& work, int rounds) {
  const fs::path out = work / "out";
  std::vector<Measurement> sevenZip;
  std::vector<Measurement> tul;
  for (int r = 0; r < rounds; ++r) {
    fs::remove_all(out);
    sevenZip.push_back(RunProgram(
        {"/usr/bin/7zz", "x", "-mmt=1", "-y", "-bso0", "-bsp0", "-o" + out.string(), archive.string()}));
    fs::remove_all(out);
    tul.push_back(RunProgram({self, "--extract", archive.string(), out.string()}));
  }
  fs::remove_all(out);
  const Measurement a = Best(sevenZip);
  const Measurement b = Best(tul);
  std::printf("%-22s 7zz -mmt=1: %7.3f s %8ld KB   tul.lib: %7.3f s %8ld KB   time ratio %.3f%s\n",
              label.c_str(), a.seconds, a.peakKb, b.seconds, b.peakKb, b.seconds / a.seconds,
              a.ok && b.ok ? "" : "   (A RUN FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") {
    return ExtractArchive(argv[2], 1, argv[3], nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr) != 0
               ? 0
               : 1;
  }
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path(QM_BENCH_WORK_DIR);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  fs::create_directories(work);
  const fs::path mixed = work / "mixed-200mb.7z";
  const fs::path small = work / "small-20000.7z";
  if (!fs::exists(mixed)) {
    std::printf("generating %s\n", mixed.c_str());
    MakeMixedTree(work / "mixed");
    // A 64 MB dictionary: peak memory should stay near it.
    if (!Run("cd '" + (work / "mixed").string() +
             "' && 7zz a -bso0 -bsp0 -m0=LZMA2:d=64m -ms=on '" + mixed.string() + "' * >/dev/null"))
      return 1;
    fs::remove_all(work / "mixed");
  }
  if (!fs::exists(small)) {
    std::printf("generating %s\n", small.c_str());
    MakeSmallFilesTree(work / "small");
    if (!Run("cd '" + (work / "small").string() + "' && 7zz a -bso0 -bsp0 -m0=LZMA2 -ms=on '" +
             small.string() + "' * >/dev/null"))
      return 1;
    fs::remove_all(work / "small");
  }
  std::printf("best of %d runs each (wall time, peak RSS)\n", rounds);
  const std::string self = fs::canonical("/proc/self/exe").string();
  Compare(self, "solid mixed 200 MB", mixed, work, rounds);
  Compare(self, "20,000 small files", small, work, rounds);
  return 0;
}
