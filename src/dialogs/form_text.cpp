/*
 * Converts between the form tree and its text form, and loads definition files through that text
 * form. TextWriter walks the tree and prints objects, properties and each kind of value. It turns
 * strings into quoted runs and #codes through the code page, and it refuses floats that have no
 * text form. TextReader parses with one token of lookahead: Next fills token_, spelling_ or chars_
 * together with the line, and the recursive Object, Property and Value methods consume those
 * tokens. Value types are rebuilt from number suffixes, and a string is made narrow or wide
 * depending on whether the code page holds every character. LoadFormDefinition passes every
 * definition through text and back.
 */
#include "dialogs/form_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "text/text.h"
#include "text/unicode.h"

namespace qm {
namespace {

// Characters of a string value per text line; longer strings are split.
constexpr size_t kStringLineLength = 64;
// Bytes of binary data per text line.
constexpr size_t kBinaryLineBytes = 32;

// The characters of a string value. Lone surrogates of a wide string stay
// as they are, so that they are written back unchanged.
std::u32string CharactersOf(const FormValue& value, const CodePage& cp) {
  std::u32string out;
  if (value.type == FormValueType::kWString) {
    for (size_t i = 0; i < value.wide.size();) out.push_back(NextUtf16(value.wide, i));
  } else if (value.type == FormValueType::kUtf8String) {
    for (size_t i = 0; i < value.bytes.size();) {
      // Each undecodable UTF-8 sequence becomes the replacement character.
      out.push_back(NextUtf8(value.bytes, i).value_or(kReplacementCharacter));
    }
  } else {
    // Any other string type holds 8-bit bytes, each mapped through the code page.
    for (unsigned char b : value.bytes) out.push_back(cp.ToUnicode(b));
  }
  return out;
}

// Written inside quotes, rather than as a #code.
bool IsQuotable(char32_t c) {
  // Printable ASCII is quoted, including the quote character, which String doubles.
  if (c >= 0x20 && c < 0x7F) return true;
  if (c < 0xA0) return false;  // controls, DEL and the C1 controls
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  // Surrogate halves, U+FFFE, U+FFFF and anything past U+10FFFF are written as codes, which the
  // reader accepts up to U+10FFFF.
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// ---- Writing ----------------------------------------------------------------

class TextWriter {
 public:
  explicit TextWriter(const CodePage& cp) : cp_(cp) {}

  void Object(const FormObject& object, const std::string& indent);
  std::string Take() { return std::move(out_); }

 private:
  void Properties(const std::vector<FormProperty>& properties, const std::string& indent);
  void Value(const FormValue& value, const std::string& indent);
  void String(const std::u32string& chars, const std::string& indent, bool ownLine);
  void Float(double value, bool single);
  void Currency(int64_t units);

  const CodePage& cp_;
  std::string out_;
};

void TextWriter::Object(const FormObject& object, const std::string& indent) {
  out_ += indent;
  // Inherited wins over inline when both flags are set, because only one keyword is written.
  out_ += (object.flags & kFormInherited) ? "inherited "
          : (object.flags & kFormInline)  ? "inline "
                                          : "object ";
  if (!object.name.empty()) out_ += object.name + ": ";
  out_ += object.className;
  // The child position follows the class name in brackets, as in "object Button1: TButton [2]".
  if (object.flags & kFormChildPos) out_ += " [" + std::to_string(object.childPos) + "]";
  out_ += "\n";
  Properties(object.properties, indent + "  ");
  for (const FormObject& child : object.children) Object(child, indent + "  ");
  out_ += indent + "end\n";
}

void TextWriter::Properties(const std::vector<FormProperty>& properties,
                            const std::string& indent) {
  for (const FormProperty& property : properties) {
    out_ += indent + property.name + " =";
    // Strings go to String with ownLine false, so a short one follows "= " on the same line and a
    // long one moves to the next line.
    if (property.value.IsString()) {
      String(CharactersOf(property.value, cp_), indent, false);
    } else {
      out_ += " ";
      Value(property.value, indent);
    }
    out_ += "\n";
  }
}

void TextWriter::Value(const FormValue& value, const std::string& indent) {
  switch (value.type) {
    case FormValueType::kList:
      out_ += "(";
      for (const FormValue& item : value.items) {
        // Each list item starts its own line, indented two more spaces, so string items are
        // written with ownLine true.
        out_ += "\n" + indent + "  ";
        if (item.IsString()) {
          String(CharactersOf(item, cp_), indent + "  ", true);
        } else {
          Value(item, indent + "  ");
        }
      }
      out_ += ")";
      break;
    case FormValueType::kInt8:
    case FormValueType::kInt16:
    case FormValueType::kInt32:
    case FormValueType::kInt64:
      out_ += std::to_string(value.integer);
      break;
    case FormValueType::kExtended:
      Float(value.real, false);
      break;
    case FormValueType::kSingle:
      Float(value.real, true);
      out_ += "s";
      break;
    case FormValueType::kDate:
      Float(value.real, false);
      out_ += "d";
      break;
    case FormValueType::kCurrency:
      Currency(value.integer);
      out_ += "c";
      break;
    case FormValueType::kString:
    case FormValueType::kLString:
    case FormValueType::kWString:
    case FormValueType::kUtf8String:
      String(CharactersOf(value, cp_), indent, true);
      break;
    case FormValueType::kIdent:
      out_ += value.bytes;
      break;
    case FormValueType::kFalse:
      out_ += "False";
      break;
    case FormValueType::kTrue:
      out_ += "True";
      break;
    case FormValueType::kNil:
      out_ += "nil";
      break;
    case FormValueType::kBinary: {
      out_ += "{";
      // Writes 32 bytes per line as 64 hex digits. An empty value gives "{}".
      for (size_t i = 0; i < value.bytes.size(); i += kBinaryLineBytes) {
        out_ += "\n" + indent + "  " +
                HexText(std::string_view(value.bytes).substr(i, kBinaryLineBytes));
      }
      out_ += "}";
      break;
    }
    case FormValueType::kSet:
      out_ += "[";
      for (size_t i = 0; i < value.names.size(); ++i) {
        if (i > 0) out_ += ", ";
        out_ += value.names[i];
      }
      out_ += "]";
      break;
    case FormValueType::kCollection:
      out_ += "<";
      for (const FormCollectionItem& item : value.collection) {
        // Item properties are indented four spaces past the collection, which is two past "item".
        out_ += "\n" + indent + "  item";
        if (item.hasOrder) out_ += " [" + std::to_string(item.order) + "]";
        out_ += "\n";
        Properties(item.properties, indent + "    ");
        out_ += indent + "  end";
      }
      out_ += ">";
      break;
    case FormValueType::kNull:
      break;
  }
}

// Quoted runs and #codes. A string longer than one text line starts on a
// line of its own (unless it already does) and continues after " +".
void TextWriter::String(const std::u32string& chars, const std::string& indent, bool ownLine) {
  const std::string continuation = "\n" + indent + "  ";
  // Only strings of more than 64 characters are split. One of exactly 64 characters stays on a
  // single line.
  const bool split = chars.size() > kStringLineLength;
  if (!ownLine) out_ += split ? continuation : " ";
  if (chars.empty()) {
    out_ += "''";
    return;
  }
  bool quoted = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    // Every 64 characters, the open quoted run is closed and the string continues after " +" on a
    // new line. For example, 130 characters give lines of 64, 64 and 2 characters.
    if (i > 0 && i % kStringLineLength == 0) {
      if (quoted) out_ += "'";
      quoted = false;
      out_ += " +" + continuation;
    }
    const char32_t c = chars[i];
    if (IsQuotable(c)) {
      if (!quoted) out_ += "'";
      quoted = true;
      // A quote inside a quoted run is doubled, so it's is written as 'it''s'.
      if (c == '\'') out_ += "'";
      AppendUtf8(out_, c);
    } else {
      if (quoted) out_ += "'";
      quoted = false;
      // Codes are decimal: a tab is written as #9, so a, tab, b becomes 'a'#9'b'.
      out_ += "#" + std::to_string(static_cast<uint32_t>(c));
    }
  }
  if (quoted) out_ += "'";
}

// The shortest text that reads back as the same number, always with a point
// or an exponent so that it does not read as an integer.
void TextWriter::Float(double value, bool single) {
  // Infinity and NaN are refused because the number syntax that the reader accepts has no spelling
  // for them.
  if (!std::isfinite(value)) throw FormStreamError("a float without a text form (infinite or undefined)");
  char buffer[64];
  // to_chars without a format gives the shortest text that parses back to the same value. A single
  // is printed as a float, so 0.1s prints as 0.1 and not as the longer text of its double value.
  auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                       : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Adds ".0" when the text has neither a point nor an exponent: 3.0 prints as "3" and becomes
  // "3.0", which the reader takes as a real and not as an integer.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  out_ += text;
}

void TextWriter::Currency(int64_t units) {
  // The magnitude is taken in unsigned arithmetic, so the most negative int64 is negated without
  // overflow.
  uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  if (units < 0) out_ += "-";
  out_ += std::to_string(magnitude / 10000) + ".";
  std::string fraction = std::to_string(magnitude % 10000);
  // The fraction is padded to four digits, and trailing zeros are then trimmed down to one digit.
  // 12500 units give "1.25", 10000 give "1.0" and -5 gives "-0.0005".
  fraction.insert(0, 4 - fraction.size(), '0');
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  out_ += fraction;
}

// ---- Reading ----------------------------------------------------------------

enum class Token { kEnd, kName, kNumber, kString, kSymbol };

class TextReader {
 public:
  // The constructor reads the first token, so token_ always holds the current lookahead.
  TextReader(std::string_view text, const CodePage& cp) : text_(text), cp_(cp) { Next(); }

  FormObject Form() {
    FormObject form = Object(0);
    // Anything other than the end of the text after the top object's end is an error.
    if (token_ != Token::kEnd) Fail("text after the end of the form");
    return form;
  }

 private:
  // Errors carry the line where the current token started.
  [[noreturn]] void Fail(const std::string& message) const { throw FormTextError(tokenLine_, message); }

  void SkipBlanks();
  void Next();
  void ReadNumber();
  void ReadString();
  bool IsWord(std::string_view word) const {
    return token_ == Token::kName && SameAscii(spelling_, word);
  }
  // Symbols are single characters, so only the first is compared.
  bool IsSymbol(char c) const { return token_ == Token::kSymbol && spelling_[0] == c; }
  void Expect(char c) {
    if (!IsSymbol(c)) Fail(std::string("\"") + c + "\" expected");
    Next();
  }
  std::string ShortName(bool dotted, const char* what);
  bool AtObject() const { return IsWord("object") || IsWord("inherited") || IsWord("inline"); }
  int64_t Bracketed();

  FormObject Object(int depth);
  FormProperty Property(int depth);
  FormValue Value(int depth);
  FormValue Number();
  FormValue Binary();

  std::string_view text_;
  const CodePage& cp_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t tokenLine_ = 1;
  Token token_ = Token::kEnd;
  std::string spelling_;   // names, numbers, symbols
  std::u32string chars_;   // strings
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void TextReader::SkipBlanks() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == '\n') {
      ++line_;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      break;
    }
    ++pos_;
  }
}

void TextReader::Next() {
  SkipBlanks();
  tokenLine_ = line_;
  spelling_.clear();
  if (pos_ >= text_.size()) {
    token_ = Token::kEnd;
    return;
  }
  const char c = text_[pos_];
  if (IsNameStart(c)) {
    token_ = Token::kName;
    // Names may contain dots, so a dotted path such as Font.Name arrives as one token. ShortName
    // later checks where dots are allowed.
    while (pos_ < text_.size() && (IsNameChar(text_[pos_]) || text_[pos_] == '.')) {
      spelling_ += text_[pos_++];
    }
  } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
    // A "+" that no digit follows is a symbol, while "+5" is read as a number.
    if (c == '+' && (pos_ + 1 >= text_.size() || !IsDigit(text_[pos_ + 1]))) {
      token_ = Token::kSymbol;
      spelling_ = "+";
      ++pos_;
      return;
    }
    ReadNumber();
  } else if (c == '\'' || c == '#') {
    ReadString();
  } else if (std::strchr("=()[]<>{}:,", c) != nullptr) {
    token_ = Token::kSymbol;
    spelling_ = c;
    ++pos_;
  } else {
    Fail(std::string("unexpected character \"") + c + "\"");
  }
}

void TextReader::ReadNumber() {
  token_ = Token::kNumber;
  if (text_[pos_] == '-' || text_[pos_] == '+') spelling_ += text_[pos_++];
  // After "$" only hex digits are taken. No point, exponent or suffix is read there.
  if (pos_ < text_.size() && text_[pos_] == '$') {
    spelling_ += text_[pos_++];
    while (pos_ < text_.size() && DigitValue(text_[pos_], 16) >= 0) {
      spelling_ += text_[pos_++];
    }
  } else {
    auto digits = [&] {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) spelling_ += text_[pos_++];
    };
    digits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
      spelling_ += text_[pos_++];
      digits();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      spelling_ += text_[pos_++];
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
        spelling_ += text_[pos_++];
      }
      digits();
    }
    // One suffix letter, s, c or d in either case, marks a single, a currency or a date. The zero
    // check keeps strchr from matching the terminator of its own string.
    if (pos_ < text_.size() && text_[pos_] != 0 && std::strchr("sScCdD", text_[pos_]) != nullptr) {
      spelling_ += text_[pos_++];
    }
  }
  // A number directly followed by a name character, as in 12ab or $1G, is refused rather than
  // split into two tokens.
  if (pos_ < text_.size() && IsNameChar(text_[pos_])) Fail("malformed number");
}

// Quoted parts and #codes that follow each other make one string; "+"
// between two parts continues it, across lines.
void TextReader::ReadString() {
  token_ = Token::kString;
  chars_.clear();
  for (;;) {
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      ++pos_;
      for (;;) {
        // A quoted part must close on its own line, so line breaks in a string can only appear as
        // # codes.
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
          Fail("string not closed on its line");
        }
        if (text_[pos_] == '\'') {
          ++pos_;
          // Two quotes in a row stand for one quote character and keep the part open.
          if (pos_ < text_.size() && text_[pos_] == '\'') {
            chars_.push_back('\'');
            ++pos_;
            continue;
          }
          break;
        }
        // Any other character is decoded as UTF-8, and pos_ moves past the whole sequence.
        std::optional<char32_t> c = NextUtf8(text_, pos_);
        if (!c) Fail("the text is not valid UTF-8");
        chars_.push_back(*c);
      }
    } else if (pos_ < text_.size() && text_[pos_] == '#') {
      ++pos_;
      uint32_t code = 0;
      const bool hex = pos_ < text_.size() && text_[pos_] == '$';
      if (hex) ++pos_;
      const size_t start = pos_;
      const int base = hex ? 16 : 10;
      // #65 and #$41 both give 'A'. The check inside the loop stops once the code passes U+10FFFF,
      // so a long run of digits cannot overflow code.
      while (pos_ < text_.size() && DigitValue(text_[pos_], base) >= 0) {
        code = code * static_cast<uint32_t>(base) +
               static_cast<uint32_t>(DigitValue(text_[pos_++], base));
        if (code > 0x10FFFF) Fail("character code beyond Unicode");
      }
      if (pos_ == start) Fail("\"#\" without a character code");
      chars_.push_back(code);
    } else {
      break;
    }
    // A "+" continues the string only when another part follows it.
    const size_t savePos = pos_, saveLine = line_;
    SkipBlanks();
    // After "+", a part must follow, possibly on a later line.
    if (pos_ < text_.size() && text_[pos_] == '+') {
      ++pos_;
      SkipBlanks();
      if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) continue;
      Fail("a string part must follow \"+\"");
    }
    // Parts with no "+" between them join only on the same line. 'a'#9'b' is one string, while a
    // quote at the start of the next line begins a new token.
    if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#') && line_ == saveLine) {
      continue;
    }
    pos_ = savePos;
    line_ = saveLine;
    break;
  }
}

std::string TextReader::ShortName(bool dotted, const char* what) {
  if (token_ != Token::kName) Fail(std::string(what) + " expected");
  if (!dotted && spelling_.find('.') != std::string::npos) Fail(std::string(what) + " may not contain \".\"");
  if (spelling_.back() == '.' || spelling_.find("..") != std::string::npos) Fail(std::string("malformed ") + what);
  if (spelling_.size() > 255) Fail(std::string(what) + " longer than 255 characters");
  std::string name = spelling_;
  Next();
  return name;
}

int64_t TextReader::Bracketed() {
  Expect('[');
  if (token_ != Token::kNumber) Fail("number expected");
  FormValue number = Number();
  // Only an integer in 32-bit range is accepted, so [1.5] and [$100000000] both fail.
  if (!number.IsInteger() || number.integer < INT32_MIN || number.integer > INT32_MAX) {
    Fail("a 32-bit integer expected");
  }
  Expect(']');
  return number.integer;
}

FormObject TextReader::Object(int depth) {
  // Depth here counts objects, and Value counts its own nesting from each property's depth.
  if (depth >= kMaxFormDepth) Fail("objects nested deeper than " + std::to_string(kMaxFormDepth));
  FormObject object;
  if (IsWord("inherited")) {
    object.flags = kFormInherited;
  } else if (IsWord("inline")) {
    object.flags = kFormInline;
  } else if (!IsWord("object")) {
    Fail("\"object\" expected");
  }
  Next();
  std::string first = ShortName(false, "class name");
  // With a colon, the first name is the object's name and the second its class. Without one, the
  // object has no name.
  if (IsSymbol(':')) {
    Next();
    object.name = std::move(first);
    object.className = ShortName(false, "class name");
  } else {
    object.className = std::move(first);
  }
  if (IsSymbol('[')) {
    object.flags |= kFormChildPos;
    object.childPos = Bracketed();
  }
  while (!IsWord("end")) {
    if (token_ == Token::kEnd) Fail("\"end\" expected");
    if (AtObject()) {
      object.children.push_back(Object(depth + 1));
    } else {
      // All properties must come before the child objects, which is the order the stream stores
      // them in.
      if (!object.children.empty()) Fail("properties must come before the objects inside");
      object.properties.push_back(Property(depth));
    }
  }
  Next();
  return object;
}

FormProperty TextReader::Property(int depth) {
  FormProperty property;
  property.name = ShortName(true, "property name");
  Expect('=');
  property.value = Value(depth + 1);
  return property;
}

FormValue TextReader::Value(int depth) {
  if (depth >= kMaxFormDepth) Fail("values nested deeper than " + std::to_string(kMaxFormDepth));
  FormValue value;
  switch (token_) {
    case Token::kNumber:
      return Number();
    case Token::kString: {
      std::string narrow;
      bool fits = true;
      // The string becomes 8-bit when the code page maps every character. One character without a
      // mapping makes the whole string wide.
      for (char32_t c : chars_) {
        auto b = cp_.FromUnicode(c);
        if (!b) {
          fits = false;
          break;
        }
        narrow.push_back(static_cast<char>(*b));
      }
      if (fits) {
        // String picks kLString over kString for more than 255 bytes.
        value = FormValue::String(std::move(narrow));
      } else {
        value.type = FormValueType::kWString;
        for (char32_t c : chars_) AppendUtf16(value.wide, c);
      }
      Next();
      return value;
    }
    case Token::kName:
      if (IsWord("true") || IsWord("false")) {
        value = FormValue::Boolean(IsWord("true"));
      } else if (IsWord("nil")) {
        value.type = FormValueType::kNil;
      } else {
        // Any other name is an identifier, and it may be dotted.
        return FormValue::Ident(ShortName(true, "identifier"));
      }
      Next();
      return value;
    case Token::kSymbol:
      break;
    case Token::kEnd:
      Fail("value expected");
  }
  if (IsSymbol('(')) {
    Next();
    value.type = FormValueType::kList;
    while (!IsSymbol(')')) value.items.push_back(Value(depth + 1));
    Next();
  } else if (IsSymbol('[')) {
    Next();
    value.type = FormValueType::kSet;
    while (!IsSymbol(']')) {
      // A comma is required before every element after the first, so [a b] fails.
      if (!value.names.empty()) Expect(',');
      value.names.push_back(ShortName(false, "set element"));
    }
    Next();
  } else if (IsSymbol('<')) {
    Next();
    value.type = FormValueType::kCollection;
    while (!IsSymbol('>')) {
      if (!IsWord("item")) Fail("\"item\" expected");
      Next();
      FormCollectionItem item;
      if (IsSymbol('[')) {
        item.hasOrder = true;
        item.order = Bracketed();
      }
      while (!IsWord("end")) {
        if (token_ == Token::kEnd) Fail("\"end\" expected");
        item.properties.push_back(Property(depth + 1));
      }
      Next();
      value.collection.push_back(std::move(item));
    }
    Next();
  } else if (IsSymbol('{')) {
    return Binary();
  } else {
    Fail("value expected");
  }
  return value;
}

FormValue TextReader::Number() {
  FormValue value;
  std::string s = spelling_;
  // Setting bit 5 folds S, C and D to lower case and leaves digits unchanged.
  const char last = static_cast<char>(s.back() | 0x20);
  // A trailing s, c or d counts as a suffix only in a decimal number: in $1d or -$1d the d is a
  // hex digit.
  const bool suffixed = s[0] != '$' && (last == 's' || last == 'c' || last == 'd') &&
                        s.find('$') == std::string::npos;
  if (suffixed) s.pop_back();
  const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
  const char* end = s.data() + s.size();
  // Suffixed numbers are always real. An unsuffixed one is real when it has a point or an
  // exponent, so "3" is an integer and "3.0" an extended.
  const bool real = suffixed || s.find_first_of(".eE") != std::string::npos;
  if (!real) {
    bool negative = *begin == '-';
    if (negative) ++begin;
    const bool hex = *begin == '$';
    if (hex) ++begin;
    uint64_t magnitude = 0;
    auto [stop, error] = std::from_chars(begin, end, magnitude, hex ? 16 : 10);
    if (begin == end || error != std::errc() || stop != end) Fail("malformed number " + spelling_);
    // The limit is 2^63 for negative numbers and 2^63-1 otherwise, so -9223372036854775808 fits
    // while the same digits without a sign fail.
    if (magnitude > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) {
      Fail("number out of range " + spelling_);
    }
    value = FormValue::Integer(negative ? static_cast<int64_t>(0 - magnitude)
                                        : static_cast<int64_t>(magnitude));
  } else if (suffixed && last == 'c' && s.find_first_of("eE") == std::string::npos) {
    // Currency is exact: whole units and up to four decimals.
    const bool negative = *begin == '-';
    if (negative) ++begin;
    std::string_view digits(begin, static_cast<size_t>(end - begin));
    const size_t point = digits.find('.');
    std::string whole(digits.substr(0, point));
    std::string fraction(point == std::string_view::npos ? "" : digits.substr(point + 1));
    // At least one digit must appear, and no more than four decimals can be held exactly.
    if ((whole.empty() && fraction.empty()) || fraction.size() > 4) Fail("malformed currency " + spelling_);
    // Example: "-1.5c" gives the whole part "1" and the fraction "5000", so units is 15000 and
    // -15000 is stored.
    fraction.append(4 - fraction.size(), '0');
    uint64_t units = 0;
    for (char d : whole + fraction) {
      // Each character is checked to be a digit, and overflow is caught before each multiply. A
      // stray second point lands in the fraction and fails here.
      if (!IsDigit(d) || units > (UINT64_MAX - 9) / 10) Fail("malformed currency " + spelling_);
      units = units * 10 + static_cast<uint64_t>(d - '0');
    }
    if (units > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) Fail("currency out of range");
    value.type = FormValueType::kCurrency;
    value.integer = negative ? static_cast<int64_t>(0 - units) : static_cast<int64_t>(units);
  } else {
    // Currency in exponent form, such as 1e2c, takes this path and is rounded to whole units of
    // 1/10000.
    double d = 0;
    float f = 0;
    const bool single = suffixed && last == 's';
    auto [stop, error] = single ? std::from_chars(begin, end, f) : std::from_chars(begin, end, d);
    if (error != std::errc() || stop != end) Fail("malformed number " + spelling_);
    if (single) d = f;
    if (!suffixed) {
      value = FormValue::Extended(d);
    } else if (last == 's') {
      value.type = FormValueType::kSingle;
      value.real = d;
      // The float's own four bytes are stored, so the stream gets exactly the single that was
      // parsed.
      const auto bits = std::bit_cast<uint32_t>(f);
      for (int i = 0; i < 4; ++i) value.bytes.push_back(static_cast<char>(bits >> (8 * i)));
    } else if (last == 'd') {
      value.type = FormValueType::kDate;
      value.real = d;
    } else {
      // 1e2c gives 100 × 10000 = 1000000 units. The negated comparison also fails an infinite
      // product from a huge value.
      const double units = std::round(d * 10000);
      if (!(std::fabs(units) < 9.2e18)) Fail("currency out of range");
      value.type = FormValueType::kCurrency;
      value.integer = static_cast<int64_t>(units);
    }
  }
  Next();
  return value;
}

FormValue TextReader::Binary() {
  // The token after "{" has not been read: hex digits are no tokens.
  std::string bytes;
  int high = -1;
  for (;;) {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("\"}\" expected");
    const char c = text_[pos_++];
    if (c == '}') break;
    const int digit = DigitValue(c, 16);
    if (digit < 0) Fail("hexadecimal digit expected");
    // Blanks and line breaks between digits are skipped, and each pair of digits forms a byte,
    // high nibble first: {0A ff} gives bytes 10 and 255.
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0) Fail("odd number of hexadecimal digits");
  // The closing brace was consumed here, so Next reads the token after it.
  Next();
  return FormValue::Binary(std::move(bytes));
}

}  // namespace

std::string FormToText(const FormObject& form, const CodePage& cp) {
  TextWriter writer(cp);
  writer.Object(form, "");
  return writer.Take();
}

FormObject FormFromText(std::string_view text, const CodePage& cp) {
  // A leading UTF-8 byte order mark is dropped before parsing.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return TextReader(text, cp).Form();
}

// Reads the file as binary, writes the tree as text and parses that text back, returning only the
// parsed tree. A value the text form cannot carry refuses the whole definition. A parse error is
// rethrown as a FormStreamError.
FormObject LoadFormDefinition(std::string_view fileBytes, const CodePage& cp) {
  const FormObject read = ReadFormResource(fileBytes);
  try {
    return FormFromText(FormToText(read, cp), cp);
  } catch (const FormTextError& error) {
    throw FormStreamError(std::string("the stream has no text form: ") + error.what());
  }
}

}  // namespace qm
