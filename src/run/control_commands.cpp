#include "run/control_commands.h"

#include <string>

#include "script/engine.h"
#include "script/conditions.h"
#include "script/script_error.h"
#include "run/stepping.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr std::string_view kWhile = "While";
constexpr std::string_view kRepeat = "Repeat";
constexpr std::string_view kForEach = "For Each";

void PushLoop(Engine& engine, std::string_view kind) { engine.run.loopStack.emplace_back(kind); }

// A loop line reached while no loop is open (a jump into the middle of a
// loop can do that) cannot know which loop it belongs to.
const std::string& InnermostLoop(Engine& engine) {
  if (engine.run.loopStack.empty()) throw ScriptError("No loop is open at this line");
  return engine.run.loopStack.back();
}

void PopLoop(Engine& engine) {
  InnermostLoop(engine);
  engine.run.loopStack.pop_back();
}

// The for-each state holds triples: variable name, remaining list, delimiter.
constexpr size_t kTriple = 3;

std::optional<size_t> FindTriple(const RunState& run, std::string_view name, const CodePage& cp) {
  for (size_t i = 0; i + kTriple <= run.forEachState.size(); i += kTriple) {
    if (SameText(run.forEachState[i], name, cp)) return i;
  }
  return std::nullopt;
}

// Drops the last triple and deletes its loop variable.
void EndForEach(Engine& engine) {
  StringList& state = engine.run.forEachState;
  if (state.size() < kTriple) return;
  engine.variables.DeleteVariable(state[state.size() - kTriple]);
  state.resize(state.size() - kTriple);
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
  if (!EvaluateCondition(line.engine, line.index)) line.engine.run.skipToElse = true;
}

void ElseIfCommand(ScriptLine& line) {
  RunState& run = line.engine.run;
  if (run.elseIfDue) {
    run.elseIfDue = false;
    IfCommand(line);
  } else {
    run.skipToEnd = true;
  }
}

void ElseCommand(ScriptLine& line) { line.engine.run.skipToEnd = true; }

void WhileCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  if (EvaluateCondition(engine, line.index)) {
    PushLoop(engine, kWhile);
  } else {
    JumpPast(engine, FindForward(engine, "Wend"));
  }
}

void WendCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  JumpBackTo(engine, FindBackward(engine, kWhile));
  PopLoop(engine);
}

void RepeatCommand(ScriptLine& line) { PushLoop(line.engine, kRepeat); }

void UntilCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const bool done = EvaluateCondition(engine, line.index);
  PopLoop(engine);
  if (!done) JumpBackTo(engine, FindBackward(engine, kRepeat));
}

void ForEachCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  RunState& run = engine.run;
  const std::string name = VariableNameOf(line.Raw(1));
  std::optional<size_t> triple = FindTriple(run, name, engine.Codes());
  if (!triple) {
    PushLoop(engine, kForEach);
    triple = run.forEachState.size();
    run.forEachState.push_back(name);
    run.forEachState.push_back(line.Expanded(3));
    run.forEachState.push_back(line.Expanded(2));
  }
  std::string rest = run.forEachState[*triple + 1];
  const std::string item = TakeItem(rest, run.forEachState[*triple + 2]);
  run.forEachState[*triple + 1] = std::move(rest);
  if (item.empty()) {
    JumpPast(engine, FindForward(engine, "Next"));
    PopLoop(engine);
    EndForEach(engine);
    return;
  }
  engine.variables.AssignVariable(name, item, "For Each Action");
}

void NextCommand(ScriptLine& line) { JumpBackTo(line.engine, FindBackward(line.engine, kForEach)); }

void BreakCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string loop = InnermostLoop(engine);
  if (loop == kWhile) {
    JumpPast(engine, FindForward(engine, "Wend"));
  } else if (loop == kRepeat) {
    JumpPast(engine, FindForward(engine, "Until"));
  } else {
    JumpPast(engine, FindForward(engine, "Next"));
    EndForEach(engine);
  }
  PopLoop(engine);
}

void ContinueCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string loop = InnermostLoop(engine);
  // The opening line runs again: "While" and "Repeat" push again, so their
  // entry goes now; "For Each" finds its triple and pushes nothing.
  if (loop != kForEach) PopLoop(engine);
  JumpBackTo(engine, FindBackward(engine, loop));
}

void GoToLabelCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  RunState& run = engine.run;
  run.position = engine.program.FindLabel(UpperCase(line.Raw(1), engine.Codes()));
  run.skipToElse = run.skipToEnd = run.elseIfDue = run.wizardMode = false;
}

void WizardLoopCommand(ScriptLine& line) {
  line.engine.run.wizardMode = true;
  line.engine.run.wizardDirection = +1;
}

}  // namespace qm
