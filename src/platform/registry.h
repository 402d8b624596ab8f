// Registry service: keys under the predefined roots, values of every type,
// and the 32/64-bit views of a 64-bit Windows.
#ifndef QUILLMARK_PLATFORM_REGISTRY_H
#define QUILLMARK_PLATFORM_REGISTRY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace qm::platform {

enum class RootKey { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kCurrentConfig };

// kDefault is the view of the running engine: the 32-bit view for the
// shipped 32-bit engine on a 64-bit Windows, the native view otherwise.
enum class RegistryView { kDefault, k32, k64 };

enum RegistryType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegResourceList = 8,
  kRegFullResourceDescriptor = 9,
  kRegResourceRequirementsList = 10,
  kRegQword = 11,
};

// A value as the engine sees it. String types hold 8-bit text without a
// terminating zero; REG_MULTI_SZ holds each item followed by one zero byte;
// numbers are little-endian bytes; every other type its raw bytes.
struct RegistryValue {
  uint32_t type = kRegNone;
  std::string data;

  static RegistryValue String(const std::string& text, uint32_t type = kRegSz);
  static RegistryValue Dword(uint32_t value);
  static RegistryValue Qword(uint64_t value);
  static RegistryValue MultiString(const std::vector<std::string>& items);
  static RegistryValue Binary(const std::string& bytes, uint32_t type = kRegBinary);

  bool IsString() const { return type == kRegSz || type == kRegExpandSz || type == kRegLink; }
  // DWORD (either byte order) or QWORD as a number; 0 for other types.
  uint64_t Number() const;
  std::vector<std::string> Items() const;  // REG_MULTI_SZ items
};

bool operator==(const RegistryValue& a, const RegistryValue& b);

// Key paths are relative to the root, '\' separated, letter case ignored; a
// trailing backslash is allowed. Value name "" is the key's default value.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual bool KeyExists(RootKey root, const std::string& key, RegistryView view) = 0;
  // Creates the key and its missing parents; true when it exists afterwards.
  virtual Outcome CreateKey(RootKey root, const std::string& key, RegistryView view) = 0;
  // Deletes a key; with `recursive` its subkeys too, otherwise only a key
  // without subkeys.
  virtual Outcome DeleteKey(RootKey root, const std::string& key, RegistryView view,
                         bool recursive) = 0;
  virtual std::vector<std::string> SubKeys(RootKey root, const std::string& key,
                                           RegistryView view) = 0;
  virtual std::vector<std::string> ValueNames(RootKey root, const std::string& key,
                                              RegistryView view) = 0;
  virtual std::optional<RegistryValue> GetValue(RootKey root, const std::string& key,
                                                const std::string& name, RegistryView view) = 0;
  // Fails when the key does not exist.
  virtual Outcome SetValue(RootKey root, const std::string& key, const std::string& name,
                        const RegistryValue& value, RegistryView view) = 0;
  virtual Outcome DeleteValue(RootKey root, const std::string& key, const std::string& name,
                           RegistryView view) = 0;
};

// "HKEY_LOCAL_MACHINE" and the short forms ("HKLM") to a root, and back.
std::optional<RootKey> RootKeyFromName(const std::string& name);
const char* RootKeyName(RootKey root);

}  // namespace qm::platform

#endif
