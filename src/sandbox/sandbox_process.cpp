/*
 * Gives the engine its own process on the sandbox machine: the module path and arguments come from
 * the host's /proc entries, translated into Windows paths and the machine's code page. Ending the
 * process runs the flush callback and then _exit, and close requests come from caught signals or a
 * steady-clock deadline set by SetTimeLimit. WindowsCommandLine rebuilds a quoted command line
 * from those parts.
 */
#include "sandbox/sandbox_process.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "sandbox/close_signals.h"
#include "sandbox/host_files.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

SandboxProcess::SandboxProcess(const MachinePaths& paths, Journal& journal,
                               std::function<void()> flush)
    : paths_(paths), journal_(journal), flush_(std::move(flush)) {}

std::string SandboxProcess::ModulePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A failed readlink gives an empty path; otherwise the host path is mapped to its Windows form.
  return ec ? std::string() : paths_.WindowsPath(exe.string());
}

// The cmdline file is NUL-separated with a final NUL: "a\0\0b\0" gives {"a", "", "b"}, since pos
// steps past the last NUL and no empty trailing argument is added.
std::vector<std::string> SandboxProcess::HostArguments() {
  const std::string all = ReadHostFile("/proc/self/cmdline").value_or("");
  std::vector<std::string> args;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\0', pos);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(pos, end - pos));
    pos = end + 1;
  }
  return args;
}

std::vector<std::string> SandboxProcess::Arguments() {
  auto host = HostArguments();
  std::vector<std::string> args;
  // Skips argv[0], the host program itself.
  for (size_t i = 1; i < host.size(); ++i) args.push_back(paths_.Cp().FromUtf8(host[i]));
  return args;
}

std::string SandboxProcess::CommandLine() { return WindowsCommandLine(ModulePath(), Arguments()); }

void SandboxProcess::TerminateSelf(int exitCode) {
  // _exit runs neither destructors nor atexit handlers, so flush_ is the only chance to save.
  if (flush_) flush_();
  ::_exit(exitCode);
}

std::optional<Process::CloseRequest> SandboxProcess::CloseRequested() {
  // A caught signal is reported before the deadline when both apply.
  if (const int signal = CaughtCloseSignal()) {
    return CloseRequest{signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM"
                                                                        : "signal " + std::to_string(signal),
                        ClosedBySignalExitCode(signal)};
  }
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
    return CloseRequest{"time limit", kTimeLimitExitCode};
  }
  return std::nullopt;
}

void SandboxProcess::SetTimeLimit(uint32_t seconds) {
  if (seconds == 0) {
    deadline_.reset();
  } else {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  }
}

bool SandboxProcess::EndThread(std::thread&, const std::function<bool()>&) { return false; }

void SandboxProcess::Note(std::string_view event, const NoteFields& fields) {
  journal_.Record(event, fields);
}

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = "\"" + program + "\"";
  for (const auto& arg : args) {
    line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
      line += arg;
      continue;
    }
    // Backslashes only need doubling before a quote, as the C runtime
    // parses them.
    line += '"';
    size_t slashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // A run of backslashes is doubled and one more added when a quote follows, and left alone
      // otherwise: `a "b"` becomes `"a \"b\""`, and a trailing backslash is doubled before the
      // closing quote.
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace qm::platform::sandbox
