/*
 * Evaluates the shared condition of the block commands and reads version texts as four integers.
 * EvaluateCondition builds a ScriptLine, and Compare picks an existence, version, numeric or text
 * comparison from the code in parameter 2. The negate flag is applied last.
 */
#include "script/conditions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "script/engine.h"
#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

// Containment in the command's sense: an empty needle is in nothing.
bool Contains(std::string_view text, std::string_view needle) {
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

bool ContainsText(std::string_view text, std::string_view needle, const CodePage& cp) {
  return !needle.empty() && FindText(text, needle, cp) != std::string_view::npos;
}

bool CompareNumbers(std::string_view code, int32_t value, int32_t other) {
  // The numeric comparison runs only when both sides parse as 32-bit integers: "10" against "9"
  // with code "2" is true here, while the text comparison would give false.
  if (code == "2") return value > other;
  if (code == "0" || code == "1" || code == "3" || code == "4") return value == other;
  return false;
}

bool CompareTexts(std::string_view code, std::string_view value, std::string_view other,
                  const CodePage& cp) {
  if (code == "0") return value == other;
  if (code == "1") return Contains(value, other);
  if (code == "2") return value.compare(other) > 0;
  if (code == "3") return ContainsText(value, other, cp);
  if (code == "4") return SameText(value, other, cp);
  return false;
}

bool Compare(Engine& engine, const ScriptLine& line) {
  const std::string code = line.Raw(2);
  const std::string variable = line.Localized(1);
  // Existence is tested on parameter 1 as given; every other code reads the variable's value and
  // expands the references inside it.
  if (code == "5") return engine.variables.Exists(variable);

  VariableStore& v = engine.variables;
  const std::string value = v.ExpandVariables(v.GetVariable(VariableNameOf(variable)));
  const std::string other = line.Translated(3);
  if (code == "6") return IsNewerVersion(value, other);

  std::optional<int32_t> valueNumber = ParseInt32(value);
  std::optional<int32_t> otherNumber = ParseInt32(other);
  if (valueNumber && otherNumber) return CompareNumbers(code, *valueNumber, *otherNumber);
  return CompareTexts(code, value, other, engine.Codes());
}

}  // namespace

std::optional<VersionParts> ParseVersion(std::string_view text, std::string* badPart) {
  VersionParts parts{};
  // Example: "1.2" gives 1, then 2 from the dotless rest, then 0 twice from the empty text;
  // "1.2.3.4.5" stops after four parts and drops the 5.
  for (int32_t& part : parts) {
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      // The last part is read leniently: "1.2.3.beta" is 1.2.3.0.
      part = ParseInt32(text).value_or(0);
      text = {};
      continue;
    }
    auto number = ParseInt32(text.substr(0, dot));
    if (!number) {
      if (badPart) *badPart = text.substr(0, dot);
      return std::nullopt;
    }
    part = *number;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

VersionParts ReadVersion(std::string_view text) {
  std::string badPart;
  auto parts = ParseVersion(text, &badPart);
  if (!parts) throw NotAnInteger(badPart);
  return *parts;
}

bool IsNewerVersion(std::string_view a, std::string_view b) {
  // std::array compares element by element, so "1.10" is newer than "1.9".
  return ReadVersion(a) > ReadVersion(b);
}

bool EvaluateCondition(Engine& engine, size_t index) {
  ScriptLine line(engine, index);
  // Comparing against the flag inverts the outcome when the flag is set.
  return Compare(engine, line) != line.Flag(4);
}

}  // namespace qm
