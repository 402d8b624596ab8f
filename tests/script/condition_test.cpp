/*
 * Tests EvaluateCondition, which takes an If line's variable, code, comparison text and negate
 * flag and returns a bool, and IsNewerVersion, the comparison behind code 6. The ConditionTest
 * helper appends an If line and evaluates it at once against variables stored with Set, so each
 * check sees the store as it stands at that moment. Malformed version text throws ScriptError
 * rather than comparing false.
 */
#include <gtest/gtest.h>

#include "script/conditions.h"
#include "script/script_error.h"
#include "script_fixture.h"

namespace qm {
namespace {

class ConditionTest : public ScriptTest {
 protected:
  bool Condition(const std::string& variable, const std::string& code, const std::string& value,
                 const std::string& negate = "FALSE") {
    // Every call appends another If line to the payload, but only the returned line is evaluated.
    return EvaluateCondition(engine(), Line("If", {variable, code, value, negate}));
  }
};

// An integer may start with blanks and may use the $, 0x or x hex prefix, so "$1F" equals 31. Any
// trailing text makes the value plain text, so "7 " against "7" is compared as text and is false.
TEST_F(ConditionTest, ComparisonCodesOnTextsAndIntegers) {
  struct Case {
    const char* value;
    const char* code;
    const char* comparison;
    bool expected;
  } cases[] = {
      // Code 0: equal; integers by value, including hexadecimal forms.
      {"010", "0", "10", true},
      {"10.0", "0", "10", false},
      {"Abc", "0", "abc", false},
      {"$1F", "0", "31", true},
      {"0x1f", "0", "31", true},
      {"x10", "0", "16", true},
      {" 7", "0", "7", true},
      {"7 ", "0", "7", false},  // nothing may follow the number
      {"", "0", "", true},
      // Code 1: containment, but integers compare for equality.
      {"abc", "1", "b", true},
      {"abc", "1", "B", false},
      {"123", "1", "2", false},
      {"123", "1", "123", true},
      {"abc", "1", "", false},  // the empty text is in nothing
      // Code 2: greater; numbers signed, texts in byte order.
      {"9", "2", "10", false},
      {"-1", "2", "-2", true},
      {"b", "2", "a", true},
      {"abc", "2", "ab", true},
      {"ab", "2", "abc", false},
      {"a", "2", "a", false},
      {"\xE9", "2", "z", true},  // bytes compare unsigned
      // Code 3: containment ignoring case, with the code page's letters.
      {"Hello World", "3", "WORLD", true},
      {"\xC9T\xC9", "3", "\xE9t", true},
      {"42", "3", "4", false},
      {"abc", "3", "", false},
      // Code 4: equal ignoring case.
      {"Setup", "4", "SETUP", true},
      {"Setup", "4", "Setup ", false},
      {"0010", "4", "10", true},
      // Unknown codes compare false.
      {"a", "7", "a", false},
      {"a", "", "a", false},
      {"a", " 0", "a", false},
  };
  // Set replaces V for every row, so rows never see each other's values.
  for (const Case& c : cases) {
    Set("V", c.value);
    EXPECT_EQ(Condition("V", c.code, c.comparison), c.expected)
        << "'" << c.value << "' code " << c.code << " '" << c.comparison << "'";
  }
}

TEST_F(ConditionTest, NegateFlagFlipsEveryOutcome) {
  Set("CHECKSYSTEM", "TRUE");
  EXPECT_FALSE(Condition("CHECKSYSTEM", "0", "TRUE", "TRUE"));
  EXPECT_TRUE(Condition("CHECKSYSTEM", "0", "TRUE", "FALSE"));
  Set("CHECKSYSTEM", "FALSE");
  EXPECT_TRUE(Condition("CHECKSYSTEM", "0", "TRUE", "TRUE"));
  // The flag negates when it is TRUE in any case or -1; "1" does not negate, so the false equality
  // stays false.
  EXPECT_TRUE(Condition("CHECKSYSTEM", "0", "TRUE", "-1"));
  EXPECT_TRUE(Condition("CHECKSYSTEM", "0", "TRUE", "true"));
  EXPECT_FALSE(Condition("CHECKSYSTEM", "0", "TRUE", "1"));
  // An unknown code is false, so negated it is true.
  EXPECT_TRUE(Condition("CHECKSYSTEM", "9", "x", "TRUE"));
  // Less-or-equal is "greater", negated.
  Set("N", "5");
  // With N=5, "5 > 5" is false and negated true, which gives 5 <= 5; "5 > 4" is true and negated
  // false.
  EXPECT_TRUE(Condition("N", "2", "5", "TRUE"));
  EXPECT_FALSE(Condition("N", "2", "4", "TRUE"));
}

TEST_F(ConditionTest, VariableAndValueAreExpanded) {
  Set("A", "x");
  Set("B", "$A$y");
  Set("WANT", "xy");
  EXPECT_TRUE(Condition("B", "0", "xy"));
  EXPECT_TRUE(Condition("$B$", "0", "$WANT$"));
  EXPECT_TRUE(Condition("b", "0", "$want$"));
  // An undefined variable has the empty value; an undefined reference stays.
  EXPECT_TRUE(Condition("MISSING", "0", ""));
  // $NOTHING$ stays literal, so the empty value differs from it, and the negated test is true.
  EXPECT_TRUE(Condition("MISSING", "0", "$NOTHING$", "TRUE"));
  Set("D", "$NOTHING$");
  // D's stored "$NOTHING$" is not expanded to empty, so it still equals the literal comparison
  // text.
  EXPECT_TRUE(Condition("D", "0", "$NOTHING$"));
}

TEST_F(ConditionTest, DefinedTestTakesTheNameAsWritten) {
  Set("NAME", "");
  // Code 5 ignores the comparison text and matches names ignoring case, but keeps dollars, so
  // $NAME$ is an undefined name.
  EXPECT_TRUE(Condition("NAME", "5", ""));
  EXPECT_TRUE(Condition("name", "5", "ignored"));
  EXPECT_FALSE(Condition("$NAME$", "5", ""));
  EXPECT_FALSE(Condition("OTHER", "5", ""));
  EXPECT_TRUE(Condition("OTHER", "5", "", "TRUE"));
}

TEST_F(ConditionTest, VersionCode) {
  Set("V", "1.2.10");
  EXPECT_TRUE(Condition("V", "6", "1.2.9"));
  EXPECT_FALSE(Condition("V", "6", "1.2.10"));
  Set("V", "1..2");
  // A doubled dot gives an empty part, which throws instead of counting as 0.
  EXPECT_THROW(Condition("V", "6", "1.0"), ScriptError);
}

TEST(VersionTest, NewerIsLexicographicOverFourNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"1.2.10", "1.2.9", true},
      {"1.2.9", "1.2.10", false},
      {"2.0", "2.0.0.0", false},
      {"2.0.0.0", "2.0", false},
      {"2.0.0.1", "2.0", true},
      {"1.2.3.4.5", "1.2.3.4", false},
      {"1.2.3.5.0", "1.2.3.4.9", true},
      {"3", "2.99", true},
      {"", "0.0.0.0", false},
      {"1.0.beta", "1.0", false},  // the last part counts as 0
      {"10", "9", true},
      {"-1", "0", false},
      {"$10", "15", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
  }
  EXPECT_THROW(IsNewerVersion("1..2", "1"), ScriptError);
  EXPECT_THROW(IsNewerVersion("1", "a.2"), ScriptError);
  EXPECT_THROW(IsNewerVersion(".1", "1"), ScriptError);
  // A part too large for the integer range throws rather than wrapping.
  EXPECT_THROW(IsNewerVersion("99999999999.1", "1"), ScriptError);
}

}  // namespace
}  // namespace qm
