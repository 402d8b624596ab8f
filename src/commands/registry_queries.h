// "Read Registry" and "Check Registry": one registry value as text.
#ifndef QUILLMARK_COMMANDS_REGISTRY_QUERIES_H
#define QUILLMARK_COMMANDS_REGISTRY_QUERIES_H

#include <string>

#include "platform/registry.h"
#include "script/script_line.h"

namespace qm {

class Engine;

// The registry roots by the scripts' numbers: 0 HKEY_CLASSES_ROOT,
// 1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS,
// 4 HKEY_CURRENT_CONFIG; any other number HKEY_CURRENT_USER.
platform::RootKey RootKeyOfNumber(int number);

// A value as text in the 64-bit mode's view, or the answer word of what
// kept it from being read: "NO$KEY", "NO$VALUE", "UNKNOWN$TYPE" or
// "READ$ERROR".
std::string RegistryAnswer(Engine& engine, platform::RootKey root, const std::string& key,
                           const std::string& name);

// 1 result variable, 2 root number, 3 key, 4 value name ("" the default
// value). "Check Registry" stores the answer, "Read Registry" the empty
// text instead of an answer word.
void CheckRegistryCommand(ScriptLine& line);
void ReadRegistryCommand(ScriptLine& line);

}  // namespace qm

#endif
