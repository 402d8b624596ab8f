// What the engine knows about a script command: the type of one row of the
// command registry (run/command_registry.cpp, where the rows are). Every
// part that needs a fact about a command reads it from the command's row:
// dispatch, the compilation check, translation, the 64-bit rule, the native
// engine's undo log and the package builder.
#ifndef QUILLMARK_SCRIPT_COMMAND_INFO_H
#define QUILLMARK_SCRIPT_COMMAND_INFO_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/outcome.h"
#include "text/string_list.h"

namespace qm {

class ScriptLine;
class LineCheck;
class NativeContext;
struct NativeOperation;

using CommandHandler = void (*)(ScriptLine& line);
// The native engine's side of an install action: the operation data built
// from the line, and what the engine's worker does with it (false when it
// aborted).
using NativeDataBuilder = StringList (*)(ScriptLine& line);
using NativeExecutor = bool (*)(NativeContext& context, const NativeOperation& operation);
// What replay runs for an undo entry, given the entry's data.
using UndoExecutor = platform::Outcome (*)(NativeContext& context, const StringList& data);
// A rule of the compilation check beyond required and result parameters,
// run for every active line of the command (see run/compile_check.h).
using CheckRule = void (*)(LineCheck& check);

// A short list of 1-based parameter numbers, in order.
class ParameterNumbers {
 public:
  constexpr ParameterNumbers() = default;
  constexpr ParameterNumbers(std::initializer_list<int> numbers) {
    for (int n : numbers) numbers_[count_++] = static_cast<uint8_t>(n);
  }
  constexpr std::span<const uint8_t> All() const { return {numbers_.data(), count_}; }
  constexpr bool Empty() const { return count_ == 0; }
  // The 1-based position of parameter n in the list, 0 when absent: the
  // translation slot of a translated parameter.
  constexpr int PositionOf(int n) const {
    for (size_t i = 0; i < count_; ++i) {
      if (numbers_[i] == n) return static_cast<int>(i) + 1;
    }
    return 0;
  }

 private:
  std::array<uint8_t, 6> numbers_{};
  size_t count_ = 0;
};

// What a block command does to the block structure the compilation check
// and the interpreter's scans follow.
enum class BlockRole : uint8_t {
  kNone,
  kOpensIf,      // "If"
  kOpensWizard,  // "Wizard Loop": counted with the If blocks, closed by "End"
  kBranch,       // "Else", "Else If"
  kClosesIf,     // "End"
  kOpensWhile,
  kClosesWhile,
  kOpensRepeat,
  kClosesRepeat,
  kOpensForEach,
  kClosesForEach,
  kLoopJump,  // "Break", "Continue": only inside a loop
};

// A change the native install engine makes and logs the inverse of, before
// it makes it, so that removal and rollback can undo it. The names of
// changes and inverses are the words the undo logs hold.
enum class NativeChange : uint8_t {
  kWriteRegistry,
  kCreateFile,
  kRegisterFile,
  kShareFile,
  kShareSelfRegisteringFile,
  kInstallAssembly,
  kCreateService,
  kInstallOdbcDriver,
  kSetEnvironment,
  kEditIniFile,
  kCreateOdbcDsn,
  kCreateFolder,
  // A file or a registry value that existed and was replaced: its earlier
  // content is kept so that undoing the change puts it back.
  kReplaceFile,
  kReplaceRegistry,
};

// One row of the native engine's undo table: a change, the inverse that
// the undo log records for it and that replay runs, and the progress weight
// of one inverse entry.
struct UndoPartner {
  NativeChange change;
  std::string_view changeName;
  std::string_view inverse;
  uint64_t weight;
  // What the weight counts beyond one entry, for the reader of the table.
  std::string_view weightNote;
  UndoExecutor undo = nullptr;
};

// The native operation of an install action.
struct NativeFunctions {
  NativeDataBuilder data = nullptr;
  NativeExecutor execute = nullptr;
};

// What an install action changes on the machine, in either engine mode.
struct InstallFacts {
  bool action = false;
  // The changes whose inverses its native operation logs. Empty for an
  // install action that logs nothing; `notUndone` then says why.
  std::array<NativeChange, 8> changes{};
  uint8_t changeCount = 0;
  std::string_view notUndone;
  // The progress weight added to the delayed total when the operation is
  // collected for "Apply Changes"; `estimateNote` names a weight that is
  // computed instead (the bytes a copy will move).
  uint64_t estimate = 0;
  std::string_view estimateNote;

  constexpr std::span<const NativeChange> Changes() const { return {changes.data(), changeCount}; }
};

constexpr InstallFacts Undone(std::initializer_list<NativeChange> changes, uint64_t estimate,
                              std::string_view estimateNote = {}) {
  InstallFacts facts;
  facts.action = true;
  for (NativeChange c : changes) facts.changes[facts.changeCount++] = c;
  facts.estimate = estimate;
  facts.estimateNote = estimateNote;
  return facts;
}

constexpr InstallFacts NotUndone(std::string_view why, uint64_t estimate = 0) {
  InstallFacts facts;
  facts.action = true;
  facts.notUndone = why;
  facts.estimate = estimate;
  return facts;
}

// Whether a command can run.
enum class Support : uint8_t {
  kBuilt,        // its handler runs
  kPending,      // no handler yet: a line of it fails visibly (LASTERROR)
  kUnsupported,  // no handler will be built; it fails the same way
};

struct CommandInfo {
  std::string_view name;  // compared exactly
  CommandHandler handler = nullptr;
  // The parameters the command reads: position, treatment (raw, text, path,
  // translated, flag, var, int; "a|b" for the halves of a parameter split at
  // its first "|") and meaning.
  std::string_view parameters;
  // Parameters naming variables the command creates; the compilation check
  // defines them when it passes the line.
  ParameterNumbers results;
  // Parameters the compilation check requires to be non-empty.
  ParameterNumbers required;
  // Further rules of the compilation check for this command.
  CheckRule check = nullptr;
  // Translated parameters in slot order: slot 1 is the first.
  ParameterNumbers translated;
  BlockRole block = BlockRole::kNone;
  InstallFacts install;
  // Runs with the 64-bit file-system redirection switched off while the
  // run's 64-bit mode is in force; dispatch applies it.
  bool redirectionOff = false;
  NativeFunctions native;
  // No handler will ever be built for it (local users and groups, shares,
  // scheduled tasks).
  bool unsupported = false;

  constexpr Support Status() const {
    if (handler) return Support::kBuilt;
    return unsupported ? Support::kUnsupported : Support::kPending;
  }
  // The translation slot of parameter n, 0 when the command does not
  // translate it.
  constexpr int TranslationSlot(int n) const { return translated.PositionOf(n); }
};

// The command rows and the undo table, with look-ups by name.
class CommandRegistry {
 public:
  CommandRegistry(std::span<const CommandInfo> commands, std::span<const UndoPartner> undo);

  std::span<const CommandInfo> Commands() const { return commands_; }
  std::span<const UndoPartner> UndoTable() const { return undo_; }

  // The row of a command name (compared exactly), or nullptr: a name the
  // engine does not know does nothing.
  const CommandInfo* Find(std::string_view name) const;
  // The undo table's row of a change (the table holds one per change, in
  // the order of NativeChange), and the row whose inverse is `name`
  // (nullptr when none is).
  const UndoPartner& Undo(NativeChange change) const;
  const UndoPartner* FindInverse(std::string_view inverse) const;

 private:
  std::span<const CommandInfo> commands_;
  std::span<const UndoPartner> undo_;
  std::unordered_map<std::string_view, const CommandInfo*> byName_;
};

}  // namespace qm

#endif
