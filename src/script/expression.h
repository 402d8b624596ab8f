// The boolean expression language of "Evaluate Expression": quoted operands
// compared with = <> < <= > >=, joined by "and" and "or" strictly from left
// to right, with parentheses for grouping.
#ifndef QUILLMARK_SCRIPT_EXPRESSION_H
#define QUILLMARK_SCRIPT_EXPRESSION_H

#include <string>
#include <string_view>

namespace qm {

// "TRUE", "FALSE", or "ERROR" for any text that is not an expression. An
// integer operand beyond the 32-bit range is not a syntax failure but a
// conversion error of the command: it raises a ScriptError.
std::string EvaluateExpression(std::string_view text);

// For the compilation check: every '$' of the unexpanded text becomes a
// double quote, so `$NAME$` reads as the operand "NAME"; false exactly when
// that evaluates to "ERROR".
bool IsValidExpression(std::string_view rawText);

// Parentheses nested deeper than this make the expression an "ERROR", so
// that no input can exhaust the stack.
inline constexpr int kMaxExpressionNesting = 200;

}  // namespace qm

#endif
