// The script's variables: one table of named 8-bit texts shared by the
// interpreter, the dialogs and the worker threads.
#ifndef QUILLMARK_SCRIPT_VARIABLE_STORE_H
#define QUILLMARK_SCRIPT_VARIABLE_STORE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "text/code_page.h"
#include "text/string_list.h"

namespace qm {

// What a change of a variable throws on a worker thread that a watchdog has
// given up (TVariableManager::RevokeWrites). It derives from nothing, so
// that a body's `catch (const std::exception&)` lets it pass on to the
// thread's own frame, which ends the body quietly.
struct WorkerRevoked {};

// The table itself. Every operation takes the re-entrant lock; Expand and
// ExpandQuoted take it only around each single look-up, so a worker may
// change a variable between two look-ups of one expansion.
class TVariableManager {
 public:
  explicit TVariableManager(const CodePage& cp)
      : cp_(&cp), table_(0, FoldedHash{&cp}, FoldedEqual{&cp}) {}
  TVariableManager(const TVariableManager&) = delete;
  TVariableManager& operator=(const TVariableManager&) = delete;

  void SetValue(std::string_view name, std::string_view value);
  std::string GetValue(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void Delete(std::string_view name);
  void Clear();
  // Empties the list, then appends name and value of every variable.
  size_t ListAll(StringList& list) const;

  // Replaces every $NAME$ reference of an existing variable by its value and
  // scans the inserted value again. A reference to a variable inside its own
  // expansion (directly or through others) is left as written, so `A` =
  // `x$A$` expands to `x$A$`; and expansion stops inserting once the result
  // would exceed kMaxExpansion bytes, leaving the remaining references as
  // written.
  std::string Expand(std::string_view text) const;
  // As Expand, with every inserted value enclosed in double quotes.
  std::string ExpandQuoted(std::string_view text) const;

  static constexpr size_t kMaxExpansion = 16 * 1024 * 1024;

  // The lock, for callers that need several operations to be one (the
  // snapshot); re-entrant, so store operations may be called while held.
  std::recursive_mutex& Lock() const { return lock_; }
  // No other thread holds the lock at this moment. Takes no memory, so a
  // thread may ask while it holds another thread still.
  bool LockIsFree() const;

  // From now on every change from `thread` (SetValue, Delete, Clear and so
  // everything built on them, ReportProgress included) throws WorkerRevoked,
  // as long as `inForce` lives: the worker drops it when its body returns,
  // so that a later thread with a reused id writes again. A change made
  // while the revoked thread already unwinds is dropped instead, since a
  // second exception would end the process.
  void RevokeWrites(std::thread::id thread, std::weak_ptr<const void> inForce);

  // Where a caller that reads the same names again and again found them
  // last: a found value stays where it is until a variable is deleted or
  // the table cleared, which `generation` tells.
  struct LookupCache {
    std::vector<const std::string*> found;  // nullptr: not there last time
    uint64_t generation = UINT64_MAX;
  };

  // Several values under one lock: `values[i]` := the value of `names[i]`
  // ("" when missing). With a cache, names found before are not looked up
  // again.
  void GetValues(std::span<const std::string_view> names, std::span<std::string> values,
                 LookupCache* cache = nullptr) const;

 private:
  // Names are found without regard to case and without making a folded
  // copy: hash and comparison fold each byte with the code page.
  struct FoldedHash {
    using is_transparent = void;
    const CodePage* cp;
    size_t operator()(std::string_view name) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    const CodePage* cp;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // Name as first written -> value.
  using Table = std::unordered_map<std::string, std::string, FoldedHash, FoldedEqual>;

  std::string ExpandWith(std::string_view text, bool quoted) const;
  // Under the lock: whether the calling thread may change the table.
  bool WriterAdmitted();

  struct Revocation {
    std::thread::id thread;
    std::weak_ptr<const void> inForce;
  };

  const CodePage* cp_;
  mutable std::recursive_mutex lock_;
  Table table_;
  uint64_t removals_ = 0;  // counts deletions and clears
  std::vector<Revocation> revoked_;
};

// Who may override a script's assignment: command-line NAME=VALUE pairs win
// in silent runs. The values are read at each assignment, since SILENT can
// change while the script runs.
struct OverrideSource {
  const bool* silent = nullptr;
  const StringList* overrides = nullptr;  // name (upper case), value, ...
};

// The operations the rest of the engine sets and reads variables with.
class VariableStore {
 public:
  explicit VariableStore(const CodePage& cp) : table_(cp), cp_(&cp) {}

  void SetOverrideSource(OverrideSource source) { overrides_ = source; }

  TVariableManager& Table() { return table_; }
  const TVariableManager& Table() const { return table_; }

  std::string GetVariable(std::string_view name) const;
  bool Exists(std::string_view name) const { return table_.Exists(name); }
  void DeleteVariable(std::string_view name);
  void DefineVariable(std::string_view name, std::string_view value, std::string_view tag);
  void AssignVariable(std::string_view name, std::string_view value, std::string_view tag);
  std::string ExpandVariables(std::string_view text) const { return table_.Expand(text); }
  std::string ExpandVariablesQuoted(std::string_view text) const {
    return table_.ExpandQuoted(text);
  }
  std::string SnapshotVariables() const;
  void RestoreVariables(std::string_view commaText);

  // Whether the command line fixes this variable in a silent run.
  bool IsOverridden(std::string_view name) const;

 private:
  bool IsSelfReference(std::string_view name, std::string_view value) const;

  TVariableManager table_;
  const CodePage* cp_;
  OverrideSource overrides_;
};

// The tag that lets a command-line value through the override rule.
inline constexpr std::string_view kInjectOverrideTag = "Inject Override Command Line";

// "$NAME$" -> "NAME"; anything else -> "".
std::string StripDollars(std::string_view text);
std::string NewlinesFromMarkers(std::string_view text, const CodePage& cp);
std::string NewlinesToMarkers(std::string_view text);

// A flag is true when its upper case is "TRUE" or it is "-1".
bool IsTrue(std::string_view text);
// Where the engine asks for exactly "TRUE" (component states, the persist
// marker, a few raw parameters): "true" and "-1" are not.
inline bool IsExactlyTrue(std::string_view text) { return text == "TRUE"; }
const char* BoolText(bool value);

}  // namespace qm

#endif
