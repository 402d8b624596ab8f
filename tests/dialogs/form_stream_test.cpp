/*
 * Tests for the binary form stream: each value type is read, written back to the same bytes and
 * turned into text and back, and damaged input is refused. Cases are built with the byte helpers,
 * so every stream states its exact layout. A shared table of one value per type drives both the
 * parameterized round trip and a stream holding every value, which is then cut at every byte.
 * Resource files wrap a stream in a header that ReadFormResource checks. LoadFormDefinition also
 * refuses streams that read but cannot be written as text.
 */
#include "dialogs/form_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/form_text.h"
#include "form_bytes.h"

namespace qm {
namespace {

using test::Le;
using test::OneProperty;
using test::Resource;
using test::Short;
using test::Tag;
using namespace std::string_literals;

// Windows-1252 is the code page for every text conversion here, so narrow string bytes such as
// 0xE9 show in the text as their UTF-8 form.
const CodePage& Cp() { return CodePage::Windows1252(); }

// One value of each type as a designer writes it, and its text form.
struct ValueCase {
  // Test name; also picks the property name in EveryValueStream.
  const char* name;
  // Tag byte followed by the value's payload, exactly as it sits after the property name.
  std::string bytes;
  // Type the reader must report, which can differ from what FormFromText would choose for the same
  // text.
  FormValueType type;
  std::string text;  // the property line's value
};

// Builds a type-5 value from a 64-bit mantissa and a 16-bit sign-and-exponent word, both
// little-endian: 10 payload bytes in all.
std::string Extended(uint64_t mantissa, uint16_t signExponent) {
  return Tag(5) + Le(mantissa, 8) + Le(signExponent, 2);
}

// Each row is checked both ways: the bytes must give this type and text, and writing must give
// back the same bytes. For example, int8 0xFB reads as -5, and a currency of 125000 shows as
// 12.5c, so the stored integer is 10000 times the shown value.
const ValueCase kValueCases[] = {
    {"int8", Tag(2) + Le(0xFB, 1), FormValueType::kInt8, "-5"},
    {"int16", Tag(3) + Le(1000, 2), FormValueType::kInt16, "1000"},
    {"int16 negative", Tag(3) + Le(0x8000, 2), FormValueType::kInt16, "-32768"},
    {"int32", Tag(4) + Le(100000, 4), FormValueType::kInt32, "100000"},
    {"int32 maximum", Tag(4) + Le(0x7FFFFFFF, 4), FormValueType::kInt32, "2147483647"},
    {"int64", Tag(19) + Le(uint64_t{1} << 40, 8), FormValueType::kInt64, "1099511627776"},
    {"extended", Extended(0xC000000000000000, 0x3FFF), FormValueType::kExtended, "1.5"},
    {"extended negative whole", Extended(0x8000000000000000, 0xC001), FormValueType::kExtended,
     "-4.0"},
    {"extended zero", Extended(0, 0), FormValueType::kExtended, "0.0"},
    {"single", Tag(15) + Le(0x3E800000, 4), FormValueType::kSingle, "0.25s"},
    {"currency", Tag(16) + Le(125000, 8), FormValueType::kCurrency, "12.5c"},
    {"currency negative", Tag(16) + Le(static_cast<uint64_t>(-1), 8), FormValueType::kCurrency,
     "-0.0001c"},
    {"date", Tag(17) + Le(0x40E4FF1000000000, 8), FormValueType::kDate, "43000.5d"},
    {"string", Tag(6) + Short("Hello"), FormValueType::kString, "'Hello'"},
    {"string with a quote", Tag(6) + Short("It's"), FormValueType::kString, "'It''s'"},
    {"empty string", Tag(6) + Short(""), FormValueType::kString, "''"},
    {"long string with line break", Tag(12) + Le(4, 4) + "a\r\nb", FormValueType::kLString,
     "'a'#13#10'b'"},
    {"string in the code page", Tag(6) + Short("caf\xE9"), FormValueType::kString, "'caf\xC3\xA9'"},
    {"wide string", Tag(18) + Le(2, 4) + Le(0x03A9, 2) + Le(0x0007, 2), FormValueType::kWString,
     "'\xCE\xA9'#7"},
    {"wide string lone surrogate", Tag(18) + Le(1, 4) + Le(0xD800, 2), FormValueType::kWString,
     "#55296"},
    {"utf-8 string", Tag(20) + Le(3, 4) + "\xC3\xA9" "a", FormValueType::kUtf8String,
     "'\xC3\xA9" "a'"},
    {"identifier", Tag(7) + Short("clRed"), FormValueType::kIdent, "clRed"},
    {"false", Tag(8), FormValueType::kFalse, "False"},
    {"true", Tag(9), FormValueType::kTrue, "True"},
    {"nil", Tag(13), FormValueType::kNil, "nil"},
    {"binary", Tag(10) + Le(2, 4) + "\x01\xAB", FormValueType::kBinary, "{\n    01AB}"},
    {"empty binary", Tag(10) + Le(0, 4), FormValueType::kBinary, "{}"},
    {"set", Tag(11) + Short("fsBold") + Short("fsItalic") + Short(""), FormValueType::kSet,
     "[fsBold, fsItalic]"},
    {"empty set", Tag(11) + Short(""), FormValueType::kSet, "[]"},
    {"list", Tag(1) + Tag(6) + Short("a") + Tag(2) + Le(7, 1) + Tag(0), FormValueType::kList,
     "(\n    'a'\n    7)"},
    {"empty list", Tag(1) + Tag(0), FormValueType::kList, "()"},
    {"collection", Tag(14) + Tag(2) + Le(1, 1) + Tag(1) + Short("Width") + Tag(2) + Le(5, 1) +
                       Tag(0) + Tag(1) + Tag(0) + Tag(0),
     FormValueType::kCollection, "<\n    item [1]\n      Width = 5\n    end\n    item\n    end>"},
    {"empty collection", Tag(14) + Tag(0), FormValueType::kCollection, "<>"},
};

// The fixture adds nothing; it only carries ValueCase rows into TEST_P.
class ValueTypes : public ::testing::TestWithParam<ValueCase> {};

// Each case checks four things: the type read, a byte-exact write, the text form, and that the
// text converts back to itself.
TEST_P(ValueTypes, ReadWrittenBackAndShownAsText) {
  const ValueCase& c = GetParam();
  // The value is wrapped as the single property "P" of an object F of class TForm.
  const std::string stream = OneProperty(c.bytes);
  const FormObject form = ReadFormStream(stream);
  ASSERT_EQ(form.properties.size(), 1u);
  EXPECT_EQ(form.properties[0].value.type, c.type);
  // Writing must give back the very same bytes, so no type may be widened or narrowed on the way
  // through.
  EXPECT_EQ(WriteFormStream(form), stream);
  const std::string text = "object F: TForm\n  P = " + c.text + "\nend\n";
  EXPECT_EQ(FormToText(form, Cp()), text);
  // The text reads back as the same text (the type of a string may change:
  // text chooses the narrowest that holds it).
  EXPECT_EQ(FormToText(FormFromText(text, Cp()), Cp()), text);
}

// GoogleTest parameter names may hold only letters, digits and underscores, so any other character
// becomes '_'. For example, "int16 negative" becomes "int16_negative".
INSTANTIATE_TEST_SUITE_P(Stream, ValueTypes, ::testing::ValuesIn(kValueCases),
                         [](const auto& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Checks the decoded payload fields, not only the type. Currency keeps its raw integer (125000),
// and the binary case holds zero bytes to show that bytes are kept by count, not ended at a zero.
TEST(FormStream, ValuesCarryTheirContent) {
  auto value = [](const std::string& bytes) { return ReadFormStream(OneProperty(bytes)).properties[0].value; };
  EXPECT_EQ(value(Tag(2) + Le(0xFB, 1)).integer, -5);
  EXPECT_EQ(value(Extended(0xC000000000000000, 0x3FFF)).real, 1.5);
  EXPECT_EQ(value(Tag(15) + Le(0x3E800000, 4)).real, 0.25);
  EXPECT_EQ(value(Tag(16) + Le(125000, 8)).integer, 125000);
  EXPECT_EQ(value(Tag(18) + Le(1, 4) + Le(0x03A9, 2)).wide, u"\u03A9");
  EXPECT_EQ(value(Tag(11) + Short("akLeft") + Short("akTop") + Short("")).names,
            (std::vector<std::string>{"akLeft", "akTop"}));
  EXPECT_EQ(value(Tag(10) + Le(3, 4) + std::string("\0\1\2", 3)).bytes, std::string("\0\1\2", 3));
}

// The range runs from zero through 1e300 to the smallest subnormal double, 5e-324, and each must
// come back exactly through the 10-byte form.
TEST(FormStream, ExtendedConvertsThroughDouble) {
  for (double d : {0.0, 1.0, -2.5, 1e300, 3.14159, 1e-300, 5e-324}) {
    unsigned char raw[10];
    DoubleToExtended(d, raw);
    EXPECT_EQ(ExtendedToDouble(raw), d) << d;
  }
}

// Objects nested in objects, with the flags of inherited and inline
// components and a child position.
TEST(FormStream, NestedObjectsAndFlags) {
  // Layout: F has no properties (Tag 0), then Panel1 carries the flag byte 0xF3 with a tagged int8
  // child position of 2. Label1 carries flag 0xF4. An unflagged TButton with an empty name
  // follows, and the last Tag 0 closes F's children.
  const std::string stream = "TPF0" + Short("TForm") + Short("F") + Tag(0) +  //
                             "\xF3" + Tag(2) + Le(2, 1) + Short("TPanel") + Short("Panel1") +
                             Short("Tag") + Tag(2) + Le(1, 1) + Tag(0) +  //
                             "\xF4" + Short("TLabel") + Short("Label1") + Tag(0) + Tag(0) +
                             Tag(0) +  // end of Panel1's children
                             Short("TButton") + Short("") + Tag(0) + Tag(0) +  //
                             Tag(0);
  const FormObject form = ReadFormStream(stream);
  ASSERT_EQ(form.children.size(), 2u);
  const FormObject& panel = form.children[0];
  // The single byte 0xF3 must decode to both flags at once, and the position is read only because
  // the child-position flag is set.
  EXPECT_EQ(panel.flags, kFormInherited | kFormChildPos);
  EXPECT_EQ(panel.childPos, 2);
  ASSERT_EQ(panel.children.size(), 1u);
  EXPECT_EQ(panel.children[0].flags, kFormInline);
  // An empty name is kept. The text then shows only the class, as "object TButton".
  EXPECT_EQ(form.children[1].name, "");
  EXPECT_EQ(WriteFormStream(form), stream);
  EXPECT_EQ(FormToText(form, Cp()),
            "object F: TForm\n"
            "  inherited Panel1: TPanel [2]\n"
            "    Tag = 1\n"
            "    inline Label1: TLabel\n"
            "    end\n"
            "  end\n"
            "  object TButton\n"
            "  end\n"
            "end\n");
}

// A stream with one value of every type, nested objects and flags: the
// material for the damage tests.
std::string EveryValueStream() {
  // Each row of kValueCases adds one property. Rows whose name starts with 'e' (extended, empty
  // string and the other empties) are named "E", and all others are named "P".
  std::string properties;
  for (const ValueCase& c : kValueCases) properties += Short(c.name[0] == 'e' ? "E" : "P") + c.bytes;
  // After F's property end marker, Panel1 carries flag byte 0xF2 followed by a tagged int16 of
  // 300. Panel1 holds L, and the three closing zero tags end L's children, Panel1's children and
  // F's children.
  return "TPF0" + Short("TForm") + Short("F") + properties + Tag(0) + "\xF2" + Tag(3) + Le(300, 2) +
         Short("TPanel") + Short("Panel1") + Tag(0) + Short("TLabel") + Short("L") + Tag(0) +
         Tag(0) + Tag(0) + Tag(0);
}

// Any damaged input must throw FormStreamError with the fixed message "Invalid stream format" and
// a non-empty detail. An input that is accepted is reported with its byte count.
void ExpectInvalid(std::string_view bytes, bool resource) {
  try {
    if (resource) {
      ReadFormResource(bytes);
    } else {
      ReadFormStream(bytes);
    }
    ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
  } catch (const FormStreamError& error) {
    EXPECT_STREQ(error.what(), "Invalid stream format");
    EXPECT_FALSE(error.Detail().empty());
  }
}

// Every proper prefix, including the empty one, must throw rather than read past the end. The
// whole stream, bare or wrapped in a resource, must read.
TEST(FormStreamDamage, TruncatedAtEveryByte) {
  const std::string stream = EveryValueStream();
  ASSERT_NO_THROW(ReadFormStream(stream));
  for (size_t n = 0; n < stream.size(); ++n) ExpectInvalid(stream.substr(0, n), false);
  const std::string file = Resource(stream);
  ASSERT_NO_THROW(ReadFormResource(file));
  for (size_t n = 0; n < file.size(); ++n) ExpectInvalid(file.substr(0, n), true);
}

// Each case spoils one part of the resource header or the stream signature. The two bare calls at
// the end check that an empty stream and a cut-off signature are refused.
TEST(FormStreamDamage, WrongHeaders) {
  const std::string stream = OneProperty(Tag(2) + Le(1, 1));
  std::string wrongMarker = Resource(stream);
  // Byte 0 is the marker that the resource header must start with.
  wrongMarker[0] = '\xFE';
  std::string wrongType = Resource(stream);
  // Byte 1 is the low byte of the 2-byte resource type, written as 10 by Resource.
  wrongType[1] = 11;
  std::string shortSize = Resource(stream);
  // The size field is the 4 bytes just before the stream, and this index is its low byte. Lowering
  // it by 3 declares 3 bytes fewer than actually follow.
  shortSize[shortSize.size() - stream.size() - 4] -= 3;  // the stream is cut by its size field
  const std::string cases[] = {
      wrongMarker,
      wrongType,
      shortSize,
      Resource("TPF1" + stream.substr(4)),
      Resource(""),
      std::string("\xFF") + Le(10, 2) + "NAME WITHOUT END",
      "TPF0" + stream.substr(4),  // a bare stream is not a definition file
  };
  for (const std::string& bytes : cases) ExpectInvalid(bytes, true);
  ExpectInvalid("", false);
  ExpectInvalid("TPF", false);
}

TEST(FormStreamDamage, AbsurdLengthsAndTypes) {
  // Lengths larger than the bytes that remain must be refused, not allocated or read. The wide
  // case shows that 0x80000001 characters times 2 bytes overflow 32 bits. The last case gives a
  // flag byte whose position is a string rather than an integer.
  const std::string cases[] = {
      OneProperty(Tag(12) + Le(0xFFFFFFFF, 4) + "abc"),  // long string
      OneProperty(Tag(20) + Le(0x7FFFFFFF, 4)),           // UTF-8 string
      OneProperty(Tag(10) + Le(0xFFFFFFF0, 4) + "xy"),    // binary
      OneProperty(Tag(18) + Le(0x80000001, 4) + "ab"),    // wide: twice the length overflows 32 bits
      OneProperty(Tag(6) + Le(200, 1) + "short"),         // short string
      OneProperty(Tag(0)),                                // the end marker is no value
      OneProperty(Tag(21) + Le(0, 8)),                    // beyond the last type
      OneProperty(Tag(0xFF)),
      OneProperty(Tag(14) + Tag(5) + Tag(0)),             // collection item without a list
      OneProperty(Tag(14) + Tag(19) + Le(1, 8) + Tag(1) + Tag(0) + Tag(0)),  // 64-bit order
      "TPF0\xF2" + Tag(6) + Short("x") + Short("TForm") + Short("F") + Tag(0) + Tag(0),
  };
  for (const std::string& bytes : cases) ExpectInvalid(bytes, false);
}

TEST(FormStreamDamage, DeepNestingIsRefusedNotFollowed) {
  // 100000 list-start tags and then as many end tags: the reader must refuse this by depth, not
  // follow it recursively.
  std::string lists = OneProperty(std::string(100000, '\x01') + std::string(100000, '\0'));
  ExpectInvalid(lists, false);
  std::string objects = "TPF0";
  // Each repetition has a class, a name and an end of properties, but no end of children, so every
  // object nests one level deeper inside the one before.
  for (int i = 0; i < 100000; ++i) objects += Short("TPanel") + Short("P") + Tag(0);
  ExpectInvalid(objects, false);
  // Depth just inside the limit is fine.
  std::string nested = OneProperty(std::string(kMaxFormDepth - 2, '\x01') +
                                   std::string(kMaxFormDepth - 2, '\0'));
  // kMaxFormDepth - 2 nested lists inside the one-property form must still read, which puts the
  // limit exactly at kMaxFormDepth.
  EXPECT_NO_THROW(ReadFormStream(nested));
}

TEST(FormStreamDamage, StreamsWithoutTextFormAreRefusedOnLoad) {
  // Wraps one property in a complete resource, so that only the value or the property name is bad.
  auto file = [](const std::string& value, const std::string& property = "P") {
    return Resource(OneProperty(value, property));
  };
  // Each case is valid stream data but has no text form: identifiers and names that are not single
  // words, set members with a '-', a NaN, an infinite single, an empty class name and a dotted
  // object name.
  const std::string cases[] = {
      file(Tag(7) + Short("two words")),      // identifier
      file(Tag(7) + Short("")),               // empty identifier
      file(Tag(2) + Le(1, 1), "Bad Name"),    // property name
      file(Tag(11) + Short("a-b") + Short("")),
      file(Extended(0xC000000000000000, 0x7FFF)),  // NaN
      file(Tag(15) + Le(0x7F800000, 4)),           // infinite single
      Resource("TPF0" + Short("") + Short("F") + Tag(0) + Tag(0)),  // no class name
      Resource("TPF0" + Short("TForm") + Short("F.G") + Tag(0) + Tag(0)),
  };
  for (const std::string& bytes : cases) {
    EXPECT_NO_THROW(ReadFormResource(bytes));
    // ReadFormResource accepts each of these, and only LoadFormDefinition, which takes a code
    // page, refuses them.
    EXPECT_THROW(LoadFormDefinition(bytes, Cp()), FormStreamError);
  }
  // An identifier that spells a keyword survives as that keyword.
  FormObject form = LoadFormDefinition(file(Tag(7) + Short("True")), Cp());
  // An identifier spelling True is loaded as the boolean type, not as an identifier.
  EXPECT_EQ(form.properties[0].value.type, FormValueType::kTrue);
}

TEST(FormStream, ResourceWrittenAndReadBack) {
  FormObject form;
  form.className = "TPoolTemplate";
  form.name = "Welcome";
  form.properties.push_back({"Caption", FormValue::String("Welcome")});
  // Header layout: 0xFF, the little-endian type 10, then the class name upper-cased and ended by a
  // zero byte.
  const std::string file = WriteFormResource(form);
  EXPECT_EQ(file.substr(0, 3), "\xFF\x0A\x00"s);
  EXPECT_EQ(file.substr(3, 14), "TPOOLTEMPLATE"s + '\0');
  EXPECT_EQ(ReadFormResource(file), form);
  EXPECT_EQ(LoadFormDefinition(file, Cp()), form);
  // The resource name ends at a zero byte: a class name holding one must not
  // cut the header short.
  form.className = std::string("T\0X", 3);
  EXPECT_EQ(ReadFormResource(WriteFormResource(form)), form);
}

}  // namespace
}  // namespace qm
