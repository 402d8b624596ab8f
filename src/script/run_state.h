// The interpreter's state for one run, by concern. What only a subsystem
// uses lives with that subsystem (the dialogs' and the install actions' run
// state).
#ifndef QUILLMARK_SCRIPT_RUN_STATE_H
#define QUILLMARK_SCRIPT_RUN_STATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/variable_store.h"
#include "text/string_list.h"

namespace qm {

// What the per-line synchronisation keeps from one line to the next.
struct SyncState {
  std::vector<std::string> values;  // the variables it reads, reused buffers
  TVariableManager::LookupCache lookup;
  uint32_t clockTick = 0;
  int64_t clockStamp = 0;
  bool clockValid = false;
  std::string date, time;
  // What the cache folder was found for.
  bool cacheKnown = false;
  bool cacheAllUsers = false;
  std::string cacheOverride, cacheProduct, cacheRevision, cacheTitle;
  std::string uninstallLink, engineCache;
  std::string title;     // TITLE as last synchronised
  bool logoOff = false;  // ZELKLOGO is "TRUE"
  // OVERRIDECACHE as last applied.
  std::string appliedCacheOverride;
};

// The kinds of loop the interpreter keeps open.
enum class LoopKind { kWhile, kRepeat, kForEach };

// An open "For Each": its loop variable, the part of the list not yet taken
// and the delimiter between the items.
struct ForEachLoop {
  std::string variable;
  std::string remaining;
  std::string delimiter;
};

// Where the interpreter is in the script and how it moves on from there.
struct SteppingState {
  // Lines consumed; the current line is position - 1.
  size_t position = 0;
  bool skipToElse = false;
  bool skipToEnd = false;
  bool elseIfDue = false;
  bool wizardMode = false;
  int wizardDirection = 0;
  std::vector<LoopKind> loops;            // innermost last
  std::vector<ForEachLoop> forEachLoops;  // in the order they were opened
  uint32_t lastPumpTick = 0;
};

// What the script chose for the rest of the run.
struct ScriptChoices {
  // The 64-bit mode: "Win32", "x64" or "ia64" (see script/bitness.h).
  std::string platformWord = "Win32";
  // Seconds a download may stall (ZELK_TIMEOUT).
  int downloadTimeout = 10;
  // The variables the selections file keeps.
  StringList persistedVariables;
};

struct RunState {
  // Set once the first script line is about to run: engine message boxes
  // then carry the script's title instead of the wizard caption.
  bool started = false;
  bool ended = false;  // "Terminate Install" and its kin
  // The user closes the setup from outside (see script/close_request.h).
  bool closing = false;

  SteppingState stepping;
  SyncState sync;
  ScriptChoices choices;
};

// The random generator of "Mathematics" (seeded, set and drawn). It lives as
// long as the engine, is shared by every "Mathematics" line and is zero until
// a script seeds it.
struct MathRandomState {
  int32_t multiplier = 0;
  int32_t increment = 0;
  int32_t state = 0;
};

}  // namespace qm

#endif
