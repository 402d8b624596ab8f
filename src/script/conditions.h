// The condition of "If", "Else If", "While" and "Until": one parameter layout
// and one evaluation for all four. The interpreter alone decides what follows
// from the outcome.
#ifndef QUILLMARK_SCRIPT_CONDITIONS_H
#define QUILLMARK_SCRIPT_CONDITIONS_H

#include <cstddef>
#include <string_view>

namespace qm {

class Engine;

// Parameters of the line: 1 the variable (bare or "$NAME$"), 2 the
// comparison code "0" to "6", 3 the comparison value (references expanded),
// 4 the negate flag. An unknown code compares false; an undefined variable
// has the empty value. A version part that is not a number raises a
// ScriptError.
bool EvaluateCondition(Engine& engine, size_t line);

// Whether version `a` is newer than `b`, both read as four numbers
// major.minor.build.revision; missing numbers are 0, anything after the
// fourth is ignored, and equal versions are not newer. A part before a dot
// that is not an integer ("1..2", "1.x.3") raises a ScriptError; a last part
// that is not one counts as 0.
bool IsNewerVersion(std::string_view a, std::string_view b);

}  // namespace qm

#endif
