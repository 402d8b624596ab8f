#include "run/control_commands.h"

#include <string>
#include <vector>

#include "script/engine.h"
#include "script/conditions.h"
#include "script/script_error.h"
#include "run/stepping.h"
#include "text/text.h"

namespace qm {
namespace {

void PushLoop(Engine& engine, LoopKind kind) { engine.run.stepping.loops.push_back(kind); }

// A loop line reached while no loop is open (a jump into the middle of a
// loop can do that) cannot know which loop it belongs to.
LoopKind InnermostLoop(Engine& engine) {
  const std::vector<LoopKind>& loops = engine.run.stepping.loops;
  if (loops.empty()) throw ScriptError("No loop is open at this line");
  return loops.back();
}

void PopLoop(Engine& engine) {
  InnermostLoop(engine);
  engine.run.stepping.loops.pop_back();
}

// Execution continues after the line that closes the loop / with the line
// that opens it.
void LeaveLoop(Engine& engine, LoopKind kind) {
  JumpPast(engine, FindForward(engine, CommandsOf(kind).closer));
}

void RestartLoop(Engine& engine, LoopKind kind) {
  JumpBackTo(engine, FindBackward(engine, CommandsOf(kind).opener));
}

ForEachLoop* FindForEach(Engine& engine, std::string_view variable) {
  for (ForEachLoop& loop : engine.run.stepping.forEachLoops) {
    if (SameText(loop.variable, variable, engine.Codes())) return &loop;
  }
  return nullptr;
}

// Drops the last "For Each" opened and deletes its loop variable.
void EndForEach(Engine& engine) {
  std::vector<ForEachLoop>& loops = engine.run.stepping.forEachLoops;
  if (loops.empty()) return;
  engine.variables.DeleteVariable(loops.back().variable);
  loops.pop_back();
}

// The next item of the list: leading delimiters dropped, then the text up
// to the next delimiter; without one, the whole rest, after which the rest
// is the delimiter itself (so that the next item is empty).
std::string TakeItem(std::string& rest, const std::string& delimiter) {
  if (!delimiter.empty()) {
    while (StartsWith(rest, delimiter)) rest.erase(0, delimiter.size());
  }
  size_t at = delimiter.empty() ? std::string::npos : rest.find(delimiter);
  if (at == std::string::npos) {
    std::string item = std::move(rest);
    rest = delimiter;
    return item;
  }
  std::string item = rest.substr(0, at);
  rest.erase(0, at + delimiter.size());
  return item;
}

}  // namespace

void IfCommand(ScriptLine& line) {
  if (!EvaluateCondition(line.engine, line.index)) line.engine.run.stepping.skipToElse = true;
}

void ElseIfCommand(ScriptLine& line) {
  SteppingState& stepping = line.engine.run.stepping;
  if (stepping.elseIfDue) {
    stepping.elseIfDue = false;
    IfCommand(line);
  } else {
    stepping.skipToEnd = true;
  }
}

void ElseCommand(ScriptLine& line) { line.engine.run.stepping.skipToEnd = true; }

void WhileCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  if (EvaluateCondition(engine, line.index)) {
    PushLoop(engine, LoopKind::kWhile);
  } else {
    LeaveLoop(engine, LoopKind::kWhile);
  }
}

void WendCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  RestartLoop(engine, LoopKind::kWhile);
  PopLoop(engine);
}

void RepeatCommand(ScriptLine& line) { PushLoop(line.engine, LoopKind::kRepeat); }

void UntilCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const bool done = EvaluateCondition(engine, line.index);
  PopLoop(engine);
  if (!done) RestartLoop(engine, LoopKind::kRepeat);
}

void ForEachCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string name = VariableNameOf(line.Raw(1));
  ForEachLoop* loop = FindForEach(engine, name);
  if (!loop) {
    PushLoop(engine, LoopKind::kForEach);
    loop = &engine.run.stepping.forEachLoops.emplace_back(
        ForEachLoop{name, line.Expanded(3), line.Expanded(2)});
  }
  const std::string item = TakeItem(loop->remaining, loop->delimiter);
  if (item.empty()) {
    LeaveLoop(engine, LoopKind::kForEach);
    PopLoop(engine);
    EndForEach(engine);
    return;
  }
  engine.variables.AssignVariable(name, item, "For Each Action");
}

void NextCommand(ScriptLine& line) { RestartLoop(line.engine, LoopKind::kForEach); }

void BreakCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const LoopKind loop = InnermostLoop(engine);
  LeaveLoop(engine, loop);
  if (loop == LoopKind::kForEach) EndForEach(engine);
  PopLoop(engine);
}

void ContinueCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const LoopKind loop = InnermostLoop(engine);
  // The opening line runs again: "While" and "Repeat" push again, so their
  // entry goes now; "For Each" finds its open loop and pushes nothing.
  if (loop != LoopKind::kForEach) PopLoop(engine);
  RestartLoop(engine, loop);
}

void GoToLabelCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  SteppingState& stepping = engine.run.stepping;
  stepping.position = engine.program.FindLabel(UpperCase(line.Raw(1), engine.Codes()));
  stepping.skipToElse = stepping.skipToEnd = stepping.elseIfDue = stepping.wizardMode = false;
}

void WizardLoopCommand(ScriptLine& line) {
  SteppingState& stepping = line.engine.run.stepping;
  stepping.wizardMode = true;
  stepping.wizardDirection = +1;
}

}  // namespace qm
