/*
 * Keeps one in-memory key tree per root key, loaded from and written back to a .reg text file per
 * root in a host folder. Every public call takes one mutex, turns the key path into components
 * with Parts (which also applies the 32-bit view's redirection), and walks the tree with Find.
 * Changing calls go through Save, which marks the hive dirty and writes it at once unless saving
 * is deferred, in which case Flush writes it later.
 */
#include "platform/sandbox/sandbox_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "text/text.h"

namespace qm::platform::sandbox {

namespace {

// Same order as the hives_ array, so the constructor pairs hives_[i] with kRoots[i].
constexpr RootKey kRoots[] = {RootKey::kClassesRoot, RootKey::kCurrentUser, RootKey::kLocalMachine,
                              RootKey::kUsers, RootKey::kCurrentConfig};

}  // namespace

SandboxRegistry::SandboxRegistry(std::string folder, const CodePage& cp, bool is64BitMachine)
    : folder_(std::move(folder)), cp_(cp), is64_(is64BitMachine) {
  for (size_t i = 0; i < hives_.size(); ++i) {
    hives_[i].root = kRoots[i];
    std::ifstream in(HiveFile(kRoots[i]), std::ios::binary);
    // A missing or unopenable file leaves that hive empty, and unreadable lines in an existing
    // file only add to skipped_.
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    skipped_ += ApplyRegText(bytes.str(), RootKeyName(kRoots[i]), hives_[i].tree, cp_);
  }
}

std::string SandboxRegistry::HiveFile(RootKey root) const {
  return folder_ + "/" + RootKeyName(root) + ".reg";
}

SandboxRegistry::Hive& SandboxRegistry::HiveOf(RootKey root) {
  for (auto& hive : hives_) {
    if (hive.root == root) return hive;
  }
  return hives_[2];
}

std::vector<std::string> SandboxRegistry::Parts(RootKey root, const std::string& key,
                                                RegistryView view) const {
  std::vector<std::string> parts;
  // Empty components are dropped, so "\A\\B\" gives {"A", "B"}.
  for (auto& part : Split(key, "\\")) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  // On a 64-bit machine with view kDefault or k32, HKLM "SOFTWARE\Foo" gives {"SOFTWARE",
  // "Wow6432Node", "Foo"}; a path that already names Wow6432Node second, and the k64 view, stay as
  // they are.
  if (is64_ && view != RegistryView::k64 && root == RootKey::kLocalMachine && !parts.empty() &&
      SameText(parts[0], "SOFTWARE", cp_) &&
      !(parts.size() > 1 && SameText(parts[1], "Wow6432Node", cp_))) {
    parts.insert(parts.begin() + 1, "Wow6432Node");
  }
  return parts;
}

RegKey* SandboxRegistry::Find(RootKey root, const std::vector<std::string>& parts) {
  RegKey* key = &HiveOf(root).tree;
  for (const auto& part : parts) {
    key = key->Find(part, cp_);
    // A missing component anywhere ends the walk, and an empty parts list gives the hive's top
    // tree.
    if (!key) return nullptr;
  }
  return key;
}

bool SandboxRegistry::Save(Hive& hive) {
  hive.dirty = true;
  // While deferred, the hive stays dirty and the call reports success; Flush writes it later.
  return deferred_ || Write(hive);
}

bool SandboxRegistry::Write(Hive& hive) {
  ::mkdir(folder_.c_str(), 0777);
  std::string path = HiveFile(hive.root);
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << FormatRegText(hive.tree, RootKeyName(hive.root), cp_);
    out.flush();
    if (!out) return false;
  }
  // The rename replaces the old hive in one step: a crash leaves either
  // the old or the new text, never a torn one.
  if (std::rename(temp.c_str(), path.c_str()) != 0) return false;
  // Cleared only after the rename, so a failed write leaves the hive dirty for the next Flush.
  hive.dirty = false;
  return true;
}

void SandboxRegistry::DeferSaving(bool defer) {
  {
    std::lock_guard lock(mutex_);
    deferred_ = defer;
  }
  // Flush takes mutex_ itself, so it runs only after the lock above is released; std::mutex is not
  // recursive.
  if (!defer) Flush();
}

bool SandboxRegistry::Flush() {
  std::lock_guard lock(mutex_);
  bool ok = true;
  for (auto& hive : hives_) {
    // Write comes first so every dirty hive is still tried after an earlier one failed.
    if (hive.dirty) ok = Write(hive) && ok;
  }
  return ok;
}

bool SandboxRegistry::KeyExists(RootKey root, const std::string& key, RegistryView view) {
  std::lock_guard lock(mutex_);
  return Find(root, Parts(root, key, view)) != nullptr;
}

bool SandboxRegistry::CreateKey(RootKey root, const std::string& key, RegistryView view) {
  std::lock_guard lock(mutex_);
  Hive& hive = HiveOf(root);
  RegKey* current = &hive.tree;
  bool added = false;
  // Missing components are added on the way down, and Save runs only when FindOrAdd reported an
  // addition, so creating an existing key writes nothing and returns true.
  for (const auto& part : Parts(root, key, view)) current = &current->FindOrAdd(part, cp_, &added);
  return !added || Save(hive);
}

bool SandboxRegistry::DeleteKey(RootKey root, const std::string& key, RegistryView view,
                                bool recursive) {
  std::lock_guard lock(mutex_);
  auto parts = Parts(root, key, view);
  // The roots and HKEY_LOCAL_MACHINE\SOFTWARE itself are not deletable on
  // Windows either.
  if (parts.empty()) return false;
  // Under the 32-bit view, "SOFTWARE" alone already arrives here as SOFTWARE\Wow6432Node and is
  // refused as well.
  if (root == RootKey::kLocalMachine && parts.size() <= 2 && SameText(parts[0], "SOFTWARE", cp_) &&
      (parts.size() == 1 || SameText(parts[1], "Wow6432Node", cp_))) {
    return false;
  }
  std::vector<std::string> parentParts(parts.begin(), parts.end() - 1);
  RegKey* parent = Find(root, parentParts);
  RegKey* target = parent ? parent->Find(parts.back(), cp_) : nullptr;
  if (!target || (!recursive && !target->Children().empty())) return false;
  parent->Remove(parts.back(), cp_);
  return Save(HiveOf(root));
}

std::vector<std::string> SandboxRegistry::SubKeys(RootKey root, const std::string& key,
                                                  RegistryView view) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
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
  // A copy, so the caller holds nothing inside the tree once the lock is released.
  return *v;
}

bool SandboxRegistry::SetValue(RootKey root, const std::string& key, const std::string& name,
                               const RegistryValue& value, RegistryView view) {
  std::lock_guard lock(mutex_);
  RegKey* k = Find(root, Parts(root, key, view));
  // Unlike CreateKey, a missing key is not created here.
  if (!k) return false;
  k->SetValue(name, value, cp_);
  return Save(HiveOf(root));
}

bool SandboxRegistry::DeleteValue(RootKey root, const std::string& key, const std::string& name,
                                  RegistryView view) {
  std::lock_guard lock(mutex_);
  RegKey* k = Find(root, Parts(root, key, view));
  // Nothing is saved when the value was not there.
  if (!k || !k->RemoveValue(name, cp_)) return false;
  return Save(HiveOf(root));
}

}  // namespace qm::platform::sandbox
