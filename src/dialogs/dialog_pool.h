// The pool of wizard dialogs: one form per "Display Dialog" line, keyed by
// the line's 0-based index in decimal, loaded once before the script runs
// and prepared again before every display.
#ifndef QUILLMARK_DIALOGS_DIALOG_POOL_H
#define QUILLMARK_DIALOGS_DIALOG_POOL_H

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dialogs/dialog_model.h"
#include "script/worker_thread.h"

namespace qm {

class Engine;

// The control events that preparation itself sets off once the dialog is
// bound: the initial selection of tree views and check list boxes is written
// into their variables by the same handlers a user's click runs.
class DialogEventSink {
 public:
  virtual ~DialogEventSink() = default;
  virtual void TreeViewChange(DialogForm& form, Component& tree) = 0;
  virtual void CheckListBoxClick(DialogForm& form, Component& list) = 0;
  virtual void CheckListBoxClickCheck(DialogForm& form, Component& list) = 0;
};

class DialogPool {
 public:
  // Keys fold case with `cp`, the engine's code page.
  explicit DialogPool(const CodePage& cp) : cp_(&cp) {}

  struct Entry {
    std::string key;  // decimal line index, upper case
    std::unique_ptr<DialogForm> form;
  };

  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<Entry>& Entries() { return entries_; }
  const std::string& SupportFolder() const { return supportFolder_; }  // with "\"
  const std::string& SupportFolderBare() const { return supportFolderBare_; }

  // The caption template of `<form Hint>.<control Name>`, if one was stored.
  const std::string* CaptionTemplate(std::string_view key) const;
  // Stores the template unless one exists; returns the one in force.
  const std::string& StoreCaptionTemplate(std::string_view key, std::string text);

  std::string currentKey;  // the dialog shown now; empty when none
  int lastLeft = 0, lastTop = 0, lastWidth = 0, lastHeight = 0;
  bool recentre = true;
  // While set, every control event handler returns at once.
  bool preparing = false;
  // The form last unbound: hidden together with the dialog it gave way to.
  DialogForm* lastUnbound = nullptr;
  // The dialog on the screen: hidden when another one is shown.
  DialogForm* displayed = nullptr;
  // Set by InitDialogPool; without it preparation sets off no events.
  DialogEventSink* events = nullptr;
  // The worker a dialog in worker mode starts and follows.
  std::shared_ptr<WorkerThread> workerModeThread;

 private:
  friend void InitDialogPool(Engine& engine, const std::string& supportFolder);
  friend void FreeDialogPool(Engine& engine);

  const CodePage* cp_;
  std::vector<Entry> entries_;
  std::unique_ptr<DialogEventSink> ownEvents_;
  std::string supportFolder_;
  std::string supportFolderBare_;
  std::unordered_map<std::string, std::string> captionTemplates_;  // key in upper case
};

// Once, after the resource archive is unpacked and before any preload, in
// silent runs too.
void InitDialogPool(Engine& engine, const std::string& supportFolder);
// Loads the definition at `definitionPath` (and its rules file, the path
// with ".tulf" appended) into a new form under `key`; a key already in the
// pool gets a new form in its slot. Throws for a missing or invalid
// definition (the message is the designer's).
DialogForm& PreloadDialog(Engine& engine, const std::string& key,
                          const std::string& definitionPath);
DialogForm* FindDialog(Engine& engine, std::string_view key);
// At the end of the run: every form, the pool, the caption templates and
// the host's timers and watchdogs.
void FreeDialogPool(Engine& engine);

}  // namespace qm

#endif
