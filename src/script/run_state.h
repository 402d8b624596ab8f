// The interpreter's state for one run.
#ifndef QUILLMARK_SCRIPT_RUN_STATE_H
#define QUILLMARK_SCRIPT_RUN_STATE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/string_list.h"

namespace qm {

class CancelWatchdogs;

struct RunState {
  // Lines consumed; the current line is position - 1.
  size_t position = 0;
  bool skipToElse = false;
  bool skipToEnd = false;
  bool elseIfDue = false;
  bool wizardMode = false;
  int wizardDirection = 0;
  StringList loopStack;
  StringList forEachState;
  uint32_t lastPumpTick = 0;

  // Set once the first script line is about to run: engine message boxes
  // then carry the script's title instead of the wizard caption.
  bool started = false;
  bool ended = false;  // "Terminate Install" and its kin
  std::string title;   // TITLE as last synchronised
  bool logoOff = false;  // ZELKLOGO is "TRUE"

  StringList persistedVariables;

  // The window of the dialog shown without waiting, or 0: the owner of the
  // messages shown meanwhile.
  uintptr_t modelessWindow = 0;
  // The host form's cancel watchdogs; none until the host form registers
  // them, which it does before the run starts (run start keeps them).
  CancelWatchdogs* watchdogs = nullptr;

  // The 64-bit mode: "Win32", "x64" or "ia64" (see script/bitness.h).
  std::string platformWord = "Win32";

  // When DATE and TIME were last formatted (a second-resolution stamp).
  int64_t lastClockStamp = 0;
  bool clockStampValid = false;

  // One entry per script line: "SKIP", or for install actions "FALSE" until
  // the action runs in Windows Installer mode ("TRUE"). Built by the
  // compilation check.
  StringList executedLineFlags;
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
