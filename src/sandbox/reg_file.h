// A registry hive in memory and its text form, the "Windows Registry Editor
// Version 5.00" export format, so that a machine's registry can be read,
// edited and compared with ordinary tools.
#ifndef QUILLMARK_SANDBOX_REG_FILE_H
#define QUILLMARK_SANDBOX_REG_FILE_H

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// Limits Windows sets on keys; the reader enforces them too, so that no
// file can nest keys deeper than the code walking them expects.
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxKeyNameLength = 255;

// Whether a key path (components below the root) is within those limits.
bool KeyPathAllowed(const std::vector<std::string>& parts);

// A key: names are 8-bit texts in the machine's code page; look-ups ignore
// letter case and a key keeps the spelling it was created with.
class RegKey {
 public:
  explicit RegKey(std::string name = "") : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  RegKey* Find(std::string_view name, const CodePage& cp) const;
  RegKey& FindOrAdd(std::string_view name, const CodePage& cp, bool* added = nullptr);
  bool Remove(std::string_view name, const CodePage& cp);
  const std::vector<std::unique_ptr<RegKey>>& Children() const { return children_; }

  const RegistryValue* Value(std::string_view name, const CodePage& cp) const;
  void SetValue(std::string_view name, const RegistryValue& value, const CodePage& cp);
  bool RemoveValue(std::string_view name, const CodePage& cp);
  const std::vector<std::pair<std::string, RegistryValue>>& Values() const { return values_; }

 private:
  std::string name_;
  std::vector<std::unique_ptr<RegKey>> children_;
  // Children by upper-case name: a real hive's CLSID key has thousands.
  std::unordered_map<std::string, RegKey*> index_;
  std::vector<std::pair<std::string, RegistryValue>> values_;
};

// Applies an export to `root`, the key named `rootName`
// ("HKEY_LOCAL_MACHINE"): keys and values are added or replaced, "[-key]"
// and "name"=- delete. Keys of other roots and lines that cannot be read are
// skipped; the count of unreadable lines is returned, and their numbers (1
// for the file's first line; a value continued over several lines counts by
// its first) go to `unreadable` when given. A value line before any key, a
// hex byte without its two digits, and a hex value cut short (ending in a
// comma or a continuation that never comes) are unreadable: a damaged value
// is never taken as a shorter one. Reads UTF-8 (with or without BOM),
// UTF-16LE with BOM and the older "REGEDIT4" form.
int ApplyRegText(std::string_view bytes, const std::string& rootName, RegKey& root,
                 const CodePage& cp, std::vector<int>* unreadable = nullptr);

// The export text of a hive (UTF-8 without BOM, "\n" line ends): every key,
// empty ones too, parents before children.
std::string FormatRegText(const RegKey& root, const std::string& rootName, const CodePage& cp);

// One value line of an export (`"name"=...`, hex data wrapped), with its
// line end.
std::string FormatValueLine(const std::string& name, const RegistryValue& value,
                            const CodePage& cp);

// The export header line, with its line end.
std::string RegTextHeader();

}  // namespace qm::platform::sandbox

#endif
