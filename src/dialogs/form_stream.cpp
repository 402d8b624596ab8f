/*
 * Reads and writes the binary form stream and the resource header in front of it. StreamReader
 * walks a byte view with a position and throws FormStreamError with the absolute byte offset on
 * any overrun or unknown tag. It recurses through objects, lists and collections, counting depth
 * against kMaxFormDepth. StreamWriter mirrors it into a growing string with the same tags,
 * little-endian integers and zero terminators. Extended and single floats keep their raw bytes in
 * the tree, so writing back a tree that was read gives identical bytes. ReadFormResource skips the
 * header and hands the sized payload, with its file offset, to the stream reader.
 */
#include "dialogs/form_stream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "text/byte_order.h"

namespace qm {
namespace {

constexpr std::string_view kSignature = "TPF0";
constexpr uint16_t kResourceTypeData = 10;
// Flags of a resource written by a designer: moveable, pure, discardable.
constexpr uint16_t kResourceFlags = 0x1030;
// A definition larger than this is refused before anything is read: the tree
// takes far more memory than the stream, and no dialog comes near it.
constexpr size_t kMaxFormBytes = size_t{32} << 20;

// A cursor over the stream bytes. Every read checks bounds first, so a truncated stream throws
// instead of reading past the end.
class StreamReader {
 public:
  // `base` is where `data` starts in the file, for the positions in errors.
  explicit StreamReader(std::string_view data, size_t base = 0) : data_(data), base_(base) {}

  size_t Position() const { return pos_; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw FormStreamError("at byte " + std::to_string(base_ + pos_) + ": " + what);
  }

  uint8_t Peek() const {
    if (pos_ >= data_.size()) Fail("the data ends early");
    return static_cast<uint8_t>(data_[pos_]);
  }
  uint8_t Byte() {
    uint8_t b = Peek();
    ++pos_;
    return b;
  }
  std::string_view Take(uint64_t count) {
    // Compares against the remaining length rather than computing pos_ + count. pos_ never exceeds
    // the size, so the subtraction cannot wrap, even for a huge 64-bit length read from the
    // stream.
    if (count > data_.size() - pos_) Fail("a length of " + std::to_string(count) + " exceeds the data");
    std::string_view part = data_.substr(pos_, static_cast<size_t>(count));
    pos_ += static_cast<size_t>(count);
    return part;
  }
  // Little-endian, whatever the host.
  uint64_t Unsigned(int size) {
    return ReadLittleEndian(Take(static_cast<uint64_t>(size)), 0, static_cast<size_t>(size));
  }
  int64_t Signed(int size) {
    uint64_t value = Unsigned(size);
    // Sign extension: for size 2, the value 0xFFFE has bit 15 set, so every bit above bit 15 is
    // set to one and the result is -2. Eight-byte values already use every bit and need none.
    if (size < 8 && (value >> (size * 8 - 1)) != 0) value |= ~uint64_t{0} << (size * 8);
    return static_cast<int64_t>(value);
  }
  std::string ShortString() {
    uint8_t length = Byte();
    return std::string(Take(length));
  }

  FormObject Object(int depth);
  FormValue Value(int depth);

 private:
  int64_t OrderValue();
  void Deeper(int depth) const {
    if (depth >= kMaxFormDepth) Fail("nesting deeper than " + std::to_string(kMaxFormDepth));
  }

  std::string_view data_;
  size_t base_;
  size_t pos_ = 0;
};

bool IsOrderType(uint8_t type) {
  return type == static_cast<uint8_t>(FormValueType::kInt8) ||
         type == static_cast<uint8_t>(FormValueType::kInt16) ||
         type == static_cast<uint8_t>(FormValueType::kInt32);
}

int64_t StreamReader::OrderValue() {
  uint8_t type = Byte();
  if (!IsOrderType(type)) Fail("an integer was expected");
  // The tag picks the width: kInt8 reads 1 byte, kInt16 reads 2 and kInt32 reads 4. Any other tag
  // has already failed above.
  return Signed(type == static_cast<uint8_t>(FormValueType::kInt8)    ? 1
                : type == static_cast<uint8_t>(FormValueType::kInt16) ? 2
                                                                       : 4);
}

FormValue StreamReader::Value(int depth) {
  FormValue value;
  const uint8_t tag = Byte();
  // The tag is cast before it is known to be valid. The switch's default case handles numbers with
  // no known type.
  value.type = static_cast<FormValueType>(tag);
  switch (value.type) {
    case FormValueType::kList:
      // Depth is checked only for the kinds that recurse, which are lists and collections.
      Deeper(depth);
      while (Peek() != 0) value.items.push_back(Value(depth + 1));
      // Consumes the zero that ends the list.
      Byte();
      break;
    case FormValueType::kInt8:
      value.integer = Signed(1);
      break;
    case FormValueType::kInt16:
      value.integer = Signed(2);
      break;
    case FormValueType::kInt32:
      value.integer = Signed(4);
      break;
    case FormValueType::kInt64:
    case FormValueType::kCurrency:
      value.integer = Signed(8);
      break;
    case FormValueType::kExtended:
      // The ten raw bytes are kept next to the nearest double. Writing the value back then
      // reproduces them, even where the double lost precision.
      value.bytes = std::string(Take(10));
      value.real = ExtendedToDouble(reinterpret_cast<const unsigned char*>(value.bytes.data()));
      break;
    case FormValueType::kSingle:
      value.bytes = std::string(Take(4));
      value.real = std::bit_cast<float>(static_cast<uint32_t>(ReadLittleEndian(value.bytes, 0, 4)));
      break;
    case FormValueType::kDate:
      // A date is the 8 bytes of a double, reinterpreted as they are.
      value.real = std::bit_cast<double>(Unsigned(8));
      break;
    case FormValueType::kString:
    case FormValueType::kIdent:
      value.bytes = ShortString();
      break;
    case FormValueType::kLString:
    case FormValueType::kUtf8String:
    case FormValueType::kBinary:
      value.bytes = std::string(Take(Unsigned(4)));
      break;
    case FormValueType::kWString: {
      const uint64_t length = Unsigned(4);
      // The length counts UTF-16 code units of two bytes each.
      value.wide = Utf16FromBytes(Take(length * 2), ByteOrder::kLittleEndian);
      break;
    }
    case FormValueType::kFalse:
    case FormValueType::kTrue:
    case FormValueType::kNil:
      break;
    case FormValueType::kSet:
      // A set is a run of short strings ended by an empty one.
      for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
        value.names.push_back(std::move(name));
      }
      break;
    case FormValueType::kCollection:
      Deeper(depth);
      while (Peek() != 0) {
        FormCollectionItem item;
        // An item may open with an integer order value. Any integer tag in front of the list tag
        // is taken as that order.
        if (IsOrderType(Peek())) {
          item.hasOrder = true;
          item.order = OrderValue();
        }
        if (Byte() != static_cast<uint8_t>(FormValueType::kList)) Fail("a collection item was expected");
        while (Peek() != 0) {
          FormProperty property;
          property.name = ShortString();
          property.value = Value(depth + 1);
          item.properties.push_back(std::move(property));
        }
        Byte();
        value.collection.push_back(std::move(item));
      }
      Byte();
      break;
    default:
      // Steps back so that the error reports the offset of the unknown tag rather than of the byte
      // after it.
      --pos_;
      Fail("unknown value type " + std::to_string(tag));
  }
  return value;
}

FormObject StreamReader::Object(int depth) {
  Deeper(depth);
  FormObject object;
  // A high nibble of 0xF marks a prefix byte whose low nibble holds the filer flags. When
  // kFormChildPos is among them, an order value follows.
  if ((Peek() & 0xF0) == 0xF0) {
    object.flags = Byte() & 0x0F;
    if (object.flags & kFormChildPos) object.childPos = OrderValue();
  }
  object.className = ShortString();
  object.name = ShortString();
  while (Peek() != 0) {
    FormProperty property;
    property.name = ShortString();
    property.value = Value(depth + 1);
    object.properties.push_back(std::move(property));
  }
  // This zero ends the properties. The next loop reads child objects up to a second zero.
  Byte();
  while (Peek() != 0) object.children.push_back(Object(depth + 1));
  Byte();
  return object;
}

// Appends everything to one string, which Take moves out at the end.
class StreamWriter {
 public:
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void Unsigned(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) Byte(static_cast<uint8_t>(value >> (8 * i)));
  }
  void ShortString(std::string_view text) {
    // Names and identifiers longer than a length byte cannot be stored;
    // the text parser refuses them before they get here.
    Byte(static_cast<uint8_t>(text.size()));
    out_.append(text.substr(0, 255));
  }
  void Long(std::string_view bytes) {
    Unsigned(bytes.size(), 4);
    out_.append(bytes);
  }
  // Order values use the smallest integer tag that fits, as FormValue::Integer chooses it: 5 is
  // written as kInt8 and 300 as kInt16.
  void Order(int64_t value) { Value(FormValue::Integer(value)); }

  void Value(const FormValue& value);
  void Properties(const std::vector<FormProperty>& properties) {
    for (const FormProperty& property : properties) {
      ShortString(property.name);
      Value(property.value);
    }
    Byte(0);
  }
  void Object(const FormObject& object);
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

void StreamWriter::Value(const FormValue& value) {
  Byte(static_cast<uint8_t>(value.type));
  switch (value.type) {
    case FormValueType::kList:
      for (const FormValue& item : value.items) Value(item);
      Byte(0);
      break;
    case FormValueType::kInt8:
      // Only the low bytes, as many as the tag's width, are written, least significant first.
      Unsigned(static_cast<uint64_t>(value.integer), 1);
      break;
    case FormValueType::kInt16:
      Unsigned(static_cast<uint64_t>(value.integer), 2);
      break;
    case FormValueType::kInt32:
      Unsigned(static_cast<uint64_t>(value.integer), 4);
      break;
    case FormValueType::kInt64:
    case FormValueType::kCurrency:
      Unsigned(static_cast<uint64_t>(value.integer), 8);
      break;
    case FormValueType::kExtended:
      // Raw bytes from the reader are preferred. A value built without them, or with bytes of
      // another length, is converted from the double.
      if (value.bytes.size() == 10) {
        out_.append(value.bytes);
      } else {
        unsigned char raw[10];
        DoubleToExtended(value.real, raw);
        out_.append(reinterpret_cast<const char*>(raw), 10);
      }
      break;
    case FormValueType::kSingle:
      if (value.bytes.size() == 4) {
        out_.append(value.bytes);
      } else {
        Unsigned(std::bit_cast<uint32_t>(static_cast<float>(value.real)), 4);
      }
      break;
    case FormValueType::kDate:
      Unsigned(std::bit_cast<uint64_t>(value.real), 8);
      break;
    case FormValueType::kString:
    case FormValueType::kIdent:
      ShortString(value.bytes);
      break;
    case FormValueType::kLString:
    case FormValueType::kUtf8String:
    case FormValueType::kBinary:
      Long(value.bytes);
      break;
    case FormValueType::kWString:
      Unsigned(value.wide.size(), 4);
      // Each UTF-16 unit is written as two little-endian bytes after the unit count.
      for (char16_t c : value.wide) Unsigned(c, 2);
      break;
    case FormValueType::kSet:
      for (const std::string& name : value.names) ShortString(name);
      Byte(0);
      break;
    case FormValueType::kCollection:
      // Mirrors the reader: an optional order, a kList tag, properties ended by a zero, and one
      // more zero after the last item.
      for (const FormCollectionItem& item : value.collection) {
        if (item.hasOrder) Order(item.order);
        Byte(static_cast<uint8_t>(FormValueType::kList));
        Properties(item.properties);
      }
      Byte(0);
      break;
    default:
      break;
  }
}

void StreamWriter::Object(const FormObject& object) {
  // No prefix byte is written when no flag is set, which matches the reader: it looks for one only
  // when the high nibble is 0xF.
  if (object.flags != 0) {
    Byte(static_cast<uint8_t>(0xF0 | object.flags));
    if (object.flags & kFormChildPos) Order(object.childPos);
  }
  ShortString(object.className);
  ShortString(object.name);
  Properties(object.properties);
  for (const FormObject& child : object.children) Object(child);
  Byte(0);
}

}  // namespace

// Spelled out: the types refer to each other, which some compilers cannot
// default.
bool FormCollectionItem::operator==(const FormCollectionItem& o) const {
  return hasOrder == o.hasOrder && order == o.order && properties == o.properties;
}

// Every field is compared whatever the type. Two values of the same type differ if a field their
// type does not use was left different.
bool FormValue::operator==(const FormValue& o) const {
  // Floats compare by their bits, so that an undefined value equals itself.
  return type == o.type && integer == o.integer &&
         std::bit_cast<uint64_t>(real) == std::bit_cast<uint64_t>(o.real) && bytes == o.bytes &&
         wide == o.wide && names == o.names && items == o.items && collection == o.collection;
}

bool FormProperty::operator==(const FormProperty& o) const {
  return name == o.name && value == o.value;
}

bool FormObject::operator==(const FormObject& o) const {
  return flags == o.flags && childPos == o.childPos && className == o.className &&
         name == o.name && properties == o.properties && children == o.children;
}

FormValue FormValue::Integer(int64_t value) {
  FormValue v;
  v.integer = value;
  // Picks the narrowest tag: 100 is kInt8, 300 is kInt16, 70000 is kInt32 and 2^40 is kInt64.
  if (value >= INT8_MIN && value <= INT8_MAX) {
    v.type = FormValueType::kInt8;
  } else if (value >= INT16_MIN && value <= INT16_MAX) {
    v.type = FormValueType::kInt16;
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    v.type = FormValueType::kInt32;
  } else {
    v.type = FormValueType::kInt64;
  }
  return v;
}

FormValue FormValue::Boolean(bool value) {
  FormValue v;
  v.type = value ? FormValueType::kTrue : FormValueType::kFalse;
  return v;
}

FormValue FormValue::Ident(std::string name) {
  FormValue v;
  v.type = FormValueType::kIdent;
  v.bytes = std::move(name);
  return v;
}

FormValue FormValue::String(std::string bytes) {
  FormValue v;
  // 256 bytes or more no longer fit a length byte and become kLString. Exactly 255 bytes stays
  // kString.
  v.type = bytes.size() > 255 ? FormValueType::kLString : FormValueType::kString;
  v.bytes = std::move(bytes);
  return v;
}

FormValue FormValue::Binary(std::string bytes) {
  FormValue v;
  v.type = FormValueType::kBinary;
  v.bytes = std::move(bytes);
  return v;
}

FormValue FormValue::Extended(double value) {
  FormValue v;
  v.type = FormValueType::kExtended;
  v.real = value;
  unsigned char raw[10];
  // The raw bytes are filled in at once, so a built value is written the same way as one that was
  // read.
  DoubleToExtended(value, raw);
  v.bytes.assign(reinterpret_cast<const char*>(raw), 10);
  return v;
}

bool FormValue::IsInteger() const {
  return type == FormValueType::kInt8 || type == FormValueType::kInt16 ||
         type == FormValueType::kInt32 || type == FormValueType::kInt64;
}

bool FormValue::IsString() const {
  return type == FormValueType::kString || type == FormValueType::kLString ||
         type == FormValueType::kWString || type == FormValueType::kUtf8String;
}

namespace {

// The size check comes before the signature check. base is added to every offset, so errors give
// file positions even when the stream sits after a resource header.
FormObject ReadStreamAt(std::string_view bytes, size_t base) {
  if (bytes.size() > kMaxFormBytes) throw FormStreamError("the definition is too large");
  if (bytes.substr(0, kSignature.size()) != kSignature) {
    throw FormStreamError("at byte " + std::to_string(base) + ": the signature TPF0 is missing");
  }
  // The reader starts after the four signature bytes, and its base moves by the same amount.
  StreamReader reader(bytes.substr(kSignature.size()), base + kSignature.size());
  return reader.Object(0);
}

}  // namespace

FormObject ReadFormStream(std::string_view bytes) { return ReadStreamAt(bytes, 0); }

std::string WriteFormStream(const FormObject& form) {
  StreamWriter writer;
  for (char c : kSignature) writer.Byte(static_cast<uint8_t>(c));
  writer.Object(form);
  return writer.Take();
}

FormObject ReadFormResource(std::string_view bytes) {
  StreamReader reader(bytes);
  // Header layout: 0xFF, a 2-byte type that must be 10, a zero-ended name, 2-byte memory flags,
  // then a 4-byte payload size.
  if (reader.Byte() != 0xFF) throw FormStreamError("at byte 0: not a compiled resource");
  if (reader.Unsigned(2) != kResourceTypeData) {
    throw FormStreamError("at byte 1: the resource type is not 10");
  }
  // Skips the resource name byte by byte, up to and including its zero.
  while (reader.Byte() != 0) {
  }
  reader.Unsigned(2);  // memory flags
  const uint64_t size = reader.Unsigned(4);
  const size_t start = reader.Position();
  // Only a payload of the stated size is read, and bytes after it are ignored. A size larger than
  // what remains fails in Take.
  return ReadStreamAt(reader.Take(size), start);
}

std::string WriteFormResource(const FormObject& form) {
  const std::string stream = WriteFormStream(form);
  StreamWriter header;
  header.Byte(0xFF);
  header.Unsigned(kResourceTypeData, 2);
  // The name ends at a zero byte, so a class name cannot bring one in.
  for (char c : form.className) {
    // ASCII lower-case letters are upper-cased by subtracting 32. Every other byte passes through
    // unchanged.
    if (c != '\0') header.Byte(static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  header.Byte(0);
  header.Unsigned(kResourceFlags, 2);
  // The size is the length of the whole stream including its signature, which is what
  // ReadFormResource hands to ReadStreamAt.
  header.Unsigned(stream.size(), 4);
  return header.Take() + stream;
}

double ExtendedToDouble(const unsigned char bytes[10]) {
  const std::span<const uint8_t> all(bytes, 10);
  const uint64_t mantissa = ReadLittleEndian(all, 0, 8);
  // Bytes 0–7 hold the 64-bit mantissa, and bytes 8–9 hold the 15-bit exponent with the sign in
  // the top bit. An exponent field of 0 is scaled as if it were 1. For 1.0, the mantissa 2^63 and
  // the exponent 16383 give 2^63 × 2^(16383−16446) = 1.
  const int exponent = static_cast<int>(ReadLittleEndian(all, 8, 2) & 0x7FFF);
  const bool negative = (bytes[9] & 0x80) != 0;
  double value;
  // An all-ones exponent is infinity when the mantissa below its top bit is zero, and a NaN
  // otherwise.
  if (exponent == 0x7FFF) {
    value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::quiet_NaN();
  } else {
    // The integer bit is explicit: value = mantissa * 2^(exponent - 16383 - 63).
    value = std::ldexp(static_cast<double>(mantissa), (exponent == 0 ? 1 : exponent) - 16446);
  }
  return negative ? -value : value;
}

void DoubleToExtended(double value, unsigned char bytes[10]) {
  uint64_t mantissa = 0;
  int exponent = 0;
  // Uses signbit rather than value < 0, so -0.0 keeps its sign bit.
  const bool negative = std::signbit(value);
  if (std::isnan(value)) {
    // A quiet NaN: the explicit integer bit and the top fraction bit are set.
    mantissa = uint64_t{3} << 62;
    exponent = 0x7FFF;
  } else if (std::isinf(value)) {
    mantissa = uint64_t{1} << 63;
    exponent = 0x7FFF;
  } else if (value != 0) {
    int binary = 0;
    const double fraction = std::frexp(std::fabs(value), &binary);  // [0.5, 1)
    // Scaling the fraction by 2^64 puts its leading 1 in bit 63, the explicit integer bit. For
    // 1.0, frexp gives 0.5 and binary 1, so the mantissa is 2^63 and the exponent is 16383.
    mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    exponent = binary + 16382;
  }
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(mantissa >> (8 * i));
  bytes[8] = static_cast<unsigned char>(exponent & 0xFF);
  // Byte 9 holds the top 7 exponent bits, with the sign in bit 7.
  bytes[9] = static_cast<unsigned char>(((exponent >> 8) & 0x7F) | (negative ? 0x80 : 0));
}

}  // namespace qm
