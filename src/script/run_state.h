// The interpreter's state for one run.
#ifndef QUILLMARK_SCRIPT_RUN_STATE_H
#define QUILLMARK_SCRIPT_RUN_STATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/variable_store.h"
#include "text/string_list.h"

namespace qm {

class CancelWatchdogs;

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
};

struct RunState {
  // Lines consumed; the current line is position - 1.
  size_t position = 0;
  bool skipToElse = false;
  bool skipToEnd = false;
  bool elseIfDue = false;
  bool wizardMode = false;
  int wizardDirection = 0;
  StringList loopStack;     // "While", "Repeat", "For Each"; innermost last
  StringList forEachState;  // triples: variable, remaining list, delimiter
  uint32_t lastPumpTick = 0;

  // Set once the first script line is about to run: engine message boxes
  // then carry the script's title instead of the wizard caption.
  bool started = false;
  bool ended = false;    // "Terminate Install" and its kin
  std::string title;     // TITLE as last synchronised
  bool logoOff = false;  // ZELKLOGO is "TRUE"

  // OVERRIDECACHE as last applied.
  std::string appliedCacheOverride;
  // Seconds a download may stall (ZELK_TIMEOUT).
  int downloadTimeout = 10;

  StringList persistedVariables;

  // The window of the dialog shown without waiting, or 0: the owner of the
  // messages shown meanwhile; and the progress it showed last.
  uintptr_t modelessWindow = 0;
  std::string modelessProgressText;
  int64_t modelessProgress = 0;
  // The host form's cancel watchdogs; none until the host form registers
  // them, which it does before the run starts (run start keeps them).
  CancelWatchdogs* watchdogs = nullptr;

  // The 64-bit mode: "Win32", "x64" or "ia64" (see script/bitness.h).
  std::string platformWord = "Win32";

  SyncState sync;

  // One entry per script line: "SKIP", or for install actions "FALSE" until
  // the action runs in Windows Installer mode ("TRUE"). Built by the
  // compilation check.
  StringList executedLineFlags;

  // Windows Installer properties the script set, in order: name, value,
  // name, value ... (line breaks as "$NEWLINE$"); a later pair for a name
  // does not remove an earlier one. Kept for the whole run.
  StringList runProperties;
  // Rows still to be written into the package database's Property table;
  // emptied once they are written.
  StringList pendingPropertyNames;
  StringList pendingPropertyValues;
};

// The random generator of "Mathematics" (operations 13 to 15). It lives as
// long as the engine, is shared by every "Mathematics" line and is zero until
// a script seeds it.
struct MathRandomState {
  int32_t multiplier = 0;
  int32_t increment = 0;
  int32_t state = 0;
};

}  // namespace qm

#endif
