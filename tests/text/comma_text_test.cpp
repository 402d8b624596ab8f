#include "text/comma_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CommaTextTest, ReadsAsTheListsAreExchanged) {
  struct Case {
    const char* text;
    StringList entries;
  } cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {"A,x y", {"A", "x", "y"}},  // a blank ends an unquoted entry
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},           // a final comma adds one empty entry
      {"a, ", {"a"}},
      {"  a ,  b  ", {"a", "b"}},
      {"\"x, \"\"y\"\"\",z", {"x, \"y\"", "z"}},
      {"\"\"", {""}},
      {"\"open", {"open"}},        // a missing closing quote runs to the end
      {"\"ab\"cd", {"ab", "cd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FromCommaText(c.text), c.entries) << c.text;
  EXPECT_EQ(FromCommaText(std::string_view("a,\0,b", 5)), (StringList{"a", ""}));
}

TEST(CommaTextTest, WritesWhatItReadsBack) {
  StringList tricky = {"plain", "", "with blank", "comma,", "quote\"", "tab\t", "last"};
  std::string text = ToCommaText(tricky);
  EXPECT_EQ(text, "plain,,\"with blank\",\"comma,\",\"quote\"\"\",\"tab\t\",last");
  EXPECT_EQ(FromCommaText(text), tricky);
  EXPECT_EQ(ToCommaText({""}), "\"\"");
  EXPECT_EQ(FromCommaText(ToCommaText({""})), StringList{""});
  EXPECT_EQ(ToCommaText({}), "");
}

}  // namespace
}  // namespace qm
