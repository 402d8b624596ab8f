// Form definitions as data: the object tree of a compiled form stream
// (signature "TPF0") and the resource header in front of it in a definition
// file. The tree keeps every value with the type the stream gave it, so a
// tree read from a stream is written back byte for byte.
#ifndef QUILLMARK_DIALOGS_FORM_STREAM_H
#define QUILLMARK_DIALOGS_FORM_STREAM_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Every failure to read a definition reaches the user with this text; the
// detail says where, for tools and logs.
inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";

class FormStreamError : public std::runtime_error {
 public:
  explicit FormStreamError(std::string detail)
      : std::runtime_error(kInvalidStreamFormat), detail_(std::move(detail)) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// The value tags of the stream, with their numbers.
enum class FormValueType : uint8_t {
  kNull = 0,  // ends lists, property lists and object lists; never a value
  kList = 1,
  kInt8 = 2,
  kInt16 = 3,
  kInt32 = 4,
  kExtended = 5,
  kString = 6,  // 8-bit, length byte
  kIdent = 7,
  kFalse = 8,
  kTrue = 9,
  kBinary = 10,
  kSet = 11,
  kLString = 12,  // 8-bit, 32-bit length
  kNil = 13,
  kCollection = 14,
  kSingle = 15,
  kCurrency = 16,
  kDate = 17,
  kWString = 18,  // UTF-16, 32-bit length in characters
  kInt64 = 19,
  kUtf8String = 20,
};

struct FormProperty;

// One item of a collection: an optional order number and its properties.
struct FormCollectionItem {
  bool hasOrder = false;
  int64_t order = 0;
  std::vector<FormProperty> properties;
  bool operator==(const FormCollectionItem&) const;
};

struct FormValue {
  FormValueType type = FormValueType::kNil;
  int64_t integer = 0;  // integer types; currency in units of 1/10000
  double real = 0;      // extended (nearest double), single and date
  // 8-bit and UTF-8 strings, identifiers, binary data; for an extended or a
  // single the bytes as read, so that it is written back unchanged.
  std::string bytes;
  std::u16string wide;  // wide strings
  std::vector<std::string> names;  // set elements
  std::vector<FormValue> items;    // list elements
  std::vector<FormCollectionItem> collection;

  static FormValue Integer(int64_t value);  // the smallest integer type that holds it
  static FormValue Boolean(bool value);
  static FormValue Ident(std::string name);
  static FormValue String(std::string bytes);  // 8-bit; a long one as kLString
  static FormValue Binary(std::string bytes);
  static FormValue Extended(double value);

  bool IsInteger() const;
  bool IsString() const;  // any of the four string types
  bool operator==(const FormValue&) const;
};

struct FormProperty {
  std::string name;  // dotted path: "Font.Name", "Items.Strings"
  FormValue value;
  bool operator==(const FormProperty&) const;
};

// Filer flags in front of an object.
enum FormObjectFlag : uint8_t {
  kFormInherited = 1,
  kFormChildPos = 2,
  kFormInline = 4,
};

struct FormObject {
  uint8_t flags = 0;
  int64_t childPos = 0;  // with kFormChildPos
  std::string className;
  std::string name;  // may be empty
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  bool operator==(const FormObject&) const;
};

// Nesting of objects, lists and collections beyond this is refused: no
// designer writes it, and it keeps readers off deep recursion.
inline constexpr int kMaxFormDepth = 64;

// The stream: "TPF0" and the top object. Bytes after the top object are
// ignored. Throws FormStreamError.
FormObject ReadFormStream(std::string_view bytes);
std::string WriteFormStream(const FormObject& form);

// A definition file: resource header (0xFF, type 10, name, flags, size),
// then the stream. Throws FormStreamError.
FormObject ReadFormResource(std::string_view bytes);
// The header names the resource after the top object's class in upper case.
std::string WriteFormResource(const FormObject& form);

// The 80-bit extended float of the stream, little-endian, to and from the
// nearest double. Values beyond the range of a double become infinite.
double ExtendedToDouble(const unsigned char bytes[10]);
void DoubleToExtended(double value, unsigned char bytes[10]);

}  // namespace qm

#endif
