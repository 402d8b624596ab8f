// Speed of the interpreter's main loop on a sandbox machine: lines per
// second of a tight "While" loop of "Mathematics" and "Set Variable" lines
// (per-line synchronisation included), the cost of the synchronisation
// alone, and of a skip over 10,000 lines.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "script/engine.h"
#include "sandbox/sandbox_platform.h"
#include "run/run_script.h"
#include "run/run_start.h"
#include "run/stepping.h"
#include "run/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Owns a sandbox machine and an engine built on it. machine_ is declared before engine_, so it is
// already constructed when engine_'s constructor receives it; each Bench uses its own machine
// folder.
class Bench {
 public:
  explicit Bench(const std::string& machineFolder) : machine_(machineFolder), engine_(machine_) {
    engine_.program.AddParameterBlock(engine_.payload.parameters);
    qm::StartupState& s = engine_.startup;
    s.ExePath = "C:\\Setup\\setup.exe";
    s.ExeFolder = "C:\\Setup\\";
    s.ExeBaseName = "setup";
    s.TempFolder = engine_.FileSystem().TempFolder();
    s.SupportFolder = s.TempFolder + "tul1\\";
    s.SilentMode = true;
    engine_.payload.productCode = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    engine_.payload.revisionCode = "{11111111-2222-3333-4444-555555555555}";
    engine_.payload.productTitle = "Bench";
  }

  // Appends one script line: an entry in each parallel list and a parameter block that starts with
  // the line's identifier, numbered by the lines so far. The third line added gets {LINE-2} and
  // the source map entry Bench.src*2.
  void Line(const std::string& command, const std::vector<std::string>& parameters) {
    qm::SetupPayload& p = engine_.payload;
    std::string id = "{LINE-" + std::to_string(p.commands.Count()) + "}";
    p.commands.Add(command);
    p.identifiers.Add(id);
    p.commentFlags.Add("");
    p.sourceMap.Add("Bench.src*" + std::to_string(p.sourceMap.Count()));
    p.mediaFolders.Add("");
    p.parameters.Add(id);
    for (const std::string& parameter : parameters) p.parameters.Add(parameter);
  }

  qm::Engine& engine() { return engine_; }

 private:
  qm::platform::sandbox::SandboxPlatform machine_;
  qm::Engine engine_;
};

// Builds a five-line script with a While loop bounded by iterations around a Mathematics and a Set
// Variable line, then runs it whole. Every call of the callback counts as one line, so the rate
// includes the loop's own lines and whatever RunScript does around each line.
void TightLoop(const std::string& folder, int iterations) {
  Bench bench(folder);
  bench.Line("Set Variable", {"N", "0"});
  bench.Line("While", {"N", "2", std::to_string(iterations), "TRUE"});
  bench.Line("Mathematics", {"$N$", "1", "0", "N"});
  bench.Line("Set Variable", {"LAST", "item $N$"});
  bench.Line("Wend", {});
  size_t lines = 0;
  auto start = Clock::now();
  qm::RunScript(bench.engine(), [&lines](size_t) {
    ++lines;
    return true;
  });
  double seconds = Seconds(start);
  std::printf("tight loop: %zu lines in %.3f s: %.0f lines/s (%.0f ns per line)\n", lines, seconds,
              lines / seconds, seconds * 1e9 / static_cast<double>(lines));
}

// Times SynchroniseBeforeLine alone: RunStart prepares the one-line script before the clock
// starts, and the total is divided by rounds into nanoseconds per call.
void Synchronisation(const std::string& folder, int rounds) {
  Bench bench(folder);
  bench.Line("Comment", {"one line"});
  qm::RunStart(bench.engine());
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) qm::SynchroniseBeforeLine(bench.engine());
  double seconds = Seconds(start);
  std::printf("per-line synchronisation: %.0f ns\n", seconds * 1e9 / rounds);
}

// Times SkipToElse over an If whose block holds 10,000 Set Variable lines before End. Each round
// puts the position back to just after the If, so every call scans the same lines; the total
// becomes microseconds per skip.
void Skip(const std::string& folder, int rounds) {
  Bench bench(folder);
  bench.Line("Set Variable", {"X", "1"});
  bench.Line("If", {"X", "0", "2", "FALSE"});
  for (int i = 0; i < 10000; ++i) bench.Line("Set Variable", {"Y", std::to_string(i)});
  bench.Line("End", {});
  qm::RunStart(bench.engine());
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    bench.engine().run.stepping.position = 2;  // the "If" has just run
    qm::SkipToElse(bench.engine());
  }
  double seconds = Seconds(start);
  std::printf("skip over 10,000 lines: %.1f us\n", seconds * 1e6 / rounds);
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = argc > 1 ? std::atoi(argv[1]) : 300000;
  int syncRounds = argc > 2 ? std::atoi(argv[2]) : 1000000;
  // mkdtemp replaces the XXXXXX in place, so pattern then names the new folder; each case gets its
  // own subfolder, and the whole folder is removed at the end.
  std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  TightLoop(pattern + "/loop", iterations);
  Synchronisation(pattern + "/sync", syncRounds);
  Skip(pattern + "/skip", 200);
  std::filesystem::remove_all(pattern);
  return 0;
}
