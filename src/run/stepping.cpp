#include "run/stepping.h"

#include <string>
#include <vector>

#include "script/engine.h"
#include "script/script_error.h"

namespace qm {
namespace {

// A cursor over the script for one scan: counts the lines it passes so that
// the user interface stays alive during long scans, and refuses to leave
// the script.
class Scan {
 public:
  explicit Scan(Engine& engine) : engine_(engine), program_(engine.program) {}

  // The line after / before `line`.
  size_t Next(size_t line) { return Step(line, +1); }
  size_t Previous(size_t line) { return Step(line, -1); }

  std::string_view Command(size_t line) const { return program_.Command(line); }
  bool Commented(size_t line) const { return program_.IsCommented(line); }

 private:
  size_t Step(size_t line, int direction) {
    if (direction < 0 ? line == 0 : line + 1 >= program_.LineCount()) {
      throw ScriptError(direction < 0 ? "The script has no matching line before this one"
                                      : "The script ends before the block of this line");
    }
    if (++scanned_ % kScanPumpLines == 0) engine_.Machine().MessageLoop().ProcessMessages(false);
    return direction < 0 ? line - 1 : line + 1;
  }

  Engine& engine_;
  const Program& program_;
  size_t scanned_ = 0;
};

// The counting scan of both skips; `stopsAtElse` lets "Else" and "Else If"
// end it too. Returns the index of the line it stopped on.
size_t CountingScan(Engine& engine, bool stopsAtElse) {
  Scan scan(engine);
  size_t line = engine.run.stepping.position - 1;
  int depth = 0;
  while (true) {
    line = scan.Next(line);
    const std::string_view c = scan.Command(line);
    const bool commented = scan.Commented(line);
    bool nested = false;
    if (!commented && (c == "If" || c == "Wizard Loop")) {
      ++depth;
      nested = true;
    }
    if (!commented && c == "End") {
      --depth;
      nested = depth >= 0;
    }
    const bool boundary = c == "End" || (stopsAtElse && (c == "Else" || c == "Else If"));
    if (boundary && depth <= 0 && !nested && !commented) return line;
  }
}

// In the order of LoopKind.
constexpr LoopCommands kLoopCommands[] = {
    {"While", "Wend"}, {"Repeat", "Until"}, {"For Each", "Next"}};

const LoopCommands* LoopOpenedBy(std::string_view command) {
  for (const LoopCommands& loop : kLoopCommands) {
    if (loop.opener == command) return &loop;
  }
  return nullptr;
}

const LoopCommands* LoopClosedBy(std::string_view command) {
  for (const LoopCommands& loop : kLoopCommands) {
    if (loop.closer == command) return &loop;
  }
  return nullptr;
}

// The matching scan; a loop met on the way is passed over by looking for its
// own closing (or opening) line first, so the wanted lines form a stack.
size_t MatchingScan(Engine& engine, std::string_view target, bool forward) {
  Scan scan(engine);
  size_t line = engine.run.stepping.position - 1;
  std::vector<std::string_view> wanted{target};
  while (true) {
    line = forward ? scan.Next(line) : scan.Previous(line);
    if (scan.Commented(line)) continue;
    const std::string_view c = scan.Command(line);
    if (c == wanted.back()) {
      wanted.pop_back();
      if (wanted.empty()) return line;
    } else if (const LoopCommands* loop = forward ? LoopOpenedBy(c) : LoopClosedBy(c)) {
      wanted.push_back(forward ? loop->closer : loop->opener);
    }
  }
}

// Lines that stepping never dispatches (but the script's last line).
bool IsPassedOver(const Program& program, size_t line) {
  return program.IsCommented(line) || program.Command(line) == "Ignore";
}

// The "End" that closes the wizard loop: the next one not commented out.
size_t WizardLoopEnd(Engine& engine, size_t from) {
  Scan scan(engine);
  size_t line = from;
  do {
    line = scan.Next(line);
  } while (scan.Commented(line) || scan.Command(line) != "End");
  return line;
}

void LeaveWizardLoopAt(Engine& engine, size_t end) {
  SteppingState& stepping = engine.run.stepping;
  stepping.wizardMode = false;
  stepping.position = end;  // the "End" is the next line executed
}

// Between the dialogs of a wizard loop only "Display Dialog" lines run: the
// stepping passes over everything else in the current direction. False when
// the loop has been left.
bool WizardStep(Engine& engine) {
  SteppingState& stepping = engine.run.stepping;
  const size_t current = stepping.position - 1;
  if (stepping.wizardDirection == 0) {
    LeaveWizardLoopAt(engine, WizardLoopEnd(engine, current));
    return false;
  }
  Scan scan(engine);
  size_t line = current;
  while (true) {
    line = stepping.wizardDirection > 0 ? scan.Next(line) : scan.Previous(line);
    if (IsPassedOver(engine.program, line)) continue;
    const std::string_view c = scan.Command(line);
    if (c == "Display Dialog") {
      stepping.position = line + 1;
      return true;
    }
    if (c == "End") {
      LeaveWizardLoopAt(engine, line);
      return false;
    }
    if (c == "Wizard Loop") {
      // Back on the first dialog leaves the loop.
      LeaveWizardLoopAt(engine, WizardLoopEnd(engine, line));
      return false;
    }
  }
}

void NormalStep(Engine& engine) {
  SteppingState& stepping = engine.run.stepping;
  const size_t count = engine.program.LineCount();
  do {
    ++stepping.position;
  } while (stepping.position < count && IsPassedOver(engine.program, stepping.position - 1));
}

}  // namespace

void SkipToElse(Engine& engine) {
  SteppingState& stepping = engine.run.stepping;
  const size_t line = CountingScan(engine, true);
  stepping.skipToElse = false;
  const std::string& c = engine.program.Command(line);
  stepping.position = line + 1;
  if (c == "Else If") {
    stepping.position = line;
    stepping.elseIfDue = true;
  } else if (c == "End") {
    stepping.position = line;
  }
}

void SkipToEnd(Engine& engine) {
  const size_t line = CountingScan(engine, false);
  engine.run.stepping.skipToEnd = false;
  engine.run.stepping.position = line;
}

const LoopCommands& CommandsOf(LoopKind kind) { return kLoopCommands[static_cast<size_t>(kind)]; }

size_t FindForward(Engine& engine, std::string_view target) {
  return MatchingScan(engine, target, true);
}

size_t FindBackward(Engine& engine, std::string_view target) {
  return MatchingScan(engine, target, false);
}

void JumpPast(Engine& engine, size_t line) { engine.run.stepping.position = line + 1; }

void JumpBackTo(Engine& engine, size_t line) { engine.run.stepping.position = line; }

bool ChooseNextLine(Engine& engine) {
  const SteppingState& stepping = engine.run.stepping;
  if (stepping.wizardMode && stepping.position > 0) return WizardStep(engine);
  NormalStep(engine);
  return true;
}

}  // namespace qm
