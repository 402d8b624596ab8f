// The native engine's "Install Files" against `cp -r` of the same tree on
// a sandbox machine: 10,000 files of about 200 MB in 300 folders, copied
// from the package's data folder into the program folder with their undo
// entries logged, then removed through the undo logs. Each side is the
// median of several runs on a warm page cache; the peak memory of the
// process is printed after the runs.
//   bench_native_install [files] [megabytes] [rounds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engines/native_spooler.h"
#include "engines/native_state.h"
#include "run/dispatch.h"
#include "sandbox/sandbox_platform.h"
#include "script/engine.h"

namespace fs = std::filesystem;

namespace {

// 300 folders, d00 to d14 each holding s00 to s19 (folder / 20 and folder % 20).
constexpr int kFolders = 300;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The lower middle for an even count, e.g. 4, 1, 3, 2 gives 2; values must not be empty, so rounds
// must be at least 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

// ru_maxrss of this process, in kilobytes on Linux; it only grows, so a later reading covers
// everything before it, data generation included.
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The package's data: files of varied sizes around the mean, spread over
// folders two levels deep; the native file table lists each with its
// folder below the destination.
qm::StringList MakeData(const fs::path& data, int files, size_t bytes) {
  std::mt19937 random(7);
  // Mean file size: 200 MB over 10,000 files gives 20,971 bytes; files must be above zero.
  const size_t mean = bytes / static_cast<size_t>(files);
  // Each file writes a prefix of this one random block. Sizes run from mean / 2 to mean / 2 +
  // mean, e.g. 10,485 to 31,456 bytes, always below the block's 2 * mean + 1.
  std::string block(2 * mean + 1, '\0');
  for (char& c : block) c = static_cast<char>(random());
  // Two header entries, then two per file: its path with backslashes and its folder with a
  // trailing backslash.
  qm::StringList table = {"FILES", "NEWHEADER"};
  char folderName[16], fileName[32];
  for (int i = 0; i < files; ++i) {
    const int folder = i % kFolders;
    // File i goes to folder i % 300; e.g. i = 347 gives folder 47, written d02/s07.
    std::snprintf(folderName, sizeof folderName, "d%02d/s%02d", folder / 20, folder % 20);
    std::snprintf(fileName, sizeof fileName, "file%05d.bin", i);
    const fs::path host = data / folderName;
    fs::create_directories(host);
    std::string sub = std::string(folderName) + "\\";
    sub[3] = '\\';
    const std::string archivePath = sub + fileName;
    const size_t size = mean / 2 + random() % (mean + 1);
    std::ofstream(host / fileName, std::ios::binary).write(block.data(), static_cast<long>(size));
    table.push_back(archivePath);
    table.push_back(sub);
  }
  return table;
}

// Defines each listed variable with Bench as the third argument. OVERRIDECACHE names
// C:\BenchCache\, the host folder drive_c/BenchCache that main deletes after each removal.
void DefineRunVariables(qm::Engine& engine) {
  for (auto [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"NATIVE_ENGINE", "TRUE"},       {"NATIVE_LOGGING", ""},
           {"NATIVE_ROLLBACK", "TRUE"},     {"NATIVE_ERROR", "ABORT"},
           {"NATIVE_OVERWRITE", "ALWAYS"},  {"NATIVE_OVERWRITE_OLDER", "FALSE"},
           {"NATIVE_PROGRESS", "0"},        {"DELAYUNTIL_APPLYCHANGES", "FALSE"},
           {"ALLUSERS", "TRUE"},            {"PRODUCTCODE", "{BE0C4B1E-0000-4000-8000-000000000001}"},
           {"REVISIONCODE", "{BE0C4B1E-0000-4000-8000-000000000002}"},
           {"OVERRIDECACHE", "C:\\BenchCache\\"},
           {"ABORTONERROR", "TRUE"},        {"ABORTEDONERROR", "FALSE"},
           {"ZELK_IsCancelled", "FALSE"},   {"ZELK_LastDelegateTick", "0"},
           {"ZELK_LastActiveTick", "0"},    {"LASTERROR", ""},
           {"MAINTENANCE", "FALSE"},        {"REBOOTCOMPUTER", "FALSE"},
           {"ZELK_thProgress", "0"},        {"ZELK_thMax", "100"},
           {"ZELK_thMin", "0"},             {"ZELK_thProgressText", ""}}) {
    engine.variables.DefineVariable(name, value, "Bench");
  }
}

void AddInstallFilesLine(qm::Engine& engine) {
  qm::SetupPayload& p = engine.payload;
  p.commands.Add("Install Files");
  p.identifiers.Add("{INSTALL}");
  p.commentFlags.Add("");
  p.sourceMap.Add("Bench*0");
  p.mediaFolders.Add("");
  p.parameters.Add("{INSTALL}");
  for (int n = 1; n <= 16; ++n) p.parameters.Add(n == 3 ? "C:\\Bench Target" : "");
  p.commandHeaders.push_back("FILES");
  p.commandHeaders.push_back("0");
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const fs::path work = QM_BENCH_WORK_DIR;
  fs::remove_all(work);
  const fs::path machineFolder = work / "machine";
  qm::platform::sandbox::SandboxPlatform machine(machineFolder.string());
  const fs::path drive = machineFolder / "drive_c";
  const fs::path data = drive / "Package" / "data";
  const fs::path target = drive / "Bench Target";
  const fs::path copy = drive / "Bench Copy";

  qm::Engine engine(machine);
  engine.program.AddParameterBlock(engine.payload.parameters);
  engine.startup.SilentMode = true;
  // The engine's name for drive_c/Package/data, where MakeData writes the files.
  engine.startup.PackageDataFolder = "C:\\Package\\data\\";
  engine.payload.nativeFiles = MakeData(data, files, megabytes << 20);
  AddInstallFilesLine(engine);
  DefineRunVariables(engine);
  std::printf("%d files, %zu MB in %d folders\n", files, megabytes, kFolders);
  // Read after data generation, so a larger final reading means the rounds raised the peak.
  const long peakBefore = PeakKb();

  const std::string cp = "cp -r '" + data.string() + "' '" + copy.string() + "'";
  if (std::system(cp.c_str()) != 0) return 1;  // warms the page cache too
  fs::remove_all(copy);

  std::vector<double> install, removal, cpTimes;
  bool allInstalled = true;
  // Each round installs, checks the target exists, removes through the undo logs, checks the
  // target is gone, clears the cache and only then times cp -r, so the two sides never overlap.
  for (int round = 0; round < rounds; ++round) {
    install.push_back(Seconds([&] { qm::Dispatch(engine, 0); }));
    // Once any round fails, allInstalled stays false; result 1 with the target present counts as
    // an installation.
    allInstalled = allInstalled && engine.native.result == 1 && fs::exists(target);
    removal.push_back(Seconds([&] { qm::NativeSpooler(engine, "UNINSTALL", 0, false); }));
    allInstalled = allInstalled && !fs::exists(target);
    // Every round starts from empty logs, as a first installation does.
    fs::remove_all(drive / "BenchCache");
    cpTimes.push_back(Seconds([&] { std::system(cp.c_str()); }));
    fs::remove_all(copy);
  }
  const double installTime = Median(install), removalTime = Median(removal),
               cpTime = Median(cpTimes);
  std::printf("median of %d runs\n", rounds);
  std::printf("  Install Files   %8.1f ms\n", installTime * 1e3);
  std::printf("  cp -r           %8.1f ms\n", cpTime * 1e3);
  std::printf("  removal         %8.1f ms\n", removalTime * 1e3);
  std::printf("  install / cp %.2f\n", installTime / cpTime);
  std::printf("  peak memory %ld KB (%ld KB before the runs)\n", PeakKb(), peakBefore);
  fs::remove_all(work);
  if (!allInstalled) std::printf("an installation or removal failed: %s\n",
                                 engine.variables.GetVariable("LASTERROR").c_str());
  return allInstalled ? 0 : 1;
}
