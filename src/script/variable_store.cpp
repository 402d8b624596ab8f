/*
 * Holds the script's variables in one case-insensitive hash table guarded by a recursive mutex,
 * and builds the engine-facing rules on top of it. TVariableManager does the storing, batched
 * look-ups with a pointer cache invalidated by a removal counter, write revocation for abandoned
 * workers and $NAME$ expansion. VariableStore adds blanking of self-references, the silent-mode
 * command-line override rule and comma-text snapshots. Its Define and Assign call each other under
 * the held lock, so either call works on a new or an existing name.
 */
#include "script/variable_store.h"

#include <exception>
#include <vector>

#include "text/comma_text.h"
#include "text/text.h"

namespace qm {

size_t TVariableManager::FoldedHash::operator()(std::string_view name) const {
  // FNV-1a over the folded bytes.
  size_t hash = static_cast<size_t>(14695981039346656037ull);
  for (char c : name) {
    // Folding each byte with the same code page as FoldedEqual puts names that differ only in case
    // into one bucket.
    hash ^= cp->Upper(static_cast<unsigned char>(c));
    hash *= static_cast<size_t>(1099511628211ull);
  }
  return hash;
}

bool TVariableManager::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (cp->Upper(static_cast<unsigned char>(a[i])) != cp->Upper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool TVariableManager::LockIsFree() const {
  // On a recursive mutex, try_lock also succeeds for the thread that already holds it, so only a
  // hold by another thread makes this false.
  if (!lock_.try_lock()) return false;
  lock_.unlock();
  return true;
}

void TVariableManager::RevokeWrites(std::thread::id thread, std::weak_ptr<const void> inForce) {
  std::lock_guard guard(lock_);
  revoked_.push_back({thread, std::move(inForce)});
}

bool TVariableManager::WriterAdmitted() {
  if (revoked_.empty()) return true;
  std::erase_if(revoked_, [](const Revocation& r) { return r.inForce.expired(); });
  const std::thread::id self = std::this_thread::get_id();
  for (const Revocation& r : revoked_) {
    if (r.thread != self) continue;
    if (std::uncaught_exceptions() > 0) return false;
    throw WorkerRevoked{};
  }
  return true;
}

void TVariableManager::SetValue(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  std::lock_guard guard(lock_);
  if (!WriterAdmitted()) return;
  auto found = table_.find(name);
  if (found == table_.end()) {
    table_.emplace(std::string(name), std::string(value));
  } else {
    // An existing name keeps the spelling it was first written with: after "Path" and then "PATH",
    // the key is still "Path" and holds the new value.
    found->second.assign(value);
  }
}

std::string TVariableManager::GetValue(std::string_view name) const {
  std::lock_guard guard(lock_);
  auto found = table_.find(name);
  return found == table_.end() ? std::string() : found->second;
}

void TVariableManager::GetValues(std::span<const std::string_view> names,
                                 std::span<std::string> values, LookupCache* cache) const {
  std::lock_guard guard(lock_);
  // The cache is rebuilt when a variable was deleted or the table cleared since it was filled
  // (removals_ changed), or when it was built for a different number of names.
  if (cache && (cache->generation != removals_ || cache->found.size() != names.size())) {
    cache->found.assign(names.size(), nullptr);
    cache->generation = removals_;
  }
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    // Elements of the table keep their place when others are added.
    const std::string* value = cache ? cache->found[i] : nullptr;
    // A name that was missing last time is looked up again, so a variable added since then is
    // found and its slot filled.
    if (!value) {
      auto found = table_.find(names[i]);
      if (found != table_.end()) value = &found->second;
      if (cache) cache->found[i] = value;
    }
    if (value) {
      values[i].assign(*value);
    } else {
      values[i].clear();
    }
  }
}

bool TVariableManager::Exists(std::string_view name) const {
  if (name.empty()) return false;
  std::lock_guard guard(lock_);
  return table_.find(name) != table_.end();
}

void TVariableManager::Delete(std::string_view name) {
  if (name.empty()) return;
  std::lock_guard guard(lock_);
  if (!WriterAdmitted()) return;
  auto found = table_.find(name);
  if (found == table_.end()) return;
  table_.erase(found);
  // Counting the removal invalidates every LookupCache, whose pointers may point into the erased
  // element.
  ++removals_;
}

void TVariableManager::Clear() {
  std::lock_guard guard(lock_);
  if (!WriterAdmitted()) return;
  table_.clear();
  ++removals_;
}

size_t TVariableManager::ListAll(StringList& list) const {
  std::lock_guard guard(lock_);
  list.clear();
  list.reserve(table_.size() * 2);
  for (const auto& [name, value] : table_) {
    list.push_back(name);
    list.push_back(value);
  }
  return list.size();
}

std::string TVariableManager::Expand(std::string_view text) const {
  return ExpandWith(text, false);
}

std::string TVariableManager::ExpandQuoted(std::string_view text) const {
  return ExpandWith(text, true);
}

namespace {
// With each value expanded at most once per enclosing value, the number of
// substitutions is finite; this bounds the time a pathological table takes.
constexpr size_t kMaxSubstitutions = 1 << 20;
}  // namespace

std::string TVariableManager::ExpandWith(std::string_view text, bool quoted) const {
  std::string result(text);
  if (result.find('$') == std::string::npos) return result;
  // Inserted values still being scanned: where each ends and whose value it
  // is. A reference inside the value of the same variable is not expanded
  // again, which is what ends self-referencing cycles.
  struct Active {
    size_t end;
    std::string key;  // the name in upper case
  };
  std::vector<Active> active;
  size_t substitutions = 0;
  size_t p = 0;
  while (true) {
    size_t a = result.find('$', p);
    if (a == std::string::npos) break;
    while (!active.empty() && active.back().end <= a) active.pop_back();
    size_t close = result.find('$', a + 1);
    if (close == std::string::npos) break;  // an empty name is never found
    std::string_view name(result.data() + a + 1, close - a - 1);
    bool found = false;
    std::string value;
    std::string key = UpperCase(name, *cp_);
    bool cyclic = false;
    // Example: with A = "x$A$", the text "$A$" becomes "x$A$" with region {4, "A"}; the rescan
    // finds "$A$" at index 1, sees A active, and leaves it as written.
    for (const auto& region : active) cyclic = cyclic || region.key == key;
    if (!name.empty() && !cyclic) {
      std::lock_guard guard(lock_);
      auto it = table_.find(name);
      if (it != table_.end()) {
        found = true;
        value = it->second;
      }
    }
    size_t referenceSize = close - a + 1;
    size_t insertSize = value.size() + (quoted ? 2 : 0);
    if (found && result.size() - referenceSize + insertSize > kMaxExpansion) found = false;
    if (!found) {
      // In "$$X$" the first pair names nothing; scanning resumes at index 1, where "$X$" is then
      // found.
      p = close;  // the closing '$' may open the next reference
      continue;
    }
    if (quoted) value = '"' + value + '"';
    result.replace(a, referenceSize, value);
    for (auto& region : active) {
      // A reference may straddle the end of a value it began in; that region
      // then takes in the whole new value, so regions stay nested.
      region.end =
          region.end > close ? region.end - referenceSize + value.size() : a + value.size();
    }
    if (++substitutions > kMaxSubstitutions) break;
    active.push_back({a + value.size(), std::move(key)});
    // Resuming at `a` rescans the inserted value from its first byte, so references inside it are
    // expanded too.
    p = a;
  }
  return result;
}

std::string VariableStore::GetVariable(std::string_view name) const {
  return table_.GetValue(name);
}

void VariableStore::DeleteVariable(std::string_view name) {
  // Checking first means that deleting a missing name never reaches Delete's revocation check.
  if (!name.empty() && table_.Exists(name)) table_.Delete(name);
}

bool VariableStore::IsSelfReference(std::string_view name, std::string_view value) const {
  // The value is exactly "$NAME$" in any case: DefineVariable("Dir", "$DIR$") stores "" instead of
  // a value that would only expand to itself.
  return value.size() == name.size() + 2 && value.front() == '$' && value.back() == '$' &&
         SameText(value.substr(1, name.size()), name, *cp_);
}

void VariableStore::DefineVariable(std::string_view name, std::string_view value,
                                   std::string_view tag) {
  // Holding the lock keeps the existence test and the write together; AssignVariable takes the
  // same re-entrant lock again on this thread.
  std::lock_guard guard(table_.Lock());
  if (table_.Exists(name)) {
    AssignVariable(name, value, tag);
    return;
  }
  // A new variable is written without the override check; only an existing one goes through
  // AssignVariable and its rule.
  table_.SetValue(name, IsSelfReference(name, value) ? std::string_view() : value);
}

bool VariableStore::IsOverridden(std::string_view name) const {
  // Overrides count only while the flag the pointer refers to is true, and it is read afresh on
  // each call.
  if (!overrides_.silent || !*overrides_.silent || !overrides_.overrides) return false;
  const StringList& pairs = *overrides_.overrides;
  std::string upper = UpperCase(name, *cp_);
  int first = IndexOfText(pairs, upper, *cp_);
  if (first < 0) return false;
  // Even indexes are names and odd ones values. Example: with pairs "A","B","B","1" and name B,
  // the first match is index 1, a value, and the loop then finds the name at index 2.
  if (first % 2 == 0) return true;
  // The first match was a value that happens to equal the name; a later name
  // entry still counts.
  for (size_t i = static_cast<size_t>(first) + 1; i < pairs.size(); ++i) {
    if (i % 2 == 0 && SameText(pairs[i], upper, *cp_)) return true;
  }
  return false;
}

void VariableStore::AssignVariable(std::string_view name, std::string_view value,
                                   std::string_view tag) {
  // The check runs before the existence test, so a fixed variable is neither changed nor created
  // by an assignment.
  if (tag != kInjectOverrideTag && IsOverridden(name)) return;
  std::lock_guard guard(table_.Lock());
  if (!table_.Exists(name)) {
    DefineVariable(name, value, tag);
    return;
  }
  table_.SetValue(name, IsSelfReference(name, value) ? std::string_view() : value);
}

std::string VariableStore::SnapshotVariables() const {
  StringList list;
  table_.ListAll(list);
  return ToCommaText(list);
}

void VariableStore::RestoreVariables(std::string_view commaText) {
  StringList entries = FromCommaText(commaText);
  std::lock_guard guard(table_.Lock());
  table_.Clear();
  // A trailing name without a value is dropped; clearing and refilling happen under one hold of
  // the lock, so no other thread sees a half-restored table.
  for (size_t i = 0; i + 1 < entries.size(); i += 2) table_.SetValue(entries[i], entries[i + 1]);
}

std::string StripDollars(std::string_view text) {
  // "$A$" gives "A"; "$A$B$" gives "" because its second '$' is not the last byte; "$$" gives "".
  if (text.size() < 2 || text.front() != '$') return std::string();
  size_t next = text.find('$', 1);
  if (next != text.size() - 1) return std::string();
  return std::string(text.substr(1, text.size() - 2));
}

std::string NewlinesFromMarkers(std::string_view text, const CodePage& cp) {
  return ReplaceText(text, "$NEWLINE$", "\r\n", cp);
}

std::string NewlinesToMarkers(std::string_view text) {
  return ReplaceAll(text, "\r\n", "$NEWLINE$");
}

// "true" and "-1" count as true; "1" and "yes" do not.
bool IsTrue(std::string_view text) { return SameAscii(text, "TRUE") || text == "-1"; }

const char* BoolText(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace qm
