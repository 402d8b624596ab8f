/*
 * Statically checks a loaded script in five passes that run in a fixed order over the lines: block
 * nesting, label uniqueness, persisted variables, per-command parameters against a simulated set
 * of defined variables, and the contents of wizard loops. ScriptChecker keeps the current line
 * index in a member, so any failure, thrown as LineFailure or as a ScriptError from a parameter
 * read, reports the line being looked at. CheckScript first marks every line "SKIP", and the
 * parameter pass then marks uncommented install actions "FALSE" in the engine's executed-line
 * flags.
 */
#include "script/compile_check.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "script/expression.h"
#include "script/predefined_variables.h"
#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

// Splits a "Set Variable" name into the variable name before it and a flag after it; only a flag
// of exactly "TRUE" makes the variable count as defined from the first line.
constexpr std::string_view kPersistMarker = "$ZELK$ZELK$";

// Commands whose result variables the script may use afterwards: the
// parameter that must not be empty (0: none) and the parameters that name
// variables they create (0: none).
struct ResultRule {
  std::string_view command;
  int required;
  std::array<int, 2> defines;
};

// Looked up by exact command name, and the first match wins. Each row names the parameter that
// must be non-empty (0 skips the test) and up to two parameters whose contents become defined
// variables; "Read from Text File", for example, requires parameter 2 and defines both 2 and 3.
constexpr ResultRule kResultRules[] = {
    {"Get Folder Location", 1, {1, 0}},    {"Get INI File Settings", 1, {1, 0}},
    {"Get XML File Settings", 1, {1, 0}},  {"Check File Version", 1, {1, 0}},
    {"Get System Settings", 1, {1, 0}},    {"Get OS or SP Level", 1, {1, 0}},
    {"Read Registry", 1, {1, 0}},          {"Check Registry", 1, {1, 0}},
    {"Does File/Folder Exist", 1, {1, 0}}, {"Localization Variable", 1, {1, 0}},
    {"Get Temporary File", 1, {1, 0}},     {"Get IIS Property", 1, {1, 0}},
    {"Get IIS Site List", 1, {1, 0}},      {"Check Disk Space", 1, {1, 0}},
    {"IIS Anonymous User", 1, {1, 0}},     {"Get File Version", 2, {2, 0}},
    {"Get Environment", 2, {2, 0}},        {"Get IIS Site Index", 2, {2, 0}},
    {"Is MSI Setup Installed", 2, {2, 0}}, {"Check Process", 2, {2, 0}},
    {"Get Component State", 2, {2, 0}},    {"Get Component Space", 2, {2, 0}},
    {"Evaluate XPath Query", 3, {3, 0}},   {"Check Service", 3, {3, 0}},
    {"Find All Files", 4, {4, 0}},         {"Read from Text File", 2, {2, 3}},
    {"Evaluate Expression", 2, {2, 0}},    {"Extract 7Zip Archive", 0, {3, 0}},
    {"Run Light Mode Setup", 0, {2, 0}},   {"Terminate Process", 0, {2, 0}},
    {"Apply Changes", 0, {2, 0}},          {"Run Program", 0, {4, 0}},
    {"Run Program As", 0, {8, 0}},         {"MessageBox", 0, {5, 0}},
    {"Register Library", 0, {3, 0}},       {"Apply Patch", 0, {1, 0}},
};

// The install actions: their lines start as "FALSE" in the executed line
// flags, every other line as "SKIP".
constexpr std::string_view kInstallActions[] = {
    "Copy/Move Local Files", "Create Folder",       "Create Shortcut",      "Advertised Shortcut",
    "Edit INI File",         "Install Files",       "Install Assembly",     "Set Environment",
    "Install Service",       "Install ODBC Driver", "Create ODBC DSN",      "Control Service",
    "Write Registry",        "Create File Type",    "Advertised File Type", "Delete Files",
};

bool IsInstallAction(std::string_view command) {
  for (std::string_view action : kInstallActions) {
    if (command == action) return true;
  }
  return false;
}

bool IsCondition(std::string_view command) {
  return command == "If" || command == "Else If" || command == "While" || command == "Until";
}

// The name part (after the last backslash or colon) holds none of the
// characters Windows forbids in names; the empty text passes.
bool IsLegalFileName(std::string_view text) {
  // Example: C:\dir\a?b.txt keeps "a?b.txt" after the last backslash and fails on the question
  // mark; characters before the last backslash or colon are not tested.
  size_t start = text.find_last_of("\\:");
  std::string_view name = start == std::string_view::npos ? text : text.substr(start + 1);
  return name.find_first_of("/*?\"<>|") == std::string_view::npos;
}

// Thrown inside a pass to fail the check at the line being looked at.
struct LineFailure {};

class ScriptChecker {
 public:
  explicit ScriptChecker(Engine& engine)
      : program_(engine.program),
        codes_(engine.Codes()),
        defined_(engine.Codes()),
        flags_(engine.run.executedLineFlags) {}

  // The order matters: labels are collected before the parameter pass so that a "GoTo Label" may
  // name a label further down, and persisted variables are defined before it so that a line may
  // use one set on a later line. Only the blocks pass can return false, for an unbalanced script,
  // and that result carries no line.
  CheckResult Run() {
    for (auto pass :
         {&ScriptChecker::Blocks, &ScriptChecker::Labels, &ScriptChecker::PersistedVariables,
          &ScriptChecker::Parameters, &ScriptChecker::WizardLoops}) {
      line_ = 0;
      try {
        if (!(this->*pass)()) return {false, std::nullopt};
      } catch (const LineFailure&) {
        return {false, line_};
      } catch (const ScriptError&) {
        // A parameter read past the end of the block: the script is malformed.
        return {false, line_};
      }
    }
    return {};
  }

 private:
  enum Kind { kIf, kWhile, kRepeat, kForEach, kKinds };
  using Depths = std::array<int, kKinds>;

  size_t Lines() const { return program_.LineCount(); }
  const std::string& Command() const { return program_.Command(line_); }
  bool Commented() const { return program_.IsCommented(line_); }
  std::string Parameter(int n) const {
    return program_.GetParameter(program_.Identifier(line_), n);
  }
  static void Require(bool condition) {
    if (!condition) throw LineFailure{};
  }

  // ---- pass 1: blocks -------------------------------------------------

  void Open(Kind kind) {
    ++opened_[kind];
    stacks_[kind].push_back(depth_);
    ++depth_[kind];
  }

  // The block closed must have been opened with every other kind of block
  // at the depth it has now: no block may straddle another's end.
  void Close(Kind kind) {
    // Example: "If", "While", "End". Opening If pushes {0,0,0,0}; opening While raises the depths
    // to {1,1,0,0}; the End lowers them to {0,1,0,0}, which differs from the If's snapshot, so the
    // line fails. Closing a kind with nothing open also fails, on the empty stack.
    ++closed_[kind];
    --depth_[kind];
    Require(!stacks_[kind].empty() && stacks_[kind].back() == depth_);
    stacks_[kind].pop_back();
  }

  bool AnyLoopOpen() const {
    return opened_[kWhile] != closed_[kWhile] || opened_[kRepeat] != closed_[kRepeat] ||
           opened_[kForEach] != closed_[kForEach];
  }

  // wizard marks a "Wizard Loop" waiting for its "End", and an "If" clears it, consistent with
  // pass 5 allowing no "If" inside a wizard loop. openForEach holds the variable names of the open
  // "For Each" blocks, so a nested loop cannot reuse an enclosing loop's variable.
  bool Blocks() {
    bool wizard = false;
    StringList openForEach;
    for (; line_ < Lines(); ++line_) {
      if (Commented()) continue;
      const std::string& c = Command();
      if (c == "If") {
        wizard = false;
        Open(kIf);
      } else if (c == "Wizard Loop") {
        // Counted with the If blocks but kept off their stack: its "End"
        // closes it without being matched.
        ++opened_[kIf];
        wizard = true;
      } else if (c == "End") {
        if (wizard) {
          ++closed_[kIf];
          wizard = false;
        } else {
          Close(kIf);
        }
      } else if (c == "Break" || c == "Continue") {
        // Any loop kind counts: a "Break" inside an "If" inside a "While" passes, while one after
        // every loop has closed fails.
        Require(AnyLoopOpen());
      } else if (c == "While") {
        Open(kWhile);
      } else if (c == "Wend") {
        Close(kWhile);
      } else if (c == "Repeat") {
        Open(kRepeat);
      } else if (c == "Until") {
        Close(kRepeat);
      } else if (c == "For Each") {
        std::string name = Parameter(1);
        Require(IndexOfText(openForEach, name, codes_) < 0);
        openForEach.push_back(name);
        Open(kForEach);
      } else if (c == "Next") {
        Close(kForEach);
        if (!openForEach.empty()) openForEach.pop_back();
      }
    }
    // A stray close has already failed, so a mismatch here means blocks were left open at the end;
    // the check then fails with no line to name.
    return opened_ == closed_;
  }

  // ---- pass 2: labels, commented lines included ----------------------

  bool Labels() {
    labels_.clear();
    // Commented "Label" lines are counted too, so a commented label still blocks a duplicate and
    // still satisfies a "GoTo Label". Names are upper-cased first, so "start" and "START" collide.
    for (; line_ < Lines(); ++line_) {
      if (Command() != "Label") continue;
      std::string name = UpperCase(Parameter(1), codes_);
      Require(IndexOfText(labels_, name, codes_) < 0);
      labels_.push_back(name);
    }
    return true;
  }

  // ---- pass 3: persisted variables count from the first line ---------

  bool PersistedVariables() {
    // Commented "Set Variable" lines are read as well. Example: a name made of COUNT, the marker
    // and TRUE defines COUNT; any other flag, or no marker, leaves the name to the parameter pass.
    for (; line_ < Lines(); ++line_) {
      if (Command() != "Set Variable") continue;
      std::string name = Parameter(1);
      size_t marker = name.find(kPersistMarker);
      if (marker == std::string::npos || name.substr(marker + kPersistMarker.size()) != "TRUE")
        continue;
      Define(name.substr(0, marker));
    }
    return true;
  }

  // ---- pass 4: parameters and definedness -----------------------------

  void Define(std::string_view name) {
    // Names are stored upper-cased in the private table; an empty name, as from an unfilled result
    // parameter, defines nothing.
    if (!name.empty() && !defined_.Exists(name)) defined_.SetValue(UpperCase(name, codes_), "");
  }
  void DefineParameter(int n) { Define(Parameter(n)); }
  bool IsDefined(std::string_view name) const { return defined_.Exists(name); }
  void RequireParameter(int n) const { Require(!Parameter(n).empty()); }

  bool ApplyResultRule(const std::string& command) {
    for (const ResultRule& rule : kResultRules) {
      if (command != rule.command) continue;
      if (rule.required != 0) RequireParameter(rule.required);
      for (int n : rule.defines) {
        if (n != 0) DefineParameter(n);
      }
      return true;
    }
    return false;
  }

  void CheckLine(const std::string& c) {
    // The install-action flag is written before any rule is applied, so it is set even when this
    // line then fails; commented lines never reach here and keep "SKIP".
    if (IsInstallAction(c)) flags_[line_] = "FALSE";
    if (ApplyResultRule(c)) {
      if (c == "Evaluate Expression") Require(IsValidExpression(Parameter(1)));
      return;
    }
    if (c == "Web Media Block") {
      std::string name = Parameter(1);
      Require(IsLegalFileName(name));
      if (!name.empty()) RequireParameter(2);
    } else if (c == "Set Variable") {
      std::string name = Parameter(1);
      name = name.substr(0, name.find(kPersistMarker));
      Require(!name.empty());
      Define(name);
    } else if (c == "Mathematics") {
      std::string operation = Parameter(3);
      // Operations "13" and "14" may leave parameter 4 empty; it is defined whenever it is given,
      // because Define ignores an empty name.
      if (operation != "13" && operation != "14") RequireParameter(4);
      DefineParameter(4);
    } else if (c == "Parse String") {
      Require(!Parameter(3).empty() || !Parameter(4).empty());
      DefineParameter(3);
      DefineParameter(4);
    } else if (c == "System Restore") {
      if (IsTrue(Parameter(1))) {
        RequireParameter(3);
        DefineParameter(3);
      }
    } else if (c == "Convert Path" || c == "Convert Case" || c == "Extract Path" ||
               c == "Replace String") {
      Require(IsDefined(Parameter(1)));
    } else if (c == "GoTo Label") {
      Require(IndexOfText(labels_, UpperCase(Parameter(1), codes_), codes_) >= 0);
    } else if (c == "For Each") {
      RequireParameter(1);
      // The loop variable must be new at this point. It is defined for the body and pushed, so
      // that the matching "Next" deletes it and a later loop can reuse the name.
      std::string name = UpperCase(VariableNameOf(Parameter(1)), codes_);
      Require(!IsDefined(name));
      Define(name);
      forEachNames_.push_back(name);
    } else if (c == "Next") {
      if (!forEachNames_.empty()) {
        defined_.Delete(forEachNames_.back());
        forEachNames_.pop_back();
      }
    } else if (IsCondition(c)) {
      RequireParameter(1);
      // Code "5" tests whether the variable exists, so the variable may be undefined here. Every
      // other code needs parameter 1 defined, and a non-empty parameter 3, stripped of dollar
      // signs, must name a defined variable too.
      if (Parameter(2) != "5") {
        Require(IsDefined(VariableNameOf(Parameter(1))));
        std::string reference = StripDollars(Parameter(3));
        if (!reference.empty()) Require(IsDefined(reference));
      }
    } else if (c == "Display Dialog") {
      RequireParameter(1);
      DefineParameter(2);
      std::string bound = Parameter(4);
      if (!bound.empty()) Require(IsDefined(VariableNameOf(bound)));
    } else if (c == "Delete Files") {
      Require(IsTrue(Parameter(3)) || IsTrue(Parameter(4)));
    } else if (c == "Install Files") {
      RequireParameter(3);
    }
  }

  bool Parameters() {
    // Predefined variables that are not reserved count as defined before the first line.
    for (const PredefinedVariable& v : PredefinedVariables()) {
      if (!v.IsReserved()) Define(v.name);
    }
    for (; line_ < Lines(); ++line_) {
      if (!Commented()) CheckLine(Command());
    }
    return true;
  }

  // ---- pass 5: a wizard loop holds dialogs only ------------------------

  bool WizardLoops() {
    bool inside = false;
    for (; line_ < Lines(); ++line_) {
      if (Commented()) continue;
      const std::string& c = Command();
      if (!inside) {
        inside = c == "Wizard Loop";
      } else if (c == "End") {
        inside = false;
      } else {
        Require(c == "Display Dialog" || c == "Comment" || c == "Ignore");
      }
    }
    return true;
  }

  const Program& program_;
  const CodePage& codes_;
  TVariableManager defined_;
  // Refers to the engine's executed-line flags, which CheckScript sizes to the line count before
  // the checker is built, so indexing them by line_ stays in range.
  StringList& flags_;
  StringList labels_;
  StringList forEachNames_;
  size_t line_ = 0;
  Depths depth_{}, opened_{}, closed_{};
  std::array<std::vector<Depths>, kKinds> stacks_;
};

}  // namespace

CheckResult CheckScript(Engine& engine) {
  // Every line starts as "SKIP", and the parameter pass overwrites only uncommented install
  // actions; after an early failure, the lines that follow keep "SKIP".
  engine.run.executedLineFlags.assign(engine.program.LineCount(), "SKIP");
  return ScriptChecker(engine).Run();
}

}  // namespace qm
