// Files per second of "Find All Files" against `find` on the same tree: a
// sandbox machine with 20,000 files in 200 folders (2 levels) under one
// folder of drive C:. Measured: the search core alone, the whole command
// (worker thread, wait and list text), and `find` over the host folder.
// Each is the best of several warm runs.
//   bench_find_files [files-per-folder] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/find_all_files.h"
#include "script/engine.h"
#include "sandbox/sandbox_platform.h"
#include "run/dispatch.h"

namespace fs = std::filesystem;

namespace {

// Runs the work `rounds` times and keeps the fastest run in seconds, so one slow cold run does not
// count; with rounds of zero or less it returns the starting 1e9.
double Seconds(const std::function<void()>& work, int rounds) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Makes 20 top folders with 10 subfolders each, 200 in all, and writes filesPerFolder four-byte
// files into each, so the default of 100 gives 20,000 files. The one name buffer holds first the
// folder path, then each file path, e.g. d03/s7/file0042.dat.
size_t MakeTree(const fs::path& root, int filesPerFolder) {
  size_t count = 0;
  char name[64];
  for (int d = 0; d < 20; ++d) {
    for (int s = 0; s < 10; ++s) {
      std::snprintf(name, sizeof name, "d%02d/s%d", d, s);
      fs::create_directories(root / name);
      for (int f = 0; f < filesPerFolder; ++f) {
        std::snprintf(name, sizeof name, "d%02d/s%d/file%04d.dat", d, s, f);
        std::ofstream(root / name) << "data";
        ++count;
      }
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int filesPerFolder = argc > 1 ? std::atoi(argv[1]) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const fs::path work = QM_BENCH_WORK_DIR;
  // Starts from an empty work folder so that no tree left by an earlier run adds files to the
  // count.
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path machineFolder = work / "machine";
  qm::platform::sandbox::SandboxPlatform machine(machineFolder.string());
  // The searches below name this folder C:\Bench Tree; the count check at the end passes only if
  // the sandbox machine maps drive C to drive_c here.
  const fs::path tree = machineFolder / "drive_c" / "Bench Tree";
  const size_t files = MakeTree(tree, filesPerFolder);
  std::printf("%zu files in 200 folders under %s\n", files, tree.c_str());

  const std::string findCommand = "find '" + tree.string() + "' > /dev/null";
  if (std::system(findCommand.c_str()) != 0) return 1;  // warms the cache too

  size_t found = 0;
  const double core = Seconds(
      [&] {
        // Reset each round so that found holds the count of one search, not the sum of all rounds.
        found = 0;
        qm::SearchFiles(machine.FileSystem(), "C:\\Bench Tree", "*.dat", true, false, {},
                        [&found](std::string) { ++found; });
      },
      rounds);

  qm::Engine engine(machine);
  engine.program.AddParameterBlock(engine.payload.parameters);
  engine.startup.SilentMode = true;
  for (const char* name : {"ZELK_IsCancelled", "ABORTEDONERROR"}) {
    engine.variables.DefineVariable(name, "FALSE", "Bench");
  }
  engine.variables.DefineVariable("ABORTONERROR", "TRUE", "Bench");
  qm::SetupPayload& p = engine.payload;
  p.commands.Add("Find All Files");
  p.identifiers.Add("{FIND}");
  p.commentFlags.Add("");
  p.sourceMap.Add("Bench*0");
  p.mediaFolders.Add("");
  for (const char* parameter : {"{FIND}", "C:\\Bench Tree\\*.dat", "TRUE", "FALSE", "FOUND"}) {
    p.parameters.Add(parameter);
  }
  const double command = Seconds(
      [&] { qm::Dispatch(engine, 0); },
      rounds);
  // The size of FOUND's text in bytes, not a number of files; it is only printed.
  const size_t listed = engine.variables.GetVariable("FOUND").size();

  const double find = Seconds([&] { std::system(findCommand.c_str()); }, rounds);

  std::printf("best of %d runs\n", rounds);
  std::printf("  search core     %8.1f ms  %10.0f files/s  (%zu files)\n", core * 1e3, found / core,
              found);
  // Files per second here divide the number of files made, since the command's own count is never
  // read.
  std::printf("  whole command   %8.1f ms  %10.0f files/s  (list text %zu bytes)\n", command * 1e3,
              files / command, listed);
  std::printf("  find            %8.1f ms  %10.0f files/s\n", find * 1e3, files / find);
  std::printf("  core / find %.2f, command / find %.2f\n", core / find, command / find);
  fs::remove_all(work);
  // Exits with 1 unless the core search counted exactly the files made.
  return found == files ? 0 : 1;
}
