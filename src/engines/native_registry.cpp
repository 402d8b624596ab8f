/*
 * Writes registry values for the native engine and replays their undo entries. Undo data names
 * root keys by signed decimal handle text, which kRootHandles maps in both directions, while
 * script root numbers 0 to 3 map through RootOfNumber. RegistryValueOf turns a type word and data
 * text into a value and merges APPEND or PREPEND lines into an existing multi-string.
 * WriteRegistryValue logs before writing: a kReplaceRegistry entry with the old type and hex
 * bytes, which RestoreRegistryValue puts back, or a kWriteRegistry entry listing the missing keys,
 * which UndoRegistryWrite removes again.
 */
#include "engines/native_registry.h"

#include "script/engine.h"
#include "text/text.h"

namespace qm {
namespace {

using platform::Outcome;
using platform::RegistryValue;
using platform::RootKey;

// The predefined handles as the undo data writes them: signed decimal.
struct RootHandle {
  RootKey root;
  int64_t handle;
};
constexpr RootHandle kRootHandles[] = {
    {RootKey::kClassesRoot, -2147483648LL},
    {RootKey::kCurrentUser, -2147483647LL},
    {RootKey::kLocalMachine, -2147483646LL},
    {RootKey::kUsers, -2147483645LL},
};

// Strips leading and trailing backslashes, so "\Software\X\\" becomes "Software\X"; a key made
// only of backslashes becomes empty.
std::string TrimKey(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  while (!key.empty() && key.front() == '\\') key.erase(0, 1);
  return key;
}

// The keys of a path that do not exist yet, deepest first.
StringList MissingKeys(NativeContext& context, RootKey root, const std::string& key) {
  StringList missing;
  std::string current = TrimKey(key);
  // The walk goes up by cutting at the last backslash and stops at the first key that exists. With
  // only "A" present, "A\B\C" yields {"A\B\C", "A\B"}.
  while (!current.empty() && !context.Registry().KeyExists(root, current, context.View())) {
    missing.push_back(current);
    const size_t parent = current.rfind('\\');
    if (parent == std::string::npos) break;
    current = current.substr(0, parent);
  }
  return missing;
}

StringList DataLines(const std::string& data) {
  StringList lines = TextLines(data);
  // Empty data still gives one empty line, so APPEND or PREPEND adds one empty item instead of
  // nothing.
  if (lines.empty()) lines.push_back("");
  return lines;
}

}  // namespace

std::optional<RootKey> RootOfNumber(std::string_view number) {
  static constexpr RootKey kRoots[] = {RootKey::kClassesRoot, RootKey::kCurrentUser,
                                       RootKey::kLocalMachine, RootKey::kUsers};
  auto n = ParseInteger(number);
  // Only 0 to 3 are accepted; any other number or non-numeric text gives nullopt.
  if (!n || *n < 0 || *n > 3) return std::nullopt;
  return kRoots[*n];
}

std::string HandleTextOf(RootKey root) {
  for (const RootHandle& r : kRootHandles) {
    if (r.root == root) return std::to_string(r.handle);
  }
  // A root not in the table gives empty text.
  return std::string();
}

std::optional<RootKey> RootOfHandleText(std::string_view text) {
  auto handle = ParseInteger(text);
  if (!handle) return std::nullopt;
  for (const RootHandle& r : kRootHandles) {
    if (r.handle == *handle) return r.root;
  }
  return std::nullopt;
}

std::optional<RegistryValue> RegistryValueOf(std::string_view type, const std::string& data,
                                             const std::optional<RegistryValue>& existing) {
  if (type == "STRING") return RegistryValue::String(data);
  if (type == "EXPANDSTRING") return RegistryValue::String(data, platform::kRegExpandSz);
  if (type == "INTEGER") {
    auto number = ParseInt32(data);
    if (!number) return std::nullopt;
    // The value is parsed as a signed 32-bit number and stored bit for bit, so "-1" becomes
    // 0xFFFFFFFF.
    return RegistryValue::Dword(static_cast<uint32_t>(*number));
  }
  if (type == "BINARY") {
    auto bytes = BytesOfHex(data);
    if (!bytes) return std::nullopt;
    return RegistryValue::Binary(*bytes);
  }
  if (type == "APPEND" || type == "PREPEND") {
    StringList added = DataLines(data);
    // A missing value, or one that is not a multi-string, is replaced by the new lines alone.
    if (!existing || existing->type != platform::kRegMultiSz) {
      return RegistryValue::MultiString(added);
    }
    StringList items = existing->Items();
    // One trailing empty item of the existing list is dropped before the new lines are merged in.
    if (!items.empty() && items.back().empty()) items.pop_back();
    if (type == "APPEND") {
      items.insert(items.end(), added.begin(), added.end());
    } else {
      items.insert(items.begin(), added.begin(), added.end());
    }
    return RegistryValue::MultiString(items);
  }
  // Any other type word, including an empty one, gives nullopt.
  return std::nullopt;
}

ChangeResult WriteRegistryValue(NativeContext& context, const RegistryWrite& write,
                                const std::string& object) {
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  const std::string key = TrimKey(write.key);
  const StringList missing = MissingKeys(context, write.root, key);
  if (!write.permanent) {
    // The old value is looked up only when the whole key path exists, since a value under a
    // missing key cannot exist.
    const auto old = missing.empty() ? registry.GetValue(write.root, key, write.name, view)
                                     : std::nullopt;
    if (old) {
      context.LogUndo(NativeChange::kReplaceRegistry,
                      {HandleTextOf(write.root), key, write.name, std::to_string(old->type),
                       HexOfBytes(old->data)});
    } else {
      // The data holds the handle text, key and value name, followed by the missing keys deepest
      // first. The weight grows with them: two missing keys give 3 times the partner's weight.
      StringList data = {HandleTextOf(write.root), key, write.name};
      data.insert(data.end(), missing.begin(), missing.end());
      const uint64_t weight = context.PartnerOf(NativeChange::kWriteRegistry).weight;
      context.LogUndo(NativeChange::kWriteRegistry, std::move(data),
                      weight * (1 + missing.size()));
    }
  }
  const ChangeResult result = context.Attempt(object, [&]() -> Outcome {
    if (Outcome made = registry.CreateKey(write.root, key, view); !made) return made;
    return registry.SetValue(write.root, key, write.name, write.value, view);
  });
  if (result != ChangeResult::kMade && !write.permanent && context.Logging()) {
    // Keys made before the value failed keep the entry, so that the undo
    // removes them; with nothing made it goes.
    bool anyMade = false;
    for (const std::string& made : missing) {
      anyMade = anyMade || registry.KeyExists(write.root, made, view);
    }
    if (!anyMade) context.WithdrawUndo();
  }
  return result;
}

Outcome UndoRegistryWrite(NativeContext& context, const StringList& data) {
  if (data.size() < 3) return Outcome(platform::kErrorInvalidData);
  auto root = RootOfHandleText(data[0]);
  if (!root) return Outcome(platform::kErrorInvalidData);
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  Outcome deleted = registry.DeleteValue(*root, data[1], data[2], view);
  // A value that is gone already is as good as deleted.
  if (!deleted && deleted.Error() != platform::kErrorFileNotFound) return deleted;
  // The keys are stored deepest first, so each is removed before its parent. The loop stops at the
  // first key that still has subkeys or values, which leaves it and all its parents in place; keys
  // already gone are skipped.
  for (size_t i = 3; i < data.size(); ++i) {
    const std::string& key = data[i];
    if (!registry.KeyExists(*root, key, view)) continue;
    if (!registry.SubKeys(*root, key, view).empty() ||
        !registry.ValueNames(*root, key, view).empty()) {
      break;
    }
    if (Outcome removed = registry.DeleteKey(*root, key, view, false); !removed) return removed;
  }
  return Outcome();
}

Outcome RestoreRegistryValue(NativeContext& context, const StringList& data) {
  if (data.size() < 5) return Outcome(platform::kErrorInvalidData);
  auto root = RootOfHandleText(data[0]);
  auto type = ParseInteger(data[3]);
  auto bytes = BytesOfHex(data[4]);
  // The type must be a non-negative integer and the data must be valid hex, or the entry counts as
  // invalid.
  if (!root || !type || *type < 0 || !bytes) return Outcome(platform::kErrorInvalidData);
  platform::Registry& registry = context.Registry();
  RegistryValue value;
  value.type = static_cast<uint32_t>(*type);
  value.data = *bytes;
  if (Outcome made = registry.CreateKey(*root, data[1], context.View()); !made) return made;
  // Undo of an overwrite: the key is created first, so a value is still written back when its key
  // has since been removed, and the original type number and bytes are written unchanged.
  return registry.SetValue(*root, data[1], data[2], value, context.View());
}

}  // namespace qm
