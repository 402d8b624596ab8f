#include "script/expression.h"

#include <cstdint>
#include <optional>

#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

bool IsOperator(std::string_view op) {
  return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// An optional sign and at least one decimal digit, nothing else.
bool IsNumeral(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Numerically when both are numerals, else as byte strings.
int Order(const std::string& left, const std::string& right) {
  if (IsNumeral(left) && IsNumeral(right)) {
    int32_t a = ReadInteger(left), b = ReadInteger(right);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  int c = left.compare(right);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A recursive-descent parser that consumes its text from the front. Every
// failure is an empty optional, so a malformed expression never raises; the
// only exception is the conversion error of an out-of-range numeral.
class ExpressionParser {
 public:
  explicit ExpressionParser(std::string_view text) : rest_(text) {}

  std::optional<bool> Expression(int depth) {
    std::optional<bool> value = Primary(depth);
    if (!value) return std::nullopt;
    while (true) {
      SkipBlanks();
      if (rest_.empty() || rest_.front() == ')') return value;
      std::string_view word = Word();
      if (word != "and" && word != "or") return std::nullopt;
      std::optional<bool> next = Primary(depth);
      if (!next) return std::nullopt;
      value = word == "and" ? (*value && *next) : (*value || *next);
    }
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::optional<bool> Primary(int depth) {
    SkipBlanks();
    if (rest_.empty()) return std::nullopt;
    if (rest_.front() == '(') {
      // Each level of parentheses costs a few stack frames; the bound keeps
      // hostile nesting from overflowing the stack.
      if (depth >= kMaxExpressionNesting) return std::nullopt;
      rest_.remove_prefix(1);
      std::optional<bool> inner = Expression(depth + 1);
      if (!inner) return std::nullopt;
      SkipBlanks();
      if (rest_.empty() || rest_.front() != ')') return std::nullopt;
      rest_.remove_prefix(1);
      return inner;
    }
    if (rest_.front() == '"') return Comparison();
    return std::nullopt;
  }

  std::optional<bool> Comparison() {
    std::optional<std::string> left = QuotedOperand();
    if (!left) return std::nullopt;
    SkipBlanks();
    std::string_view op = Word();
    SkipBlanks();
    std::optional<std::string> right = QuotedOperand();
    if (!right) return std::nullopt;
    SkipBlanks();
    if (!IsOperator(op)) return std::nullopt;
    int order = Order(*left, *right);
    if (op == "=") return order == 0;
    if (op == "<>") return order != 0;
    if (op == "<") return order < 0;
    if (op == "<=") return order <= 0;
    if (op == ">") return order > 0;
    return order >= 0;
  }

  // Starts at the opening quote; a doubled quote inside stands for one. An
  // operand that runs to the end of the text is a failure.
  std::optional<std::string> QuotedOperand() {
    if (rest_.empty() || rest_.front() != '"') return std::nullopt;
    std::string operand;
    for (size_t i = 1; i < rest_.size(); ++i) {
      if (rest_[i] != '"') {
        operand += rest_[i];
      } else if (i + 1 < rest_.size() && rest_[i + 1] == '"') {
        operand += '"';
        ++i;
      } else {
        rest_.remove_prefix(i + 1);
        return operand;
      }
    }
    return std::nullopt;
  }

  // An operator or joining word: everything up to the next blank or quote.
  std::string_view Word() {
    size_t end = rest_.find_first_of(" \"");
    if (end == std::string_view::npos) end = rest_.size();
    std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return word;
  }

  void SkipBlanks() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
  }

  std::string_view rest_;
};

}  // namespace

std::string EvaluateExpression(std::string_view text) {
  std::string wrapped = "(" + std::string(text) + ")";
  ExpressionParser parser(wrapped);
  std::optional<bool> value = parser.Expression(0);
  if (!value || !parser.AtEnd()) return "ERROR";
  return *value ? "TRUE" : "FALSE";
}

bool IsValidExpression(std::string_view rawText) {
  std::string text(rawText);
  for (char& c : text) {
    if (c == '$') c = '"';
  }
  try {
    return EvaluateExpression(text) != "ERROR";
  } catch (const ScriptError&) {
    // An out-of-range number is well formed; it fails when the line runs.
    return true;
  }
}

}  // namespace qm
