// The condition of "If", "Else If", "While" and "Until": one parameter layout
// and one evaluation for all four. The interpreter alone decides what follows
// from the outcome.
#ifndef QUILLMARK_SCRIPT_CONDITIONS_H
#define QUILLMARK_SCRIPT_CONDITIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class Engine;

// Parameters of the line: 1 the variable (bare or "$NAME$"), 2 the
// comparison code "0" to "6", 3 the comparison value (references expanded),
// 4 the negate flag. An unknown code compares false; an undefined variable
// has the empty value. A version part that is not a number raises a
// ScriptError.
bool EvaluateCondition(Engine& engine, size_t line);

// A version text read as four numbers major.minor.build.revision: while a
// dot is left, the part before it is an integer; the rest without a dot is
// the next number (0 when it is none); missing numbers are 0 and anything
// after the fourth is ignored. Nothing when a part before a dot ("1..2",
// "1.x.3") is not an integer; `badPart` then receives it.
using VersionParts = std::array<int32_t, 4>;
std::optional<VersionParts> ParseVersion(std::string_view text, std::string* badPart = nullptr);
// The same, with the bad part a conversion error (a ScriptError).
VersionParts ReadVersion(std::string_view text);

// Whether version `a` is newer than `b`, both read as four numbers
// major.minor.build.revision; missing numbers are 0, anything after the
// fourth is ignored, and equal versions are not newer. A part before a dot
// that is not an integer ("1..2", "1.x.3") raises a ScriptError; a last part
// that is not one counts as 0.
bool IsNewerVersion(std::string_view a, std::string_view b);

}  // namespace qm

#endif
