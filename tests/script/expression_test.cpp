#include "script/expression.h"

#include <gtest/gtest.h>

#include <string>

#include "script/script_error.h"

namespace qm {
namespace {

TEST(ExpressionTest, Evaluates) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"("1"="1")", "TRUE"},
      {R"("1" = "2")", "FALSE"},
      {R"(   "a"   <>   "b"   )", "TRUE"},
      // Strictly left to right: (T and F) or T.
      {R"("1"="1" and "2"="3" or "4"="4")", "TRUE"},
      // (T or T) and F: "or" does not bind looser than "and".
      {R"("1"="1" or "2"="2" and "3"="4")", "FALSE"},
      {R"("1"="1" or ("2"="2" and "3"="4"))", "TRUE"},
      {R"((("a"="a")))", "TRUE"},
      {R"(( "a"="a" ) and ( "b"="c" ))", "FALSE"},
      // Numerals compare as numbers, anything else as bytes.
      {R"("10" > "9")", "TRUE"},
      {R"("10" > "9x")", "FALSE"},
      {R"("+5" = "5")", "TRUE"},
      {R"("-0" = "0")", "TRUE"},
      {R"("007" = "7")", "TRUE"},
      {R"("-3" < "2")", "TRUE"},
      {R"("+" = "+")", "TRUE"},
      {R"("" < "a")", "TRUE"},
      {R"("ab" < "abc")", "TRUE"},
      {R"("b" > "a")", "TRUE"},
      {R"("B" < "a")", "TRUE"},
      {"\"\xE9\" > \"z\"", "TRUE"},
      {R"("5" <= "5")", "TRUE"},
      {R"("5" >= "6")", "FALSE"},
      {R"("-2147483648" < "2147483647")", "TRUE"},
      // Doubled quotes stand for one quote character.
      {R"("a""b" = "a""b")", "TRUE"},
      {R"("a""b" = "a"b")", "ERROR"},
      {R"("""" = """")", "TRUE"},
      // Malformed texts.
      {R"("1"="1" AND "2"="2")", "ERROR"},
      {R"("1" = "1" xyz)", "ERROR"},
      {R"("1" = "1" "2")", "ERROR"},
      {R"("1" = "1" and)", "ERROR"},
      {R"("1" = "1" and("2"="2"))", "ERROR"},
      {R"("1" == "1")", "ERROR"},
      {R"("1" "1")", "ERROR"},
      {R"("1" =)", "ERROR"},
      {R"("abc)", "ERROR"},
      {R"("a" = "b)", "ERROR"},
      {R"(("1"="1")", "ERROR"},
      {R"("1"="1"))", "ERROR"},
      {R"(("1"="1")) or (("2"="2")", "ERROR"},
      {R"(1 = 1)", "ERROR"},
      {R"(())", "ERROR"},
      {"", "ERROR"},
      {"   ", "ERROR"},
      {")(", "ERROR"},
      {"\t\"1\"=\"1\"", "ERROR"},  // only spaces are blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateExpression(c.text), c.result) << c.text;
  }
}

TEST(ExpressionTest, NumeralOutOfRangeIsAConversionError) {
  EXPECT_THROW(EvaluateExpression(R"("2147483648" > "1")"), ScriptError);
  EXPECT_THROW(EvaluateExpression(R"("1"="1" or "-99999999999"="1")"), ScriptError);
  // Not a numeral, so compared as bytes.
  EXPECT_EQ(EvaluateExpression(R"("99999999999x" > "1")"), "TRUE");
  // The operator is checked first: a bad one is a syntax failure.
  EXPECT_EQ(EvaluateExpression(R"("99999999999" ? "1")"), "ERROR");
}

TEST(ExpressionTest, DeepNestingIsAnErrorNotACrash) {
  auto nested = [](int depth) {
    return std::string(depth, '(') + R"("a"="a")" + std::string(depth, ')');
  };
  EXPECT_EQ(EvaluateExpression(nested(kMaxExpressionNesting - 1)), "TRUE");
  EXPECT_EQ(EvaluateExpression(nested(kMaxExpressionNesting + 1)), "ERROR");
  EXPECT_EQ(EvaluateExpression(nested(1000000)), "ERROR");
  EXPECT_EQ(EvaluateExpression(std::string(1000000, '(')), "ERROR");
}

TEST(ExpressionTest, ValidityOfUnexpandedText) {
  struct Case {
    const char* raw;
    bool valid;
  } cases[] = {
      {R"($VERSION$ >= "5" and $EDITION$ = "PRO")", true},
      {R"($A$=$B$)", true},
      {R"("$A$" = "x")", false},  // the dollars become quotes and break the operand
      {R"($A$ = )", false},
      {R"($A$ = "1" AND $B$ = "2")", false},
      {R"($A$ = "99999999999")", true},  // well formed; fails only when it runs
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidExpression(c.raw), c.valid) << c.raw;
  }
}

}  // namespace
}  // namespace qm
