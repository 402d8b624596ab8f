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
  size_t line = engine.run.position - 1;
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

bool IsLoopOpener(std::string_view c) { return c == "While" || c == "Repeat" || c == "For Each"; }
bool IsLoopCloser(std::string_view c) { return c == "Wend" || c == "Until" || c == "Next"; }

std::string_view CloserOf(std::string_view opener) {
  if (opener == "While") return "Wend";
  if (opener == "Repeat") return "Until";
  return "Next";
}

std::string_view OpenerOf(std::string_view closer) {
  if (closer == "Wend") return "While";
  if (closer == "Until") return "Repeat";
  return "For Each";
}

// The matching scan; a loop met on the way is passed over by looking for its
// own closing (or opening) line first, so the wanted lines form a stack.
size_t MatchingScan(Engine& engine, std::string_view target, bool forward) {
  Scan scan(engine);
  size_t line = engine.run.position - 1;
  std::vector<std::string_view> wanted{target};
  while (true) {
    line = forward ? scan.Next(line) : scan.Previous(line);
    if (scan.Commented(line)) continue;
    const std::string_view c = scan.Command(line);
    if (c == wanted.back()) {
      wanted.pop_back();
      if (wanted.empty()) return line;
    } else if (forward && IsLoopOpener(c)) {
      wanted.push_back(CloserOf(c));
    } else if (!forward && IsLoopCloser(c)) {
      wanted.push_back(OpenerOf(c));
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
  engine.run.wizardMode = false;
  engine.run.position = end;  // the "End" is the next line executed
}

// Between the dialogs of a wizard loop only "Display Dialog" lines run: the
// stepping passes over everything else in the current direction. False when
// the loop has been left.
bool WizardStep(Engine& engine) {
  RunState& run = engine.run;
  const size_t current = run.position - 1;
  if (run.wizardDirection == 0) {
    LeaveWizardLoopAt(engine, WizardLoopEnd(engine, current));
    return false;
  }
  Scan scan(engine);
  size_t line = current;
  while (true) {
    line = run.wizardDirection > 0 ? scan.Next(line) : scan.Previous(line);
    if (IsPassedOver(engine.program, line)) continue;
    const std::string_view c = scan.Command(line);
    if (c == "Display Dialog") {
      run.position = line + 1;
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
  RunState& run = engine.run;
  const size_t count = engine.program.LineCount();
  do {
    ++run.position;
  } while (run.position < count && IsPassedOver(engine.program, run.position - 1));
}

}  // namespace

void SkipToElse(Engine& engine) {
  RunState& run = engine.run;
  const size_t line = CountingScan(engine, true);
  run.skipToElse = false;
  const std::string& c = engine.program.Command(line);
  run.position = line + 1;
  if (c == "Else If") {
    run.position = line;
    run.elseIfDue = true;
  } else if (c == "End") {
    run.position = line;
  }
}

void SkipToEnd(Engine& engine) {
  const size_t line = CountingScan(engine, false);
  engine.run.skipToEnd = false;
  engine.run.position = line;
}

size_t FindForward(Engine& engine, std::string_view target) {
  return MatchingScan(engine, target, true);
}

size_t FindBackward(Engine& engine, std::string_view target) {
  return MatchingScan(engine, target, false);
}

void JumpPast(Engine& engine, size_t line) { engine.run.position = line + 1; }

void JumpBackTo(Engine& engine, size_t line) { engine.run.position = line; }

bool ChooseNextLine(Engine& engine) {
  if (engine.run.wizardMode && engine.run.position > 0) return WizardStep(engine);
  NormalStep(engine);
  return true;
}

}  // namespace qm
