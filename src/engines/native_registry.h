// The native engine's registry changes: a value written with the inverse
// that removes it again (with the keys the write created) or puts back the
// value it replaced, and those inverses themselves.
#ifndef QUILLMARK_ENGINES_NATIVE_REGISTRY_H
#define QUILLMARK_ENGINES_NATIVE_REGISTRY_H

#include <optional>
#include <string>

#include "engines/native_context.h"
#include "platform/registry.h"

namespace qm {

// A value to write: the registry value and the words it came from.
struct RegistryWrite {
  platform::RootKey root = platform::RootKey::kLocalMachine;
  std::string key;
  std::string name;
  platform::RegistryValue value;
  // No undo entry: the value stays when the product goes.
  bool permanent = false;
};

// The value of "Write Registry"'s data and type word: "STRING",
// "EXPANDSTRING", "INTEGER" (a decimal number, else nothing), "BINARY"
// (hexadecimal bytes, else nothing), "APPEND" and "PREPEND" (the data's
// lines after or before the items of the multi-string `existing`, which
// loses its trailing empty item; the data alone when there is none).
// Nothing for another word.
std::optional<platform::RegistryValue> RegistryValueOf(
    std::string_view type, const std::string& data,
    const std::optional<platform::RegistryValue>& existing);

// Writes a value: the inverse is logged first (unless permanent), the key
// and its missing parents are made, and failures go to the error processor
// with `object` after the system's message.
ChangeResult WriteRegistryValue(NativeContext& context, const RegistryWrite& write,
                                const std::string& object);

// The root numbers of "Write Registry" data (0 HKEY_CLASSES_ROOT to 3
// HKEY_USERS), and the signed handle values the undo data holds.
std::optional<platform::RootKey> RootOfNumber(std::string_view number);
std::string HandleTextOf(platform::RootKey root);
std::optional<platform::RootKey> RootOfHandleText(std::string_view text);

// The inverses: "Delete Registry" removes the value, then the keys the
// write made while they are empty; "Restore Registry" writes the old value.
platform::Outcome UndoRegistryWrite(NativeContext& context, const StringList& data);
platform::Outcome RestoreRegistryValue(NativeContext& context, const StringList& data);

}  // namespace qm

#endif
