/*
 * Counts each change passed to Admit and compares the count with two triggers: failAt_ returns
 * access denied and journals it, actAt_ runs a one-time action. Paths in use are kept upper-cased
 * without a trailing backslash, so lookups ignore letter case and a trailing separator, and
 * FileMoved rewrites them when files or folders are renamed. One mutex guards the counter, the
 * triggers and the set.
 */
#include "sandbox/change_faults.h"

#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {

ChangeFaults::ChangeFaults(const IniFile& profile, const CodePage& cp, Journal& journal)
    : cp_(cp), journal_(journal) {
  if (auto n = profile.Get("Faults", "FailChange")) {
    // Zero, a negative number or unreadable text leaves failAt_ at 0, so no change fails; only a
    // non-blank unreadable value is journaled.
    if (auto parsed = ParseInteger(*n); parsed && *parsed > 0) {
      failAt_ = static_cast<uint64_t>(*parsed);
    } else if (!Trim(*n).empty()) {
      journal_.Record("Faults.Unreadable", {{"FailChange", *n}});
    }
  }
  if (const IniSection* section = profile.Section("InUse")) {
    for (const IniEntry& entry : section->entries) inUse_.insert(Key(entry.key));
  }
}

std::string ChangeFaults::Key(const std::string& path) const {
  return UpperCase(ExcludeTrailingBackslash(path), cp_);
}

bool ChangeFaults::InUse(const std::string& path) const { return inUse_.contains(Key(path)); }

Outcome ChangeFaults::Admit(std::string_view kind, const std::string& what) {
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);
    const uint64_t n = ++changes_;
    // The action is moved out so it runs once, and runs after the lock is released so it may call
    // back into this object without deadlocking on the non-recursive mutex.
    if (n == actAt_) action = std::move(action_);
    if (n == failAt_) {
      journal_.Record("Fault.Injected", {{"change", std::to_string(n)},
                                         {"kind", std::string(kind)},
                                         {"object", what},
                                         {"error", "access denied"}});
      return Outcome(kErrorAccessDenied);
    }
  }
  if (action) action();
  return {};
}

Outcome ChangeFaults::AdmitFileChange(std::string_view kind, const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // The in-use check comes before Admit, so a refused change to a file in use does not advance
    // the change count.
    if (InUse(path)) {
      journal_.Record("File.InUse", {{"kind", std::string(kind)}, {"path", path}});
      return Outcome(kErrorSharingViolation);
    }
  }
  return Admit(kind, path);
}

void ChangeFaults::FileMoved(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  // A moved folder takes the files in use inside it along.
  const std::string source = Key(from);
  const std::string target = Key(to);
  std::set<std::string> moved;
  for (auto it = inUse_.begin(); it != inUse_.end();) {
    // The prefix must be followed by a backslash: moving "C:\APP" to "C:\NEW" carries
    // "C:\APP\A.EXE" to "C:\NEW\A.EXE" but leaves "C:\APPS\B.EXE".
    if (*it == source || (it->size() > source.size() && it->compare(0, source.size(), source) == 0 &&
                          (*it)[source.size()] == '\\')) {
      moved.insert(target + it->substr(source.size()));
      it = inUse_.erase(it);
    } else {
      ++it;
    }
  }
  // New keys are merged after the loop so that erasing during iteration never meets a key this
  // rename just added.
  inUse_.merge(moved);
}

uint64_t ChangeFaults::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

void ChangeFaults::FailChange(uint64_t n) {
  std::lock_guard lock(mutex_);
  failAt_ = n;
}

void ChangeFaults::AtChange(uint64_t n, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  actAt_ = n;
  action_ = std::move(action);
}

void ChangeFaults::MarkInUse(const std::string& path) {
  std::lock_guard lock(mutex_);
  inUse_.insert(Key(path));
}

void ChangeFaults::ReleaseAll() {
  std::lock_guard lock(mutex_);
  inUse_.clear();
}

}  // namespace qm::platform::sandbox
