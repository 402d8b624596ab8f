/*
 * Reads one registry value in the view CommandRegistryView gives and renders it as text. A missing
 * key, a missing value, an unknown type or a malformed number gives an answer word instead. Check
 * Registry stores that text as it is, while Read Registry turns any answer word into the empty
 * text.
 */
#include "commands/registry_queries.h"

#include "script/engine.h"
#include "script/bitness.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr const char* kAnswerWords[] = {"READ$ERROR", "NO$KEY", "NO$VALUE", "UNKNOWN$TYPE",
                                        "BINARY$VALUE"};

std::string ValueText(const platform::RegistryValue& value) {
  switch (value.type) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
      // A string ends at its first zero, as the system's readers take it.
      return value.data.substr(0, value.data.find('\0'));
    case platform::kRegDword:
      if (value.data.size() != 4) return "READ$ERROR";
      // The four bytes are read as signed, so 0xFFFFFFFF gives -1.
      return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value.Number())));
    case platform::kRegBinary:
      return HexText(value.data);
    case platform::kRegMultiSz: {
      std::string text;
      for (const std::string& item : value.Items()) {
        // Items are joined by the $NEWLINE$ marker: a and b give a$NEWLINE$b.
        if (!text.empty()) text += "$NEWLINE$";
        text += item;
      }
      return text;
    }
    default:
      return "UNKNOWN$TYPE";
  }
}

std::string CommandAnswer(ScriptLine& line) {
  return RegistryAnswer(line.engine, RootKeyOfNumber(line.Integer(2)), line.Path(3), line.Path(4));
}

}  // namespace

platform::RootKey RootKeyOfNumber(int number) {
  switch (number) {
    case 0:
      return platform::RootKey::kClassesRoot;
    case 2:
      return platform::RootKey::kLocalMachine;
    case 3:
      return platform::RootKey::kUsers;
    case 4:
      return platform::RootKey::kCurrentConfig;
    default:
      return platform::RootKey::kCurrentUser;
  }
}

std::string RegistryAnswer(Engine& engine, platform::RootKey root, const std::string& key,
                           const std::string& name) {
  platform::Registry& registry = engine.Machine().Registry();
  const platform::RegistryView view = CommandRegistryView(engine);
  // The key is tested first so that a missing key and a missing value get different words.
  if (!registry.KeyExists(root, key, view)) return "NO$KEY";
  auto value = registry.GetValue(root, key, name, view);
  if (!value) return "NO$VALUE";
  return ValueText(*value);
}

void CheckRegistryCommand(ScriptLine& line) { line.SetResult(1, CommandAnswer(line)); }

void ReadRegistryCommand(ScriptLine& line) {
  std::string answer = CommandAnswer(line);
  for (const char* word : kAnswerWords) {
    if (answer == word) answer.clear();
  }
  line.SetResult(1, answer);
}

}  // namespace qm
