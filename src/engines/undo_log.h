// The native engine's undo logs: four text files with one path prefix,
// ".native.elements.log" (the inverse operation's name), ".native.data.log"
// (its data as comma text), ".native.weight.log" (its progress weight) and
// ".native.bitness.log" (the platform word in force when the change was
// made). Line i of each belongs to entry i; lines end in CR LF. They are the
// only record of what a native installation changed: removal and rollback
// replay them from the last entry to the first.
#ifndef QUILLMARK_ENGINES_UNDO_LOG_H
#define QUILLMARK_ENGINES_UNDO_LOG_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file_system.h"
#include "text/string_list.h"

namespace qm {

class CommandRegistry;

// The suffixes of the four undo logs, in the order of an entry's fields.
inline constexpr const char* kNativeLogSuffixes[] = {".native.elements.log", ".native.data.log",
                                                     ".native.weight.log", ".native.bitness.log"};

struct UndoEntry {
  std::string inverse;  // the operation replay runs
  StringList data;
  uint64_t weight = 0;
  std::string bitness;  // "Win32", "x64" or "ia64"

  bool operator==(const UndoEntry&) const = default;
};

// The four files' texts of a list of entries.
struct UndoLogTexts {
  std::string elements, data, weights, bitness;
};
UndoLogTexts FormatUndoEntries(const std::vector<UndoEntry>& entries);

// What damaged logs are refused for: the file, the 1-based line and why.
struct UndoLogDamage {
  std::string file;  // the suffix of the log file at fault
  size_t line = 0;   // 0: the file as a whole
  std::string reason;
  std::string Text() const;
};

// Reads the four files' texts back. Every entry is checked before any is
// used: the four files hold the same number of whole lines (each ending in
// CR LF), every weight is a decimal number, every platform word is one the
// engine knows, and every inverse is one the registry's undo table lists.
std::variant<std::vector<UndoEntry>, UndoLogDamage> ParseUndoLogs(
    const UndoLogTexts& texts, const CommandRegistry& commands);

// The entries of an installation: recorded in memory while it runs, and
// appended to the files in one write per file before any replay.
class UndoLog {
 public:
  void Record(UndoEntry entry) { pending_.push_back(std::move(entry)); }
  // Withdraws the entry recorded last (its change failed for good).
  void WithdrawLast() {
    if (!pending_.empty()) pending_.pop_back();
  }
  const std::vector<UndoEntry>& Pending() const { return pending_; }
  bool Empty() const { return pending_.empty(); }

  // Appends the pending entries to the four files at `prefix` and forgets
  // them; the files (and their folder) are made when missing. A failed
  // write keeps the entries pending and says which file failed.
  platform::Outcome Flush(platform::FileSystem& fs, const std::string& prefix);

 private:
  std::vector<UndoEntry> pending_;
};

// Whether all four logs exist at this path prefix.
bool UndoLogsExist(platform::FileSystem& fs, const std::string& prefix);

// Reads the four logs at `prefix`; a missing file is damage too.
std::variant<std::vector<UndoEntry>, UndoLogDamage> ReadUndoLogs(platform::FileSystem& fs,
                                                                 const std::string& prefix,
                                                                 const CommandRegistry& commands);

// Deletes the four logs at `prefix`.
void DeleteUndoLogs(platform::FileSystem& fs, const std::string& prefix);

}  // namespace qm

#endif
