/*
 * Checks a program statically in five passes: block nesting, labels, persisted variables,
 * parameters and definedness, then wizard-loop contents. Each pass walks every line from index 0,
 * and the first failing pass ends the check. ScriptChecker keeps the pass state and inherits
 * LineCheck. Per-command rules from the registry rows are free functions that see the check only
 * through LineCheck. A rule fails by throwing LineFailure from Require, and Run turns that into a
 * CheckResult naming the current line. Earlier passes feed later ones: labels and persisted names
 * are gathered before pass 4 uses them.
 */
#include "run/compile_check.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engines/install_run_state.h"
#include "run/basic_commands.h"
#include "run/predefined_variables.h"
#include "script/command_info.h"
#include "script/engine.h"
#include "script/expression.h"
#include "script/program.h"
#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

// Example: ("missing parameter", 2) gives "missing parameter 2".
std::string Numbered(std::string_view text, int n) {
  return std::string(text) + " " + std::to_string(n);
}

// The name part (after the last backslash or colon) holds none of the
// characters Windows forbids in names; the empty text passes.
bool IsLegalFileName(std::string_view text) {
  // Only backslash and colon split off the name, so "C:\dir\a?b" is checked as "a?b" and fails,
  // and "dir/x" fails on its slash.
  size_t start = text.find_last_of("\\:");
  std::string_view name = start == std::string_view::npos ? text : text.substr(start + 1);
  return name.find_first_of("/*?\"<>|") == std::string_view::npos;
}

// Holds the state of all five passes; line_ is shared with the rules through LineCheck.
class ScriptChecker : public LineCheck {
 public:
  ScriptChecker(const Program& program, const CommandRegistry& commands, const CodePage& codes,
                StringList* flags)
      : LineCheck(program, codes), commands_(commands), flags_(flags) {}

  // Labels and PersistedVariables run before Parameters so that forward "GoTo Label" targets and
  // persisted names used above their "Set Variable" line count as known.
  CheckResult Run() {
    // Every line starts as "SKIP", whatever the outcome; pass 4 marks lines with an install action
    // "FALSE".
    if (flags_) flags_->assign(program_.LineCount(), "SKIP");
    for (auto pass :
         {&ScriptChecker::Blocks, &ScriptChecker::Labels, &ScriptChecker::PersistedVariables,
          &ScriptChecker::Parameters, &ScriptChecker::WizardLoops}) {
      // Each pass loops from line_, so it must be reset before every pass.
      line_ = 0;
      try {
        // Only Blocks returns false, for an unbalanced script, and then it has set unclosedLine_
        // and unbalanced_. Every other failure arrives as an exception at line_.
        if (!(this->*pass)()) return {false, unclosedLine_, unbalanced_};
      } catch (const LineFailure& failure) {
        return {false, line_, failure.reason};
      } catch (const ScriptError& error) {
        // A parameter read past the end of the block: the script is malformed.
        return {false, line_, error.what()};
      }
    }
    // The default result: ok, with no line and no reason.
    return {};
  }

 private:
  enum Kind { kIf, kWhile, kRepeat, kForEach, kKinds };
  using Depths = std::array<int, kKinds>;
  // depths is a snapshot of depth_ taken before the block's own kind is incremented.
  struct OpenBlock {
    Depths depths;  // of every kind when the block was opened
    size_t line;
  };
  static constexpr const char* kKindNames[kKinds] = {"\"If\"", "\"While\"", "\"Repeat\"",
                                                     "\"For Each\""};

  size_t Lines() const { return program_.LineCount(); }
  const std::string& Command() const { return program_.Command(line_); }
  bool Commented() const { return program_.IsCommented(line_); }
  const CommandInfo* Row() const { return commands_.Find(Command()); }

  // ---- pass 1: blocks -------------------------------------------------

  void Open(Kind kind) {
    // Example: an If at depth {0,0,0,0} stores {0,0,0,0}, and a While inside it stores {1,0,0,0}.
    // An "End" of the If before the "Wend" leaves depth_ at {0,1,0,0}, which differs from the
    // stored {0,0,0,0}, so Close fails.
    ++opened_[kind];
    stacks_[kind].push_back({depth_, line_});
    ++depth_[kind];
  }

  // The block closed must have been opened with every other kind of block
  // at the depth it has now: no block may straddle another's end.
  void Close(Kind kind) {
    ++closed_[kind];
    --depth_[kind];
    Require(!stacks_[kind].empty(), std::string("no open ") + kKindNames[kind] + " block to close");
    Require(stacks_[kind].back().depths == depth_,
            std::string("closes a ") + kKindNames[kind] + " block across another block's end");
    stacks_[kind].pop_back();
  }

  // Compares counts, not stacks: any loop opened on an earlier line and not yet closed counts as
  // open.
  bool AnyLoopOpen() const {
    return opened_[kWhile] != closed_[kWhile] || opened_[kRepeat] != closed_[kRepeat] ||
           opened_[kForEach] != closed_[kForEach];
  }

  void Block(BlockRole role) {
    switch (role) {
      case BlockRole::kOpensIf:
        // After an If opens, the next If-closing line goes through the If stack instead of closing
        // the wizard loop.
        wizard_ = false;
        Open(kIf);
        break;
      case BlockRole::kOpensWizard:
        // Counted with the If blocks but kept off their stack: its "End"
        // closes it without being matched.
        ++opened_[kIf];
        wizard_ = true;
        wizardLine_ = line_;
        break;
      case BlockRole::kClosesIf:
        if (wizard_) {
          ++closed_[kIf];
          wizard_ = false;
        } else {
          Close(kIf);
        }
        break;
      case BlockRole::kLoopJump:
        Require(AnyLoopOpen(), "outside every loop");
        break;
      case BlockRole::kOpensWhile:
        Open(kWhile);
        break;
      case BlockRole::kClosesWhile:
        Close(kWhile);
        break;
      case BlockRole::kOpensRepeat:
        Open(kRepeat);
        break;
      case BlockRole::kClosesRepeat:
        Close(kRepeat);
        break;
      case BlockRole::kOpensForEach: {
        // Loop variables compare without regard to case, so nested "For Each" lines cannot share
        // one. This list serves pass 1 only; pass 4 keeps its own in LineCheck.
        std::string name = Parameter(1);
        Require(IndexOfText(openForEach_, name, codes_) < 0,
                "the loop variable " + name + " is already the variable of an open loop");
        openForEach_.push_back(name);
        Open(kForEach);
        break;
      }
      case BlockRole::kClosesForEach:
        Close(kForEach);
        if (!openForEach_.empty()) openForEach_.pop_back();
        break;
      case BlockRole::kNone:
      case BlockRole::kBranch:
        break;
    }
  }

  // Commented lines and commands without a registry row play no part in nesting.
  bool Blocks() {
    for (; line_ < Lines(); ++line_) {
      if (Commented()) continue;
      if (const CommandInfo* row = Row()) Block(row->block);
    }
    // Reports the first kind whose open and close counts differ, in the order If, While, Repeat,
    // For Each.
    for (int kind = kIf; kind < kKinds; ++kind) {
      if (opened_[kind] == closed_[kind]) continue;
      unbalanced_ = std::string(kKindNames[kind]) + " blocks opened " +
                    std::to_string(opened_[kind]) + " times, closed " +
                    std::to_string(closed_[kind]) + " times";
      unclosedLine_ = UnclosedLine(static_cast<Kind>(kind));
      return false;
    }
    return true;
  }

  // For the reader of the failure: the innermost block of the kind that is
  // still open (a wizard loop counts with the If blocks), when one is.
  std::optional<size_t> UnclosedLine(Kind kind) const {
    std::optional<size_t> line;
    if (!stacks_[kind].empty()) line = stacks_[kind].back().line;
    if (kind == kIf && wizard_ && (!line || wizardLine_ > *line)) line = wizardLine_;
    return line;
  }

  // ---- pass 2: labels, commented lines included ----------------------

  bool Labels() {
    // Commented lines count here, and names are upper-cased, so "start" and "START" are a
    // duplicate.
    labels_.clear();
    for (; line_ < Lines(); ++line_) {
      if (Command() != "Label") continue;
      std::string name = UpperCase(Parameter(1), codes_);
      Require(!HasLabel(name), "the label " + Parameter(1) + " is defined twice");
      labels_.push_back(name);
    }
    return true;
  }

  // ---- pass 3: persisted variables count from the first line ---------

  bool PersistedVariables() {
    // Commented lines count here too. Defining these before pass 4 makes them known from the first
    // line on.
    for (; line_ < Lines(); ++line_) {
      if (Command() != "Set Variable") continue;
      const SetVariableTarget target = SplitPersistMarker(Parameter(1));
      if (target.persist) Define(target.name);
    }
    return true;
  }

  // ---- pass 4: parameters and definedness -----------------------------

  void CheckLine(const CommandInfo& row) {
    // Only when the caller asked for flags, which CheckProgram allows to be null.
    if (row.install.action && flags_) (*flags_)[line_] = "FALSE";
    for (int n : row.required.All()) RequireParameter(n);
    // Result variables are defined before the row's own rule runs, so that rule already sees them.
    for (int n : row.results.All()) DefineParameter(n);
    if (row.check) row.check(*this);
  }

  bool Parameters() {
    // Non-reserved predefined variables exist before the first line.
    for (const PredefinedVariable& v : PredefinedVariables()) {
      if (!v.IsReserved()) Define(v.name);
    }
    for (; line_ < Lines(); ++line_) {
      if (Commented()) continue;
      if (const CommandInfo* row = Row()) CheckLine(*row);
    }
    return true;
  }

  // ---- pass 5: a wizard loop holds dialogs only ------------------------

  bool WizardLoops() {
    // The region runs from "Wizard Loop" to the next uncommented "End". Any other command inside
    // it fails, so an If inside the region fails too.
    bool inside = false;
    for (; line_ < Lines(); ++line_) {
      if (Commented()) continue;
      const std::string& c = Command();
      if (!inside) {
        inside = c == "Wizard Loop";
      } else if (c == "End") {
        inside = false;
      } else {
        Require(c == "Display Dialog" || c == "Comment" || c == "Ignore",
                "a wizard loop holds only \"Display Dialog\" lines");
      }
    }
    return true;
  }

  const CommandRegistry& commands_;
  // May be null; every write checks it first.
  StringList* flags_;
  StringList openForEach_;
  bool wizard_ = false;
  size_t wizardLine_ = 0;
  std::string unbalanced_;
  std::optional<size_t> unclosedLine_;
  Depths depth_{}, opened_{}, closed_{};
  std::array<std::vector<OpenBlock>, kKinds> stacks_;
};

}  // namespace

// Each check gets its own defined_ table, so the engine's variable store is never touched.
LineCheck::LineCheck(const Program& program, const CodePage& codes)
    : program_(program), codes_(codes), defined_(codes) {}

// Reads parameter n of line_, the line the current pass is on.
std::string LineCheck::Parameter(int n) const {
  return program_.GetParameter(program_.Identifier(line_), n);
}

void LineCheck::Require(bool condition, std::string_view reason) {
  // Caught in ScriptChecker::Run, which reports line_ as the failing line.
  if (!condition) throw LineFailure{std::string(reason)};
}

void LineCheck::RequireParameter(int n) {
  Require(!Parameter(n).empty(), Numbered("missing parameter", n));
}

void LineCheck::Define(std::string_view name) {
  // Empty names are ignored, and a name already defined keeps its entry; new names are stored
  // upper-cased.
  if (!name.empty() && !defined_.Exists(name)) defined_.SetValue(UpperCase(name, codes_), "");
}

void LineCheck::DefineParameter(int n) { Define(Parameter(n)); }

void LineCheck::Undefine(std::string_view name) { defined_.Delete(name); }

bool LineCheck::IsDefined(std::string_view name) const { return defined_.Exists(name); }

bool LineCheck::HasLabel(std::string_view name) const {
  // Stored label names are upper-cased, so callers upper-case the name they look up.
  return IndexOfText(labels_, name, codes_) >= 0;
}

namespace {

// A variable the line reads must exist by now.
void RequireDefined(LineCheck& check, std::string_view name) {
  check.Require(check.IsDefined(name),
                "the variable " + std::string(name) + " is used before any line creates it");
}

}  // namespace

void CheckWebMediaBlock(LineCheck& check) {
  std::string name = check.Parameter(1);
  check.Require(IsLegalFileName(name), "the block name " + name + " is not a legal file name");
  // An empty name passes the file-name test and then needs no parameter 2.
  if (!name.empty()) check.RequireParameter(2);
}

void CheckSetVariable(LineCheck& check) {
  // The persist marker and its flag are cut off, so only the bare name is defined.
  const std::string name = SplitPersistMarker(check.Parameter(1)).name;
  check.Require(!name.empty(), "missing variable name");
  check.Define(name);
}

void CheckMathematics(LineCheck& check) {
  std::string operation = check.Parameter(3);
  // Operations "13" and "14" are the only ones that need no parameter 4.
  if (operation != "13" && operation != "14") check.RequireParameter(4);
}

void CheckParseString(LineCheck& check) {
  check.Require(!check.Parameter(3).empty() || !check.Parameter(4).empty(),
                "neither result parameter 3 nor 4 is given");
}

void CheckEvaluateExpression(LineCheck& check) {
  check.Require(IsValidExpression(check.Parameter(1)),
                "the expression " + check.Parameter(1) + " is not valid");
}

void CheckSystemRestore(LineCheck& check) {
  // Parameter 3 is required and defined only when parameter 1 is true.
  if (!IsTrue(check.Parameter(1))) return;
  check.RequireParameter(3);
  check.DefineParameter(3);
}

void CheckChangedVariable(LineCheck& check) { RequireDefined(check, check.Parameter(1)); }

void CheckGoToLabel(LineCheck& check) {
  // The labels come from pass 2, so a jump to a later line passes.
  check.Require(check.HasLabel(UpperCase(check.Parameter(1), check.Codes())),
                "no label " + check.Parameter(1));
}

void CheckForEach(LineCheck& check) {
  check.RequireParameter(1);
  // The name must not exist yet; after CheckNext removes it, a later "For Each" may reuse it.
  std::string name = UpperCase(VariableNameOf(check.Parameter(1)), check.Codes());
  check.Require(!check.IsDefined(name),
                "the loop variable " + name + " exists already; a loop creates its own");
  check.Define(name);
  check.ForEachVariables().push_back(name);
}

void CheckNext(LineCheck& check) {
  StringList& open = check.ForEachVariables();
  // A "Next" with no open loop variable changes nothing.
  if (open.empty()) return;
  check.Undefine(open.back());
  open.pop_back();
}

void CheckCondition(LineCheck& check) {
  check.RequireParameter(1);
  if (check.Parameter(2) == "5") return;  // "is defined" asks, it does not use
  RequireDefined(check, VariableNameOf(check.Parameter(1)));
  // Whatever StripDollars leaves of parameter 3, when anything, must name a defined variable.
  std::string reference = StripDollars(check.Parameter(3));
  if (!reference.empty()) RequireDefined(check, reference);
}

void CheckDisplayDialog(LineCheck& check) {
  std::string bound = check.Parameter(4);
  if (!bound.empty()) RequireDefined(check, VariableNameOf(bound));
}

void CheckDeleteFiles(LineCheck& check) {
  check.Require(IsTrue(check.Parameter(3)) || IsTrue(check.Parameter(4)),
                "neither parameter 3 nor 4 is true");
}

CheckResult CheckProgram(const Program& program, const CommandRegistry& commands,
                         const CodePage& codes, StringList* executedLineFlags) {
  // A fresh checker per call, so no state carries over between checks.
  return ScriptChecker(program, commands, codes, executedLineFlags).Run();
}

CheckResult CheckScript(Engine& engine) {
  return CheckProgram(engine.program, engine.commands, engine.Codes(),
                      &engine.installRun.executedLineFlags);
}

}  // namespace qm
