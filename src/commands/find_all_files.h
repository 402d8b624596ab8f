// "Find All Files": a search of a folder (and its sub-folders) for the files
// matching a mask, on the worker thread TFindAllFilesThread while the
// interpreter waits with the user interface alive.
#ifndef QUILLMARK_COMMANDS_FIND_ALL_FILES_H
#define QUILLMARK_COMMANDS_FIND_ALL_FILES_H

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "script/script_line.h"
#include "dialogs/worker_wait.h"

namespace qm {

class Engine;

// What a search reports while it runs, and whether it should stop.
struct SearchHooks {
  std::function<bool()> stopRequested;
  // At the start of each folder: the cycling step 0..100.
  std::function<void(int step)> folderStarted;
  // Before each file is taken: its path.
  std::function<void(const std::string& path)> fileFound;
};

// The search of folder F for mask M: for each sub-folder S of F in listing
// order, first (with `subfolders`) the search of F\S for M, then (with
// `folders`) F\S itself; after the sub-folders, every file of F matching M
// as F\name. `found` receives each path as it is found, so a stopped search
// leaves what it had. Folders are walked without recursion, and no deeper
// than a Windows path can reach.
void SearchFiles(platform::FileSystem& files, const std::string& folder, const std::string& mask,
                 bool subfolders, bool folders, const SearchHooks& hooks,
                 const std::function<void(std::string path)>& found);

// The names joined by "|"; a name holding a blank, a character below 32, a
// double quote or "|" is enclosed in double quotes with its quotes doubled. A
// list of one empty name is two double quotes.
std::string FileListText(const std::vector<std::string>& names);

// The worker: searches with file-system redirection switched off in 64-bit
// mode and reports each folder and file through the progress variables.
class TFindAllFilesThread : public WorkerThread {
 public:
  TFindAllFilesThread(Engine& engine, std::string pattern, bool subfolders, bool folders,
                      bool sixtyFourBitMode);
  // What was found so far, handed over once; safe while the search runs.
  std::vector<std::string> TakeFound();

 protected:
  void Execute() override;

 private:
  Engine& engine_;
  const std::string pattern_;
  const bool subfolders_;
  const bool folders_;
  const bool sixtyFourBitMode_;
  std::mutex mutex_;
  std::vector<std::string> found_;
};

// 1 pattern (folder\mask), 2 flag: sub-folders too, 3 flag: folders too,
// 4 result variable: the file list text, also after a cancel the script
// survives.
void FindAllFilesCommand(ScriptLine& line);

}  // namespace qm

#endif
