// The software identification tag's text: the layout inventory tools read,
// the version numbers and the escaping of what the package supplies.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "integration/identification_tags.h"

namespace qm {
namespace {

// Splits text on CR LF, dropping the separators; any trailing piece without one is not returned
// and fails the check below.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Start reaches the end only if the last line ended in CR LF, or the text was empty.
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

TEST(IdentificationTag, HasTheThirtyLinesOfTheSchemaInOrder) {
  const std::vector<std::string> lines =
      LinesOf(IdentificationTagText("regid.2026-12.invalid.acme", true, "Acme", "2.5", "Acme Inc"));
  // ASSERT stops the test here, so the indexing below never runs past the vector.
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
  EXPECT_EQ(lines[1],
            R"(<swid:software_identification_tag xmlns:ds="http://www.w3.org/2000/09/xmldsig#" )"
            R"(xmlns:swid="http://standards.iso.org/iso/19770/-2/2008/schema.xsd" )"
            R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
            R"(xsi:schemaLocation="http://standards.iso.org/iso/19770/-2/2008/schema.xsd )"
            R"(software_identification_tag.xsd">)");
  // The second argument, true, is written as the literal true.
  EXPECT_EQ(lines[2], "  <swid:entitlement_required_indicator>true</swid:entitlement_required_indicator>");
  // The version text "2.5" also serves as the version's name.
  EXPECT_EQ(lines[5], "    <swid:name>2.5</swid:name>");
  // "2.5" splits into major 2 and minor 5, and an absent review part is 0.
  EXPECT_EQ(lines[7], "      <swid:major>2</swid:major>");
  EXPECT_EQ(lines[8], "      <swid:minor>5</swid:minor>");
  EXPECT_EQ(lines[10], "      <swid:review>0</swid:review>");
  EXPECT_EQ(lines[15], "    <swid:regid>regid.2026-12.invalid.acme</swid:regid>");
  // The third argument, "Acme", is also used as the unique id.
  EXPECT_EQ(lines[22], "    <swid:unique_id>Acme</swid:unique_id>");
  EXPECT_EQ(lines[29], "</swid:software_identification_tag>");
}

// Parsing the output with pugixml proves that the escaped texts still give well-formed XML.
TEST(IdentificationTag, APackagesTextsAreEscapedAndTheFileStaysWellFormed) {
  const std::string text =
      IdentificationTagText("regid.x", false, "Tom & Jerry <Edition>", "7", "A&B");
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str()));
  const pugi::xml_node root = document.child("swid:software_identification_tag");
  EXPECT_STREQ(root.child("swid:product_title").text().get(), "Tom & Jerry <Edition>");
  EXPECT_STREQ(root.child("swid:software_id").child("swid:unique_id").text().get(),
               "Tom & Jerry <Edition>");
  // The raw text holds the escaped form, while the parser above returns it unescaped.
  EXPECT_NE(text.find("Tom &amp; Jerry &lt;Edition"), std::string::npos);
  const pugi::xml_node numeric = root.child("swid:product_version").child("swid:numeric");
  EXPECT_STREQ(numeric.child("swid:major").text().get(), "7");
  // A version without a dot, "7", gets minor 0.
  EXPECT_STREQ(numeric.child("swid:minor").text().get(), "0");
  EXPECT_STREQ(root.child("swid:entitlement_required_indicator").text().get(), "false");
}

}  // namespace
}  // namespace qm
