/*
 * Walks a folder tree without recursion, keeping a stack of Frames whose top is the folder being
 * listed. Each matching file, and optionally each folder, goes to a callback as soon as it is met.
 * TFindAllFilesThread runs that walk on a worker thread, reports progress through the hooks and
 * collects paths under a mutex. FindAllFilesCommand waits for the worker, rethrows any failure it
 * stored, and stores the list joined by FileListText unless the run has ended.
 */
#include "commands/find_all_files.h"

#include <memory>

#include "script/engine.h"
#include "script/bitness.h"
#include "script/progress.h"
#include "text/win_path.h"

namespace qm {
namespace {

// The longest path Windows can open; a folder below it cannot be searched,
// and a loop of links ends there.
constexpr size_t kMaxPathLength = 32767;

bool IsFolder(const platform::DirectoryEntry& entry) {
  return (entry.attributes & platform::kAttrDirectory) != 0;
}

// One folder of the walk: its sub-folders are taken one by one; when they
// are done, its files follow and then, with `folders`, its own path.
struct Frame {
  std::string folder;
  std::vector<platform::DirectoryEntry> entries;
  size_t next = 0;
};

// Bytes are compared unsigned, so blanks and control characters need quotes while bytes above 127
// do not.
bool NeedsQuotes(const std::string& name) {
  for (unsigned char c : name) {
    if (c <= ' ' || c == '"' || c == '|') return true;
  }
  return false;
}

}  // namespace

void SearchFiles(platform::FileSystem& files, const std::string& folder, const std::string& mask,
                 bool subfolders, bool folders, const SearchHooks& hooks,
                 const std::function<void(std::string path)>& found) {
  auto stop = [&hooks] { return hooks.stopRequested && hooks.stopRequested(); };
  int step = 0;
  std::vector<Frame> stack;
  auto enter = [&](std::string path) {
    if (hooks.folderStarted) hooks.folderStarted(step);
    // The step runs 0, 1, ..., 100 and then starts again at 0.
    step = step == 100 ? 0 : step + 1;
    std::vector<platform::DirectoryEntry> entries = files.SearchEntries(path + "\\", mask);
    stack.push_back({std::move(path), std::move(entries), 0});
  };
  enter(folder);
  while (!stack.empty() && !stop()) {
    // Read again on each pass, since enter() pushes onto the vector and can move the frames, which
    // would leave an older reference stale.
    Frame& frame = stack.back();
    if (frame.next < frame.entries.size() && IsFolder(frame.entries[frame.next])) {
      const platform::DirectoryEntry& entry = frame.entries[frame.next++];
      if (entry.name == "." || entry.name == "..") continue;
      std::string sub = frame.folder + "\\" + entry.name;
      if (subfolders && sub.size() < kMaxPathLength) {
        enter(std::move(sub));
      } else if (folders) {
        found(std::move(sub));
      }
      // The new frame is now on top, so a sub-folder is searched to the end before its parent's
      // next entry.
      continue;
    }
    // The sub-folders come first in the entries; the rest are the files.
    for (; frame.next < frame.entries.size(); ++frame.next) {
      if (stop()) return;
      const platform::DirectoryEntry& entry = frame.entries[frame.next];
      if (IsFolder(entry)) continue;
      std::string path = frame.folder + "\\" + entry.name;
      if (hooks.fileFound) hooks.fileFound(path);
      found(std::move(path));
    }
    std::string done = std::move(frame.folder);
    stack.pop_back();
    // The starting folder pops last and is never reported; every other folder is reported after
    // its contents.
    if (folders && !stack.empty()) found(std::move(done));
  }
}

std::string FileListText(const std::vector<std::string>& names) {
  // Only a lone empty name is quoted; among other names an empty one adds nothing between the
  // bars, so {"", "a"} gives |a.
  if (names.size() == 1 && names.front().empty()) return "\"\"";
  size_t size = names.size();
  // Reserves one bar and two quotes per name; doubled inner quotes can make the string grow past
  // this.
  for (const std::string& name : names) size += name.size() + 2;
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += '|';
    const std::string& name = names[i];
    if (!NeedsQuotes(name)) {
      text += name;
      continue;
    }
    text += '"';
    for (char c : name) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

TFindAllFilesThread::TFindAllFilesThread(Engine& engine, std::string pattern, bool subfolders,
                                         bool folders, bool sixtyFourBitMode)
    : engine_(engine),
      pattern_(std::move(pattern)),
      subfolders_(subfolders),
      folders_(folders),
      sixtyFourBitMode_(sixtyFourBitMode) {}

std::vector<std::string> TFindAllFilesThread::TakeFound() {
  std::lock_guard lock(mutex_);
  // Moving out leaves found_ empty, so paths found after this call start a new list.
  return std::move(found_);
}

void TFindAllFilesThread::Execute() {
  // Redirection is a switch of each thread: this one's for its lifetime.
  FileRedirectionGuard guard(engine_.FileSystem(), sixtyFourBitMode_);
  SearchHooks hooks;
  hooks.stopRequested = [this] { return TerminateRequested(); };
  hooks.folderStarted = [this](int step) { ReportProgress(engine_, "$IGNORE$", 0, 100, step); };
  hooks.fileFound = [this](const std::string& path) { ReportProgress(engine_, path, 0, 0, -1); };
  // With a pattern such as C:\Data\*.txt, the folder C:\Data is searched for the mask *.txt.
  SearchFiles(engine_.FileSystem(), ExcludeTrailingBackslash(ExtractFilePath(pattern_)),
              ExtractFileName(pattern_), subfolders_, folders_, hooks, [this](std::string path) {
                // Locked because the waiting thread may call TakeFound while the search is still
                // appending.
                std::lock_guard lock(mutex_);
                found_.push_back(std::move(path));
              });
}

void FindAllFilesCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  auto worker =
      std::make_shared<TFindAllFilesThread>(engine, line.DoublyExpandedPath(1), line.Flag(2),
                                            line.Flag(3), SixtyFourBitModeActive(engine));
  WorkerWaitOptions options;
  options.cancelTag = "Cancel at Find-Files Time";
  options.watchdog = "tfafTimer";
  options.copyDelegateTick = true;
  WaitOutcome outcome = WaitForWorker(engine, *worker, options);
  // A failure the worker stored is thrown here, on the script's own thread.
  if (std::exception_ptr failure = worker->Failure()) std::rethrow_exception(failure);
  // A cancel that ends the run leaves the result as it was.
  if (outcome == WaitOutcome::kRunEnded) return;
  line.SetResult(4, FileListText(worker->TakeFound()));
}

}  // namespace qm
