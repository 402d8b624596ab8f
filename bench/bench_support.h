// What the archive and packing benchmarks share: deterministic test data
// of the kinds setup packages hold, and programs run as fresh processes
// with their wall time and peak memory taken the same way for each side.
#ifndef QUILLMARK_BENCH_BENCH_SUPPORT_H
#define QUILLMARK_BENCH_BENCH_SUPPORT_H

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace qm::bench {

namespace fs = std::filesystem;

// Setup-script-like text, x86-like code with calls, and incompressible bytes.
std::string Words(std::mt19937& random, size_t size);
std::string Binaryish(std::mt19937& random, size_t size);
std::string Compressedish(std::mt19937& random, size_t size);

void WriteFile(const fs::path& path, const std::string& data);

// About `total` bytes of files of 1 to 13 MB in three folders (text, code,
// packed), the kinds taking turns.
void MakeMixedTree(const fs::path& root, size_t total, uint32_t seed);

struct Measurement {
  double seconds = 0;
  // Processor time (user and system): on a machine busy with other work it
  // says more than the wall time, which the other work stretches.
  double cpuSeconds = 0;
  long peakKb = 0;
  bool ok = false;
};

// Runs the program (arguments[0] a path) in a child and measures it.
Measurement RunProgram(const std::vector<std::string>& arguments);
// A shell command, for generating data.
bool RunShell(const std::string& command);

// The median run by wall time (the lower middle of an even count), with
// the median processor time; ok only when every run was.
Measurement Median(std::vector<Measurement> runs);

// One line: both sides' time and memory and the ratios b / a of wall and
// processor time.
void Report(const std::string& label, const std::string& nameA, const Measurement& a,
            const std::string& nameB, const Measurement& b);

}  // namespace qm::bench

#endif
