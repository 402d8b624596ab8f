/*
 * Ends another program either by process, checking afterwards that no process of that file name
 * remains, or by posting close requests to a top-level window matched by title and class text.
 */
#include "commands/other_programs.h"

#include <optional>

#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr uint32_t kEndWaitMilliseconds = 3141;
constexpr int kClosePasses = 10;

std::optional<uint32_t> FindProcess(platform::Programs& apps, const std::string& exeName,
                                    const CodePage& cp) {
  for (const platform::RunningProcess& process : apps.Processes()) {
    // Compares the file-name part of each running executable, ignoring case by the engine's code
    // page; the first match wins.
    if (SameText(ExtractFileName(process.exeName), exeName, cp)) return process.id;
  }
  return std::nullopt;
}

// Whether no process of the name runs once the first one was ended.
bool EndProcessNamed(Engine& engine, const std::string& exeName) {
  platform::Programs& apps = engine.Machine().Programs();
  std::optional<uint32_t> id = FindProcess(apps, exeName, engine.Codes());
  if (!id) return true;
  // The 9x family offers no way to end another program from here.
  if (!engine.Machine().SystemInfo().Version().IsNT()) return false;
  if (!apps.EndProcess(*id, kEndWaitMilliseconds)) return false;
  // If a second process of the same name is still running, the answer is false even though the
  // first one ended.
  return !FindProcess(apps, exeName, engine.Codes());
}

}  // namespace

void TerminateProcessCommand(ScriptLine& line) {
  line.SetResult(2, BoolText(EndProcessNamed(line.engine, line.Expanded(1))));
}

void TerminateProgramCommand(ScriptLine& line) {
  const std::string title = line.Path(1);
  const std::string className = line.Path(2);
  if (title.empty() && className.empty()) return;
  platform::Programs& apps = line.engine.Machine().Programs();
  for (int pass = 0; pass < kClosePasses; ++pass) {
    for (const platform::TopLevelWindow& window : apps.TopLevelWindows()) {
      // find of an empty text returns 0, so an empty title or class matches any window.
      if (window.className.find(className) != std::string::npos &&
          window.title.find(title) != std::string::npos) {
        apps.PostClose(window.handle);
        // One window per pass; the next pass reads the list again, so a window that is still open
        // is asked again.
        break;
      }
    }
  }
}

}  // namespace qm
