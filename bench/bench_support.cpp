/*
 * Generates the benchmark data and runs programs as measured child processes. The three generators
 * take every choice from the caller's std::mt19937, whose output the standard fixes, so a seed
 * gives the same bytes each time; MakeMixedTree takes turns between them and WriteFile stores each
 * file. RunProgram spawns one program and reads its wall time, processor time and peak memory;
 * Median and Report reduce several runs of each side to one printed line.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qm::bench {

// Appends words from the eleven-entry list, about one in nine followed by a number below 100,000,
// until size is reached, then cuts to exactly size, so the last word may be cut short.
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
    // A five-byte group, 0xE8 and a little-endian value below 4096, goes in only where all five
    // bytes fit; i + 5 < size keeps the four writes inside the string.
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

// Creates the parent folders first; binary mode keeps the \r\n from Words as written. Write errors
// are not reported.
void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Each file is 1 MB plus up to 12 MB, i % 3 picks text, code or packed, and packed files get half
// the drawn size. The loop stops once written reaches total, so it can overshoot by up to one
// file, and total 0 writes nothing.
void MakeMixedTree(const fs::path& root, size_t total, uint32_t seed) {
  std::mt19937 random(seed);
  size_t written = 0;
  for (int i = 0; written < total; ++i) {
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
    written += data.size();
    WriteFile(root / kind / (std::to_string(i) + ".dat"), data);
  }
}

Measurement RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawn, not fork: a forked child's peak memory would start at this
  // process's, which exec does not reset. Quiet children: their output is
  // not what is measured.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // argv[0] is used as a path with no PATH search, since this is posix_spawn; on failure the
  // default Measurement, with ok false, is returned.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Measurement m;
  if (spawned != 0) return m;
  int status = 0;
  rusage usage{};
  // wait4 gives this child's resource use alone; ok needs a normal exit with status 0, so a child
  // killed by a signal counts as failed.
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKb = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

// runs must not be empty. Wall time picks the run, e.g. 3, 1, 4, 2 s gives the 2 s run and its
// peak memory, while processor time is the median of its own list and may come from another run.
Measurement Median(std::vector<Measurement> runs) {
  const bool ok = std::all_of(runs.begin(), runs.end(), [](const Measurement& m) { return m.ok; });
  std::sort(runs.begin(), runs.end(),
            [](const Measurement& a, const Measurement& b) { return a.seconds < b.seconds; });
  Measurement median = runs[(runs.size() - 1) / 2];
  median.ok = ok;
  std::vector<double> cpu;
  for (const Measurement& m : runs) cpu.push_back(m.cpuSeconds);
  std::sort(cpu.begin(), cpu.end());
  median.cpuSeconds = cpu[(cpu.size() - 1) / 2];
  return median;
}

void Report(const std::string& label, const std::string& nameA, const Measurement& a,
            const std::string& nameB, const Measurement& b) {
  std::printf(
      "%-20s %s: %8.4f s (cpu %8.4f s) %7ld KB   %s: %8.4f s (cpu %8.4f s) %7ld KB   "
      "ratio %.2f (cpu %.2f)%s\n",
      label.c_str(), nameA.c_str(), a.seconds, a.cpuSeconds, a.peakKb, nameB.c_str(), b.seconds,
      b.cpuSeconds, b.peakKb, b.seconds / a.seconds, b.cpuSeconds / a.cpuSeconds,
      a.ok && b.ok ? "" : "   (A RUN FAILED)");
  // Flushed so each line shows at once even when stdout is a pipe or file.
  std::fflush(stdout);
}

}  // namespace qm::bench
