// Packing a project of about 1 GB (generated into a temporary folder, mixed
// text, code and incompressible files under support/): quillmark-pack's
// wall time and peak memory against `7zz a` making the same solid LZMA2
// folder with the same settings (liblzma's level 6: 8 MiB dictionary, 64
// fast bytes, bt4 match finder with depth 48; blocks of 16 MiB) and the same
// number of threads, one per core. xz packs the same bytes joined into one
// stream with the same settings: the encoder library's own speed, which
// quillmark-pack cannot beat, so that both ratios show where time goes.
// The machine's load average is printed before and after: on a shared
// machine the wall-time ratio means little without it.
//   bench_pack [size-in-MB] [rounds]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace fs = std::filesystem;
using namespace qm::bench;

namespace {

void PrintLoad(const char* when) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) {
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
  }
}

fs::path MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "qm-bench-pack-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  const fs::path self = fs::canonical("/proc/self/exe");
  const fs::path pack = self.parent_path() / "quillmark-pack";
  const fs::path work = MakeTempFolder();
  if (work.empty() || !fs::exists(pack)) {
    std::fprintf(stderr, "needs quillmark-pack beside the benchmark and a temporary folder\n");
    return 1;
  }
  const fs::path project = work / "project";
  std::printf("generating %zu MB in %s\n", megabytes, project.c_str());
  std::fflush(stdout);
  WriteFile(project / "project.ini",
            "product-code = {5A0C6E21-7B4D-4E19-A3F2-0D8B6C4E2A11}\n"
            "revision-code = {5A0C6E21-7B4D-4E19-A3F2-0D8B6C4E2A12}\n"
            "script = main.qms\n");
  WriteFile(project / "main.qms", "Comment | packing benchmark\n");
  MakeMixedTree(project / "support", megabytes << 20, 20261213);

  const std::string threads = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<Measurement> sevenZip;
  std::vector<Measurement> quillmark;
  std::vector<Measurement> xz;
  const std::string inSupport = "cd '" + (project / "support").string() + "' && ";
  PrintLoad("before");
  for (int r = 0; r < rounds; ++r) {
    fs::remove(work / "reference.7z");
    // Run in support/ through the shell so that the names match the package's.
    sevenZip.push_back(RunProgram(
        {"/bin/sh", "-c",
         inSupport +
             "exec 7zz a -bso0 -bsp0 -ms=on -mhc=off -m0=LZMA2:d=8m:fb=64:mf=bt4:mc=48:c=16m "
             "-mmt=" +
             threads + " '" + (work / "reference.7z").string() + "' *"}));
    // Any file serves as the engine and the archive library copied beside it.
    quillmark.push_back(
        RunProgram({pack.string(), "--replace", "--engine", self.string(), "--archive-library",
                    self.string(), project.string(), (work / "package").string()}));
    xz.push_back(
        RunProgram({"/bin/sh", "-c",
                    inSupport + "find . -type f | LC_ALL=C sort | xargs cat | xz -6 -T" + threads +
                        " --block-size=16MiB > '" + (work / "reference.xz").string() + "'"}));
  }
  PrintLoad("after");
  if (!Median(quillmark).ok || !Median(sevenZip).ok || !Median(xz).ok) {
    std::fprintf(stderr, "a packer failed; the project stays in %s\n", work.c_str());
    return 1;
  }
  const uintmax_t referenceSize = fs::file_size(work / "reference.7z");
  uintmax_t packageSize = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(work / "package")) {
    if (entry.path().extension() == ".res") packageSize = entry.file_size();
  }
  std::printf(
      "%d run(s), %s threads; archive sizes: 7zz %ju bytes, package %ju bytes, xz %ju bytes\n",
      rounds, threads.c_str(), referenceSize, packageSize,
      static_cast<uintmax_t>(fs::file_size(work / "reference.xz")));
  const std::string label = "pack " + std::to_string(megabytes) + " MB";
  Report(label, "7zz a", Median(sevenZip), "quillmark-pack", Median(quillmark));
  Report(label, "7zz a", Median(sevenZip), "xz (library)", Median(xz));
  Report(label, "xz", Median(xz), "quillmark-pack", Median(quillmark));
  fs::remove_all(work);
  return 0;
}
