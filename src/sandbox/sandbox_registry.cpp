/*
 * Keeps the five root hives in memory as RegKey trees and saves them in two steps. Each change is
 * first appended, in .reg export syntax, to the root's change file. The whole hive file is
 * rewritten from its tree, and the change file deleted, when Flush runs, when a change file passes
 * 1 MB, or on destruction. Loading reads each hive file and then any leftover change file over it,
 * and the constructor flushes at once so such a file is folded into its hive. Every public call
 * that reads or changes a tree holds mutex_, and the private helpers expect it held.
 */
#include "sandbox/sandbox_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "sandbox/host_files.h"
#include "text/text.h"

namespace qm::platform::sandbox {

namespace {

// Indexed in step with hives_: hives_[i] belongs to kRoots[i], so hives_[2] is HKEY_LOCAL_MACHINE.
constexpr RootKey kRoots[] = {RootKey::kClassesRoot, RootKey::kCurrentUser, RootKey::kLocalMachine,
                              RootKey::kUsers, RootKey::kCurrentConfig};

// A change file this long is folded into its hive, so that it never grows
// without bound in a long run.
constexpr uint64_t kMaxLoggedBytes = 1 << 20;

}  // namespace

SandboxRegistry::SandboxRegistry(std::string folder, const CodePage& cp, bool is64BitMachine)
    : folder_(std::move(folder)), cp_(cp), is64_(is64BitMachine) {
  for (size_t i = 0; i < hives_.size(); ++i) {
    Hive& hive = hives_[i];
    hive.root = kRoots[i];
    const char* name = RootKeyName(kRoots[i]);
    // Applies one .reg file to this hive's tree when the host file can be read. Unreadable lines
    // add to skipped_ and are recorded under the file's name. The return tells only whether the
    // file was there.
    auto apply = [&](const std::string& path, const std::string& file) {
      auto bytes = ReadHostFile(path);
      if (!bytes) return false;
      std::vector<int> lines;
      skipped_ += ApplyRegText(*bytes, name, hive.tree, cp_, &lines);
      if (!lines.empty()) unreadable_.push_back({file, std::move(lines)});
      return true;
    };
    // The hive file goes first and then its change file, so the later changes win over the saved
    // state.
    apply(HiveFile(kRoots[i]), std::string(name) + ".reg");
    // Changes of a run that ended before its registry was flushed.
    if (apply(ChangeFile(kRoots[i]), std::string(name) + ".changes.reg")) hive.dirty = true;
  }
  // Writes every hive that had a change file and deletes that file, so logging in this run starts
  // a fresh one.
  Flush();
}

// Destruction flushes too, so a normal end leaves only hive files.
SandboxRegistry::~SandboxRegistry() { Flush(); }

std::string SandboxRegistry::HiveFile(RootKey root) const {
  return folder_ + "/" + RootKeyName(root) + ".reg";
}

std::string SandboxRegistry::ChangeFile(RootKey root) const {
  return folder_ + "/" + RootKeyName(root) + ".changes.reg";
}

SandboxRegistry::Hive& SandboxRegistry::HiveOf(RootKey root) {
  for (auto& hive : hives_) {
    if (hive.root == root) return hive;
  }
  // A root outside kRoots falls back to HKEY_LOCAL_MACHINE.
  return hives_[2];
}

std::vector<std::string> SandboxRegistry::Parts(RootKey root, const std::string& key,
                                                RegistryView view) const {
  std::vector<std::string> parts;
  for (auto& part : Split(key, "\\")) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  // Empty components from doubled or edge backslashes were dropped above. On a 64-bit machine, a
  // non-64-bit view of HKLM\SOFTWARE gains Wow6432Node unless the path already names it:
  // "SOFTWARE\Acme" gives {SOFTWARE, Wow6432Node, Acme}.
  if (is64_ && view != RegistryView::k64 && root == RootKey::kLocalMachine && !parts.empty() &&
      SameText(parts[0], "SOFTWARE", cp_) &&
      !(parts.size() > 1 && SameText(parts[1], "Wow6432Node", cp_))) {
    parts.insert(parts.begin() + 1, "Wow6432Node");
  }
  return parts;
}

// Walks the tree one component at a time and returns nullptr as soon as one is missing. Empty
// parts give the root's tree itself.
RegKey* SandboxRegistry::Find(RootKey root, const std::vector<std::string>& parts) {
  RegKey* key = &HiveOf(root).tree;
  for (const auto& part : parts) {
    key = key->Find(part, cp_);
    if (!key) return nullptr;
  }
  return key;
}

// Section header of the export syntax: "[ROOT\A\B]" names a key and "[-ROOT\A\B]" deletes it.
// Components are converted from the code page to UTF-8.
std::string SandboxRegistry::KeyLine(RootKey root, const std::vector<std::string>& parts,
                                     bool remove) const {
  std::string line = remove ? "[-" : "[";
  line += RootKeyName(root);
  for (const auto& part : parts) line += "\\" + cp_.ToUtf8(part);
  return line + "]\n";
}

bool SandboxRegistry::Log(Hive& hive, const std::string& change) {
  hive.dirty = true;
  // While deferred only dirty is set, and the change reaches disk at the next Flush.
  if (deferred_) return true;
  ::mkdir(folder_.c_str(), 0777);
  std::string path = ChangeFile(hive.root);
  // The first change after a fold-in, or at start, opens the file with the export header.
  std::string text = hive.logged == 0 ? RegTextHeader() + "\n" + change : change;
  if (!AppendToHostFile(path, text)) return false;
  hive.logged += text.size();
  // Once logged reaches 1 MB the hive is written whole and the change file removed. For example,
  // at 1,048,600 logged bytes Write runs and logged returns to 0, and a failed Write makes this
  // call return false although the change was appended.
  return hive.logged < kMaxLoggedBytes || Write(hive);
}

bool SandboxRegistry::Write(Hive& hive) {
  ::mkdir(folder_.c_str(), 0777);
  // A crash leaves the old hive with its change file, or the new one.
  if (!ReplaceHostFile(HiveFile(hive.root),
                       FormatRegText(hive.tree, RootKeyName(hive.root), cp_))) {
    return false;
  }
  // The change file is deleted only after the new hive is in place. A failed replace returns above
  // with both files kept and dirty still set.
  std::remove(ChangeFile(hive.root).c_str());
  hive.dirty = false;
  hive.logged = 0;
  return true;
}

void SandboxRegistry::DeferSaving(bool defer) {
  {
    std::lock_guard lock(mutex_);
    deferred_ = defer;
  }
  // Flush takes the lock itself, so it runs only after the guard above is released.
  if (!defer) Flush();
}

bool SandboxRegistry::Flush() {
  std::lock_guard lock(mutex_);
  bool ok = true;
  for (auto& hive : hives_) {
    // Every dirty hive is written even after one fails; ok ends false if any did.
    if (hive.dirty) ok = Write(hive) && ok;
  }
  return ok;
}

bool SandboxRegistry::KeyExists(RootKey root, const std::string& key, RegistryView view) {
  std::lock_guard lock(mutex_);
  return Find(root, Parts(root, key, view)) != nullptr;
}

// A change kept in memory that could not be logged is refused as the disk
// refuses it.
Outcome SandboxRegistry::Logged(Hive& hive, const std::string& change) {
  return Outcome::Of(Log(hive, change), kErrorDiskFull);
}

Outcome SandboxRegistry::CreateKey(RootKey root, const std::string& key, RegistryView view) {
  auto parts = Parts(root, key, view);
  if (!KeyPathAllowed(parts)) return Outcome(kErrorInvalidName);
  std::lock_guard lock(mutex_);
  Hive& hive = HiveOf(root);
  RegKey* current = &hive.tree;
  bool added = false;
  // Creates each missing component. The key line is logged only when FindOrAdd reported an
  // addition, so creating an existing key leaves the change file alone.
  for (const auto& part : parts) current = &current->FindOrAdd(part, cp_, &added);
  return added ? Logged(hive, KeyLine(root, parts, false)) : Outcome();
}

Outcome SandboxRegistry::DeleteKey(RootKey root, const std::string& key, RegistryView view,
                                bool recursive) {
  std::lock_guard lock(mutex_);
  auto parts = Parts(root, key, view);
  // The roots and HKEY_LOCAL_MACHINE\SOFTWARE itself are not deletable on
  // Windows either.
  if (parts.empty()) return Outcome(kErrorAccessDenied);
  // After redirection, a 32-bit view's "SOFTWARE" is {SOFTWARE, Wow6432Node}, so that path is
  // refused too.
  if (root == RootKey::kLocalMachine && parts.size() <= 2 && SameText(parts[0], "SOFTWARE", cp_) &&
      (parts.size() == 1 || SameText(parts[1], "Wow6432Node", cp_))) {
    return Outcome(kErrorAccessDenied);
  }
  std::vector<std::string> parentParts(parts.begin(), parts.end() - 1);
  RegKey* parent = Find(root, parentParts);
  RegKey* target = parent ? parent->Find(parts.back(), cp_) : nullptr;
  if (!target) return Outcome(kErrorFileNotFound);
  // Only subkeys block a non-recursive delete; values alone do not.
  if (!recursive && !target->Children().empty()) return Outcome(kErrorAccessDenied);
  parent->Remove(parts.back(), cp_);
  // One "[-...]" line covers the whole removed subtree when the file is replayed.
  return Logged(HiveOf(root), KeyLine(root, parts, true));
}

std::vector<std::string> SandboxRegistry::SubKeys(RootKey root, const std::string& key,
                                                  RegistryView view) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  // A missing key gives an empty list, not an error.
  if (RegKey* k = Find(root, Parts(root, key, view))) {
    for (const auto& child : k->Children()) names.push_back(child->Name());
  }
  // Windows enumerates subkeys in the order of their upper-case names.
  std::sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
    return UpperCase(a, cp_) < UpperCase(b, cp_);
  });
  return names;
}

std::vector<std::string> SandboxRegistry::ValueNames(RootKey root, const std::string& key,
                                                     RegistryView view) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  // Value names come in the order RegKey keeps them; unlike subkeys they are not sorted.
  if (RegKey* k = Find(root, Parts(root, key, view))) {
    for (const auto& [name, value] : k->Values()) names.push_back(name);
  }
  return names;
}

std::optional<RegistryValue> SandboxRegistry::GetValue(RootKey root, const std::string& key,
                                                       const std::string& name, RegistryView view) {
  std::lock_guard lock(mutex_);
  RegKey* k = Find(root, Parts(root, key, view));
  const RegistryValue* v = k ? k->Value(name, cp_) : nullptr;
  if (!v) return std::nullopt;
  // Returned by copy, so the caller holds no pointer into the tree once the lock is released.
  return *v;
}

Outcome SandboxRegistry::SetValue(RootKey root, const std::string& key, const std::string& name,
                                  const RegistryValue& value, RegistryView view) {
  if (name.find_first_of("\r\n") != std::string::npos) return Outcome(kErrorInvalidParameter);
  std::lock_guard lock(mutex_);
  auto parts = Parts(root, key, view);
  RegKey* k = Find(root, parts);
  if (!k) return Outcome(kErrorFileNotFound);
  k->SetValue(name, value, cp_);
  // The logged change is the key header followed by the value line, so replaying it sets the value
  // on that key.
  return Logged(HiveOf(root), KeyLine(root, parts, false) + FormatValueLine(name, value, cp_));
}

Outcome SandboxRegistry::DeleteValue(RootKey root, const std::string& key, const std::string& name,
                                     RegistryView view) {
  std::lock_guard lock(mutex_);
  auto parts = Parts(root, key, view);
  RegKey* k = Find(root, parts);
  if (!k || !k->RemoveValue(name, cp_)) return Outcome(kErrorFileNotFound);
  // The line of an empty REG_NONE value is the quoted name and this.
  const std::string none = "=hex(0):\n";
  std::string line = FormatValueLine(name, RegistryValue(), cp_);
  // Turns the tail into "=-", the export syntax's deletion of a value, so the logged line reads as
  // the quoted name followed by =-.
  line.replace(line.size() - none.size(), none.size(), "=-\n");
  return Logged(HiveOf(root), KeyLine(root, parts, false) + line);
}

}  // namespace qm::platform::sandbox
