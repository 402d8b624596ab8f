// The sandbox machine's registry: one hive per root key in
// registry/<ROOT>.reg. Every change is appended to registry/<ROOT>.changes.reg
// (in the same export syntax) before the call returns; the hive file is
// rewritten from memory (temporary file, then rename) when the registry is
// flushed, and a change file a crash left behind is applied at the next
// start.
#ifndef QUILLMARK_SANDBOX_SANDBOX_REGISTRY_H
#define QUILLMARK_SANDBOX_SANDBOX_REGISTRY_H

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "sandbox/reg_file.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxRegistry : public Registry {
 public:
  // Loads the hives found in `folder` (a host path); missing ones are empty.
  SandboxRegistry(std::string folder, const CodePage& cp, bool is64BitMachine);
  ~SandboxRegistry() override;
  SandboxRegistry(const SandboxRegistry&) = delete;
  SandboxRegistry& operator=(const SandboxRegistry&) = delete;

  bool KeyExists(RootKey root, const std::string& key, RegistryView view) override;
  // Fails for names holding control characters, which the files cannot
  // carry.
  Outcome CreateKey(RootKey root, const std::string& key, RegistryView view) override;
  Outcome DeleteKey(RootKey root, const std::string& key, RegistryView view, bool recursive) override;
  std::vector<std::string> SubKeys(RootKey root, const std::string& key,
                                   RegistryView view) override;
  std::vector<std::string> ValueNames(RootKey root, const std::string& key,
                                      RegistryView view) override;
  std::optional<RegistryValue> GetValue(RootKey root, const std::string& key,
                                        const std::string& name, RegistryView view) override;
  // Fails for value names holding a line break.
  Outcome SetValue(RootKey root, const std::string& key, const std::string& name,
                const RegistryValue& value, RegistryView view) override;
  Outcome DeleteValue(RootKey root, const std::string& key, const std::string& name,
                   RegistryView view) override;

  // Lines of the hive files that could not be read when loading.
  int SkippedLines() const { return skipped_; }
  // The same by file: its name ("HKEY_CURRENT_USER.reg") and the numbers of
  // its unreadable lines.
  struct UnreadableLines {
    std::string file;
    std::vector<int> lines;
  };
  const std::vector<UnreadableLines>& Unreadable() const { return unreadable_; }
  // The host paths of a root's hive file and change file.
  std::string HiveFile(RootKey root) const;
  std::string ChangeFile(RootKey root) const;
  // While deferred, changes are not logged (used to fill a new machine,
  // which Flush() then writes in one go).
  void DeferSaving(bool defer);
  // Rewrites the hives changed since the last flush and drops their change
  // files; false when one failed.
  bool Flush();

 private:
  struct Hive {
    RootKey root;
    RegKey tree;
    bool dirty = false;
    uint64_t logged = 0;  // bytes in the change file
  };

  Hive& HiveOf(RootKey root);
  // The key's components in the hive, after the 32-bit view's redirection
  // of HKEY_LOCAL_MACHINE\SOFTWARE to SOFTWARE\Wow6432Node.
  std::vector<std::string> Parts(RootKey root, const std::string& key, RegistryView view) const;
  RegKey* Find(RootKey root, const std::vector<std::string>& parts);
  std::string KeyLine(RootKey root, const std::vector<std::string>& parts, bool remove) const;
  // Records a change made in memory; false when it could not be logged.
  bool Log(Hive& hive, const std::string& change);
  Outcome Logged(Hive& hive, const std::string& change);
  bool Write(Hive& hive);

  std::string folder_;
  const CodePage& cp_;
  bool is64_;
  int skipped_ = 0;
  std::vector<UnreadableLines> unreadable_;
  bool deferred_ = false;
  std::mutex mutex_;
  std::array<Hive, 5> hives_;
};

}  // namespace qm::platform::sandbox

#endif
