// The sandbox machine's registry: one hive per root key, each kept in
// registry/<ROOT>.reg and rewritten (temporary file, then rename) before
// every changing call returns.
#ifndef QUILLMARK_PLATFORM_SANDBOX_SANDBOX_REGISTRY_H
#define QUILLMARK_PLATFORM_SANDBOX_SANDBOX_REGISTRY_H

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/sandbox/reg_file.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class SandboxRegistry : public Registry {
 public:
  // Loads the hives found in `folder` (a host path); missing ones are empty.
  SandboxRegistry(std::string folder, const CodePage& cp, bool is64BitMachine);

  bool KeyExists(RootKey root, const std::string& key, RegistryView view) override;
  bool CreateKey(RootKey root, const std::string& key, RegistryView view) override;
  bool DeleteKey(RootKey root, const std::string& key, RegistryView view, bool recursive) override;
  std::vector<std::string> SubKeys(RootKey root, const std::string& key,
                                   RegistryView view) override;
  std::vector<std::string> ValueNames(RootKey root, const std::string& key,
                                      RegistryView view) override;
  std::optional<RegistryValue> GetValue(RootKey root, const std::string& key,
                                        const std::string& name, RegistryView view) override;
  bool SetValue(RootKey root, const std::string& key, const std::string& name,
                const RegistryValue& value, RegistryView view) override;
  bool DeleteValue(RootKey root, const std::string& key, const std::string& name,
                   RegistryView view) override;

  // Lines of the hive files that could not be read when loading.
  int SkippedLines() const { return skipped_; }
  // The host path of a root's hive file.
  std::string HiveFile(RootKey root) const;
  // While deferred, changes stay in memory until Flush() (used to fill a
  // new machine in one write per hive).
  void DeferSaving(bool defer);
  // Writes the hives changed since the last write; false when one failed.
  bool Flush();

 private:
  struct Hive {
    RootKey root;
    RegKey tree;
    bool dirty = false;
  };

  Hive& HiveOf(RootKey root);
  // The key's components in the hive, after the 32-bit view's redirection
  // of HKEY_LOCAL_MACHINE\SOFTWARE to SOFTWARE\Wow6432Node.
  std::vector<std::string> Parts(RootKey root, const std::string& key, RegistryView view) const;
  RegKey* Find(RootKey root, const std::vector<std::string>& parts);
  bool Save(Hive& hive);
  bool Write(Hive& hive);

  std::string folder_;
  const CodePage& cp_;
  bool is64_;
  int skipped_ = 0;
  bool deferred_ = false;
  std::mutex mutex_;
  std::array<Hive, 5> hives_;
};

}  // namespace qm::platform::sandbox

#endif
