/*
 * Builds and reads the byte forms of registry values, and maps root keys to and from their names.
 * The factories store numbers as little-endian bytes and string lists as zero-terminated items;
 * Number and Items decode them again. One table of root names serves both name lookups.
 */
#include "platform/registry.h"

#include "text/byte_order.h"
#include "text/text.h"

namespace qm::platform {

RegistryValue RegistryValue::String(const std::string& text, uint32_t type) {
  return {type, text};
}

RegistryValue RegistryValue::Dword(uint32_t value) {
  std::string data(4, '\0');
  // Lowest byte first: 0x12345678 becomes the bytes 78 56 34 12, which Number reads back through
  // its kRegDword case.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return {kRegDword, data};
}

RegistryValue RegistryValue::Qword(uint64_t value) {
  std::string data(8, '\0');
  for (int i = 0; i < 8; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return {kRegQword, data};
}

RegistryValue RegistryValue::MultiString(const std::vector<std::string>& items) {
  std::string data;
  // Each item gets its own zero, so {"a", "b"} gives "a\0b\0", and an empty list gives empty data
  // with no closing zero.
  for (const auto& item : items) {
    data += item;
    data += '\0';
  }
  return {kRegMultiSz, data};
}

RegistryValue RegistryValue::Binary(const std::string& bytes, uint32_t type) {
  return {type, bytes};
}

uint64_t RegistryValue::Number() const {
  // Bytes past the end of data read as zero, so a short big-endian value still yields a number.
  auto byte = [this](size_t i) -> uint64_t {
    return i < data.size() ? static_cast<unsigned char>(data[i]) : 0;
  };
  switch (type) {
    case kRegDword:
      return ReadLittleEndian(data, 0, 4);
    case kRegDwordBigEndian:
      // Byte 0 is the most significant: the bytes 00 00 01 02 give 0x102, which is 258.
      return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
    case kRegQword:
      return ReadLittleEndian(data, 0, 8);
    default:
      return 0;
  }
}

std::vector<std::string> RegistryValue::Items() const {
  std::vector<std::string> items;
  size_t pos = 0;
  // A last item without its zero still counts, so "a\0b" gives {"a", "b"}, while "a\0\0b\0" stops
  // at the empty slot and gives {"a"}.
  while (pos < data.size()) {
    size_t end = data.find('\0', pos);
    if (end == std::string::npos) end = data.size();
    // A lone zero marks the end of the list, as the system writes it.
    if (end == pos) break;
    items.push_back(data.substr(pos, end - pos));
    pos = end + 1;
  }
  return items;
}

bool operator==(const RegistryValue& a, const RegistryValue& b) {
  return a.type == b.type && a.data == b.data;
}

namespace {

struct RootName {
  RootKey root;
  const char* longName;
  const char* shortName;
};

constexpr RootName kRootNames[] = {
    {RootKey::kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RootKey::kCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RootKey::kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RootKey::kUsers, "HKEY_USERS", "HKU"},
    {RootKey::kCurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
};

}  // namespace

std::optional<RootKey> RootKeyFromName(const std::string& name) {
  for (const auto& r : kRootNames) {
    if (SameAscii(name, r.longName) || SameAscii(name, r.shortName)) return r.root;
  }
  return std::nullopt;
}

// Only the long form comes back, and the sandbox also uses it as the hive file name; a root
// missing from the table gives an empty string.
const char* RootKeyName(RootKey root) {
  for (const auto& r : kRootNames) {
    if (r.root == root) return r.longName;
  }
  return "";
}

}  // namespace qm::platform
