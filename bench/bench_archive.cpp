// Extraction time and peak memory of tul.lib against `7zz x -mmt=1` on the
// same archives, the median of several runs of each as fresh processes:
// a solid LZMA2 archive of about 200 MB of mixed files, 20,000 small files,
// PPMd text, BZip2, 100 MB of stored data and a tiny archive (where the
// fixed cost of a run shows). The data is generated deterministically into
// the work folder once and reused by later runs.
//   bench_archive [work-folder] [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tul_api.h"

namespace fs = std::filesystem;
using namespace qm::bench;

namespace {

void MakeSmallFilesTree(const fs::path& root) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt";
    WriteFile(root / name, Words(random, 100 + random() % 4000));
  }
}

void MakeTextTree(const fs::path& root) {
  std::mt19937 random(11);
  for (int i = 0; i < 10; ++i)
    WriteFile(root / (std::to_string(i) + ".txt"), Words(random, 5 << 20));
}

void MakeTinyTree(const fs::path& root) {
  WriteFile(root / "readme.txt", "A tiny archive: what a run costs before any data.\n");
  WriteFile(root / "setup.ini", "[Setup]\nVersion=1.0\n");
  WriteFile(root / "data" / "values.txt", "1 2 3\n");
}

struct Case {
  const char* label;
  const char* archive;
  const char* switches;  // for 7zz a
  void (*make)(const fs::path& root);
  int roundsFactor;  // short runs repeat more, their medians are noisier
};

const Case kCases[] = {
    {"solid mixed 200 MB", "mixed-200mb.7z", "-m0=LZMA2:d=64m -ms=on",
     [](const fs::path& root) { MakeMixedTree(root, size_t{200} << 20, 20261211); }, 1},
    {"20,000 small files", "small-20000.7z", "-m0=LZMA2 -ms=on", MakeSmallFilesTree, 1},
    {"PPMd text 50 MB", "ppmd-text-50mb.7z", "-m0=PPMd", MakeTextTree, 1},
    {"BZip2 mixed 50 MB", "bzip2-mixed-50mb.7z", "-m0=BZip2",
     [](const fs::path& root) { MakeMixedTree(root, size_t{50} << 20, 5); }, 1},
    {"stored 100 MB", "stored-100mb.7z", "-m0=Copy",
     [](const fs::path& root) { MakeMixedTree(root, size_t{100} << 20, 3); }, 1},
    {"tiny archive", "tiny.7z", "-m0=LZMA2", MakeTinyTree, 5},
};

bool Prepare(const Case& c, const fs::path& work) {
  const fs::path archive = work / c.archive;
  if (fs::exists(archive)) return true;
  std::printf("generating %s\n", archive.c_str());
  const fs::path tree = work / "tree";
  fs::remove_all(tree);
  c.make(tree);
  const bool made = RunShell("cd '" + tree.string() + "' && 7zz a -bso0 -bsp0 " + c.switches +
                             " '" + archive.string() + "' * >/dev/null");
  fs::remove_all(tree);
  return made;
}

void Compare(const std::string& self, const Case& c, const fs::path& work, int rounds) {
  const fs::path archive = work / c.archive;
  const fs::path out = work / "out";
  std::vector<Measurement> sevenZip;
  std::vector<Measurement> tul;
  for (int r = 0; r < rounds * c.roundsFactor; ++r) {
    fs::remove_all(out);
    sevenZip.push_back(RunProgram({"/usr/bin/7zz", "x", "-mmt=1", "-y", "-bso0", "-bsp0",
                                   "-o" + out.string(), archive.string()}));
    fs::remove_all(out);
    tul.push_back(RunProgram({self, "--extract", archive.string(), out.string()}));
  }
  fs::remove_all(out);
  Report(c.label, "7zz -mmt=1", Median(sevenZip), "tul.lib", Median(tul));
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
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  fs::create_directories(work);
  for (const Case& c : kCases) {
    if (!Prepare(c, work)) return 1;
  }
  std::printf("median of %d runs each (wall time, peak RSS; ratio tul.lib / 7zz)\n", rounds);
  const std::string self = fs::canonical("/proc/self/exe").string();
  for (const Case& c : kCases) Compare(self, c, work, rounds);
  return 0;
}
