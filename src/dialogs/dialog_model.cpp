/*
 * Holds the in-memory dialog model and loads it from a parsed form definition. Each Component
 * keeps only the properties set on it, keyed by the class table's PropertyInfo, and otherwise
 * falls back to a default built from the table's text. Typed accessors throw on unknown
 * properties, while Get and Set work on text and fail softly. ModelValue checks and normalises
 * stream values per property kind, including the binary picture and tree-node layouts decoded and
 * encoded here. DialogForm owns all its components, and DialogBuilder fills one depth-first,
 * throwing DialogDefinitionError on the first bad class, name or value.
 */
#include "dialogs/dialog_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/byte_order.h"
#include "text/text.h"

namespace qm {
namespace {

using K = PropertyKind;

std::string Narrow(const FormValue& value, const CodePage& cp) {
  // Wide and UTF-8 strings are converted into the code page; any other string type is taken as
  // already in it.
  switch (value.type) {
    case FormValueType::kWString:
      return cp.FromUtf16(value.wide);
    case FormValueType::kUtf8String:
      return cp.FromUtf8(value.bytes);
    default:
      return value.bytes;
  }
}

FormValue ListOf(const StringList& lines) {
  FormValue list;
  list.type = FormValueType::kList;
  for (const std::string& line : lines) list.items.push_back(FormValue::String(line));
  return list;
}

FormValue Nil() { return FormValue{}; }

// Only colours, cursors and charsets have named integers; every other kind gets nothing, which
// callers treat as having no name.
std::optional<int32_t> NamedInteger(PropertyKind kind, std::string_view name) {
  switch (kind) {
    case K::kColor:
      return ColorFromName(name);
    case K::kCursor:
      return CursorFromName(name);
    case K::kCharset:
      return CharsetFromName(name);
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> IntegerName(PropertyKind kind, int32_t value) {
  switch (kind) {
    case K::kColor:
      return ColorName(value);
    case K::kCursor:
      return CursorName(value);
    case K::kCharset:
      return CharsetName(value);
    default:
      return std::nullopt;
  }
}

// The member of an identifier list with its canonical spelling.
std::optional<std::string> Member(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view candidate : names) {
    // Matching ignores ASCII case and returns the table's spelling, so names {alpha, beta} and the
    // input BETA give beta.
    if (SameAscii(candidate, name)) return std::string(candidate);
  }
  return std::nullopt;
}

bool IsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// A set written "[a,b]", "a, b" or "[]".
std::optional<std::vector<std::string>> ParseSet(std::span<const std::string_view> names,
                                                 std::string_view text) {
  std::string inner = Trim(text);
  // Brackets are optional but must pair: "[a" fails, while " [ a , b ] " trims to the members a
  // and b.
  if (!inner.empty() && inner.front() == '[') {
    if (inner.back() != ']') return std::nullopt;
    inner = Trim(std::string_view(inner).substr(1, inner.size() - 2));
  }
  std::vector<std::string> members;
  // An empty body, such as "[]", is the empty set rather than an error.
  if (inner.empty()) return members;
  for (const std::string& part : Split(inner, ",")) {
    auto member = Member(names, Trim(part));
    // One unknown member rejects the whole set.
    if (!member) return std::nullopt;
    members.push_back(*member);
  }
  return members;
}

FormValue SetValue(std::vector<std::string> members) {
  FormValue value;
  value.type = FormValueType::kSet;
  value.names = std::move(members);
  return value;
}

// The value an object has before anything sets it.
FormValue DefaultValue(const PropertyInfo& info) {
  // Each kind reads the class table's default text its own way. Unparsable integers become 0,
  // booleans are true only for exactly True, empty identifier defaults are nil, and floats start
  // at 0 whatever the text.
  const std::string text(info.defaultText);
  switch (info.kind) {
    case K::kInteger:
      return FormValue::Integer(ParseInteger(text).value_or(0));
    case K::kBoolean:
      return FormValue::Boolean(text == "True");
    case K::kString:
    case K::kChar:
      return FormValue::String(text);
    case K::kEnum:
    case K::kColor:
    case K::kCursor:
    case K::kCharset:
      return text.empty() ? Nil() : FormValue::Ident(text);
    case K::kSet:
      // A default set text that does not parse gives the empty set.
      return SetValue(ParseSet(info.names, text).value_or(std::vector<std::string>{}));
    case K::kFloat:
      return FormValue::Extended(0);
    case K::kStrings:
      return ListOf({});
    case K::kBinary:
    case K::kPicture:
    case K::kTreeNodes:
      return FormValue::Binary("");
    case K::kCollection: {
      FormValue value;
      value.type = FormValueType::kCollection;
      return value;
    }
    case K::kComponent:
    case K::kEvent:
      return Nil();
  }
  return Nil();
}

std::optional<double> RealOf(const FormValue& value) {
  switch (value.type) {
    case FormValueType::kExtended:
    case FormValueType::kSingle:
    case FormValueType::kDate:
      return value.real;
    case FormValueType::kCurrency:
      // Currency is an integer scaled by 10000, so 12345 reads as 1.2345.
      return static_cast<double>(value.integer) / 10000;
    default:
      // Integer types of any width widen to double; strings and other types have no real value.
      if (value.IsInteger()) return static_cast<double>(value.integer);
      return std::nullopt;
  }
}

// A stream value as the model keeps it, or nothing when the property
// cannot take it. Strings become 8-bit text in the code page.
std::optional<FormValue> ModelValue(const PropertyInfo& info, const FormValue& value,
                                    const CodePage& cp);

std::optional<FormValue> CollectionValue(const PropertyInfo& info, const FormValue& value,
                                         const CodePage& cp) {
  // Every item property must exist in the collection's item table and convert, or the whole
  // collection is refused; names are rewritten to the table's spelling.
  if (value.type != FormValueType::kCollection) return std::nullopt;
  FormValue out = value;
  for (FormCollectionItem& item : out.collection) {
    for (FormProperty& property : item.properties) {
      const PropertyInfo* inner = FindProperty(info.itemProperties, property.name);
      if (!inner) return std::nullopt;
      auto converted = ModelValue(*inner, property.value, cp);
      if (!converted) return std::nullopt;
      property.name = std::string(inner->name);
      property.value = std::move(*converted);
    }
  }
  return out;
}

std::optional<FormValue> ModelValue(const PropertyInfo& info, const FormValue& value,
                                    const CodePage& cp) {
  switch (info.kind) {
    case K::kInteger:
      if (value.IsInteger()) return value;
      break;
    case K::kBoolean:
      if (value.type == FormValueType::kTrue || value.type == FormValueType::kFalse) return value;
      break;
    case K::kString:
      if (value.IsString()) return FormValue::String(Narrow(value, cp));
      break;
    case K::kChar:
      // A char takes at most one byte after conversion to the code page, so an empty string also
      // passes.
      if (value.IsString() && Narrow(value, cp).size() <= 1) return FormValue::String(Narrow(value, cp));
      break;
    case K::kEnum:
      if (value.type == FormValueType::kIdent) {
        // Enum identifiers are rewritten to the table's spelling.
        if (auto member = Member(info.names, value.bytes)) return FormValue::Ident(*member);
      }
      break;
    case K::kSet:
      if (value.type == FormValueType::kSet) {
        std::vector<std::string> members;
        for (const std::string& name : value.names) {
          auto member = Member(info.names, name);
          if (!member) return std::nullopt;
          members.push_back(*member);
        }
        return SetValue(std::move(members));
      }
      break;
    case K::kColor:
    case K::kCursor:
    case K::kCharset:
      // Numeric colours, cursors and charsets must fit in 32 bits; named ones must be in the table
      // and are stored under its spelling.
      if (value.IsInteger() && IsInt32(value.integer)) return value;
      if (value.type == FormValueType::kIdent && NamedInteger(info.kind, value.bytes)) {
        // The canonical spelling, from the table.
        return FormValue::Ident(std::string(*IntegerName(info.kind, *NamedInteger(info.kind, value.bytes))));
      }
      break;
    case K::kFloat:
      // Any numeric type, currency included, is stored as an extended real.
      if (auto real = RealOf(value)) return FormValue::Extended(*real);
      break;
    case K::kStrings:
      if (value.type == FormValueType::kList) {
        StringList lines;
        for (const FormValue& item : value.items) {
          // A single non-string line rejects the whole list.
          if (!item.IsString()) return std::nullopt;
          lines.push_back(Narrow(item, cp));
        }
        return ListOf(lines);
      }
      break;
    case K::kBinary:
      if (value.type == FormValueType::kBinary) return value;
      break;
    case K::kPicture:
      // Picture and tree data is kept as raw bytes, but only once it decodes; the builder relies
      // on this when it decodes tree nodes again.
      if (value.type == FormValueType::kBinary && DecodePicture(value.bytes)) return value;
      break;
    case K::kTreeNodes:
      if (value.type == FormValueType::kBinary && DecodeTreeNodes(value.bytes)) return value;
      break;
    case K::kComponent:
      // A component reference is kept as a name here, without checking it against the form's
      // components.
      if (value.type == FormValueType::kNil || value.type == FormValueType::kIdent) return value;
      break;
    case K::kEvent:
      if (value.type == FormValueType::kNil) return value;
      // An event may only name one of the form's known handlers.
      if (value.type == FormValueType::kIdent && IsFormHandler(value.bytes)) return value;
      break;
    case K::kCollection:
      return CollectionValue(info, value, cp);
  }
  return std::nullopt;
}

std::string FloatText(double value) {
  char buffer[64];
  // std::to_chars without a precision writes the shortest text that reads back to the same double,
  // and 64 bytes hold any such text.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// ---- Picture and tree data --------------------------------------------------

// Graphic classes whose data carries its own length in front.
bool HasSizePrefix(std::string_view graphicClass) {
  // Other classes take all remaining bytes as their data.
  return graphicClass == "TBitmap" || graphicClass == "TJPEGImage";
}

class ByteCursor {
 public:
  explicit ByteCursor(std::string_view data) : data_(data) {}
  // Every read checks the bytes left first, and fails without moving when too few remain.
  size_t Left() const { return data_.size() - pos_; }
  std::optional<int32_t> Int32() {
    if (Left() < 4) return std::nullopt;
    const auto v = static_cast<uint32_t>(ReadLittleEndian(data_, pos_, 4));
    pos_ += 4;
    return static_cast<int32_t>(v);
  }
  std::optional<std::string_view> Take(size_t n) {
    if (Left() < n) return std::nullopt;
    std::string_view part = data_.substr(pos_, n);
    pos_ += n;
    return part;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

void AppendInt32(std::string& out, int32_t value) {
  // Little-endian, low byte first: 300 appends 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
}

// One node record: its size, four image indices, a data pointer, the child
// count and the text with its length byte.
constexpr int32_t kNodeFixedSize = 25;
// The 25 fixed bytes are 4 bytes each for four image indices, the data pointer and the child
// count, plus the length byte. The size field itself lies outside the record, and text of up to
// 255 bytes makes the maximum 280.
constexpr int32_t kNodeMaxSize = kNodeFixedSize + 255;

bool DecodeNode(ByteCursor& in, TreeNode& node, int depth) {
  // The depth cap stops nested data from recursing without bound.
  if (depth >= kMaxFormDepth) return false;
  auto size = in.Int32();
  // The record must hold at least the fixed fields and at most 255 text bytes.
  if (!size || *size < kNodeFixedSize || *size > kNodeMaxSize) return false;
  auto record = in.Take(static_cast<size_t>(*size));
  if (!record) return false;
  ByteCursor fields(*record);
  // These unchecked reads cannot fail, because the record is at least 25 bytes long.
  node.imageIndex = *fields.Int32();
  node.selectedIndex = *fields.Int32();
  node.stateIndex = *fields.Int32();
  node.overlayIndex = *fields.Int32();
  fields.Int32();  // the data pointer means nothing in a file
  const int32_t children = *fields.Int32();
  const auto length = static_cast<uint8_t>((*fields.Take(1))[0]);
  // The size field and the length byte must agree: a size of 30 needs a length of 5.
  if (length != *size - kNodeFixedSize) return false;
  node.text = std::string(*fields.Take(length));
  // Each child needs at least a record of the fixed size.
  if (children < 0 || static_cast<size_t>(children) > in.Left() / (4 + kNodeFixedSize)) return false;
  // With 58 bytes left, a count above 2 is refused before any nodes are allocated.
  node.children.resize(static_cast<size_t>(children));
  for (TreeNode& child : node.children) {
    // Children follow their parent's record directly, depth-first, in the same order EncodeNode
    // writes them.
    if (!DecodeNode(in, child, depth + 1)) return false;
  }
  return true;
}

void EncodeNode(std::string& out, const TreeNode& node) {
  // Text over 255 bytes is cut, since its length is written as one byte.
  const std::string text = node.text.substr(0, 255);
  AppendInt32(out, kNodeFixedSize + static_cast<int32_t>(text.size()));
  AppendInt32(out, node.imageIndex);
  AppendInt32(out, node.selectedIndex);
  AppendInt32(out, node.stateIndex);
  AppendInt32(out, node.overlayIndex);
  AppendInt32(out, 0);
  AppendInt32(out, static_cast<int32_t>(node.children.size()));
  out.push_back(static_cast<char>(text.size()));
  out += text;
  for (const TreeNode& child : node.children) EncodeNode(out, child);
}

}  // namespace

std::optional<Picture> DecodePicture(std::string_view data) {
  // Empty data is a picture with no class, which GetPicture reports as no picture and
  // EncodePicture writes back as empty.
  if (data.empty()) return Picture{};
  ByteCursor in(data);
  const auto length = static_cast<uint8_t>(data[0]);
  in.Take(1);
  auto graphicClass = in.Take(length);
  if (!graphicClass || graphicClass->empty()) return std::nullopt;
  Picture picture{std::string(*graphicClass), {}};
  // Size-prefixed classes take exactly that many bytes and ignore any that follow; a negative or
  // too-large size rejects the data.
  if (HasSizePrefix(picture.graphicClass)) {
    auto size = in.Int32();
    if (!size || *size < 0) return std::nullopt;
    auto bytes = in.Take(static_cast<size_t>(*size));
    if (!bytes) return std::nullopt;
    picture.bytes = std::string(*bytes);
  } else {
    picture.bytes = std::string(*in.Take(in.Left()));
  }
  return picture;
}

std::string EncodePicture(const Picture& picture) {
  if (picture.graphicClass.empty()) return "";
  // The class name is cut to 255 bytes to fit its one-byte length.
  std::string out(1, static_cast<char>(std::min<size_t>(picture.graphicClass.size(), 255)));
  out += picture.graphicClass.substr(0, 255);
  if (HasSizePrefix(picture.graphicClass)) AppendInt32(out, static_cast<int32_t>(picture.bytes.size()));
  return out + picture.bytes;
}

std::optional<std::vector<TreeNode>> DecodeTreeNodes(std::string_view data) {
  std::vector<TreeNode> nodes;
  // Empty data is an empty tree, while EncodeTreeNodes writes even an empty tree as a 4-byte zero
  // count.
  if (data.empty()) return nodes;
  ByteCursor in(data);
  auto count = in.Int32();
  // The top-level count is bounded by the bytes left, as each node takes at least 29 bytes.
  if (!count || *count < 0 || static_cast<size_t>(*count) > in.Left() / (4 + kNodeFixedSize)) {
    return std::nullopt;
  }
  nodes.resize(static_cast<size_t>(*count));
  for (TreeNode& node : nodes) {
    if (!DecodeNode(in, node, 0)) return std::nullopt;
  }
  return nodes;
}

std::string EncodeTreeNodes(const std::vector<TreeNode>& nodes) {
  std::string out;
  AppendInt32(out, static_cast<int32_t>(nodes.size()));
  for (const TreeNode& node : nodes) EncodeNode(out, node);
  return out;
}

// ---- Component --------------------------------------------------------------

Component::Component(const ControlClass& cls, std::string name, DialogForm* owner,
                     const CodePage& cp)
    : class_(&cls), name_(std::move(name)), owner_(owner), cp_(&cp) {}

const PropertyInfo& Component::Info(std::string_view property) const {
  // Asking for a property the class lacks throws; Has, Get and Set look properties up without
  // throwing.
  const PropertyInfo* info = FindProperty(*class_, property);
  if (!info) {
    throw std::logic_error(std::string(class_->name) + " has no property " + std::string(property));
  }
  return *info;
}

const FormValue* Component::Stored(const PropertyInfo& info) const {
  // Values are kept in first-set order and found by the identity of the class table's entry, not
  // by name.
  for (const auto& [stored, value] : values_) {
    if (stored == &info) return &value;
  }
  return nullptr;
}

void Component::Store(const PropertyInfo& info, FormValue value) {
  // Setting a property again replaces its value in place.
  for (auto& [stored, existing] : values_) {
    if (stored == &info) {
      existing = std::move(value);
      return;
    }
  }
  values_.emplace_back(&info, std::move(value));
}

FormValue Component::Current(const PropertyInfo& info) const {
  const FormValue* stored = Stored(info);
  // A property never set reads as the class table's default, built anew on each call.
  return stored ? *stored : DefaultValue(info);
}

bool Component::Has(std::string_view property) const {
  return FindProperty(*class_, property) != nullptr;
}

int64_t Component::Int(std::string_view property) const {
  const PropertyInfo& info = Info(property);
  const FormValue value = Current(info);
  if (value.IsInteger()) return value.integer;
  // Named identifiers turn into their table number and enum members into their position in the
  // names list. Reals are truncated, and anything else is 0; with names {a, b, c}, the identifier
  // c gives 2.
  if (value.type == FormValueType::kIdent) {
    if (auto named = NamedInteger(info.kind, value.bytes)) return *named;
    for (size_t i = 0; i < info.names.size(); ++i) {
      if (info.names[i] == value.bytes) return static_cast<int64_t>(i);
    }
  }
  if (auto real = RealOf(value)) return static_cast<int64_t>(*real);
  return 0;
}

void Component::SetInt(std::string_view property, int64_t value) {
  const PropertyInfo& info = Info(property);
  // A value with a name in the colour, cursor or charset table is stored under that name, so Get
  // and Str return it named; other values are stored as integers.
  if (auto name = IntegerName(info.kind, static_cast<int32_t>(value)); name && IsInt32(value)) {
    Store(info, FormValue::Ident(std::string(*name)));
  } else {
    Store(info, FormValue::Integer(value));
  }
}

bool Component::Flag(std::string_view property) const {
  return Current(Info(property)).type == FormValueType::kTrue;
}

void Component::SetFlag(std::string_view property, bool value) {
  Store(Info(property), FormValue::Boolean(value));
}

std::string Component::Str(std::string_view property) const {
  const FormValue value = Current(Info(property));
  // Identifiers read as their text; numbers, lists and other types read as empty.
  if (value.IsString() || value.type == FormValueType::kIdent) return value.bytes;
  return "";
}

void Component::SetStr(std::string_view property, std::string_view value) {
  const PropertyInfo& info = Info(property);
  // Identifier kinds store an empty text as nil, so a cleared enum or reference has no value
  // rather than an empty name.
  const bool identifier = info.kind == K::kEnum || info.kind == K::kColor ||
                          info.kind == K::kCursor || info.kind == K::kCharset ||
                          info.kind == K::kComponent || info.kind == K::kEvent;
  if (identifier) {
    Store(info, value.empty() ? Nil() : FormValue::Ident(std::string(value)));
  } else {
    Store(info, FormValue::String(std::string(value)));
  }
}

std::vector<std::string> Component::SetMembers(std::string_view property) const {
  return Current(Info(property)).names;
}

void Component::SetSetMembers(std::string_view property, std::vector<std::string> members) {
  Store(Info(property), SetValue(std::move(members)));
}

StringList Component::Lines(std::string_view property) const {
  StringList lines;
  for (const FormValue& item : Current(Info(property)).items) lines.push_back(item.bytes);
  return lines;
}

void Component::SetLines(std::string_view property, const StringList& lines) {
  Store(Info(property), ListOf(lines));
}

std::optional<Picture> Component::GetPicture(std::string_view property) const {
  // Undecodable data and data with no graphic class both read as no picture.
  auto picture = DecodePicture(Current(Info(property)).bytes);
  if (!picture || picture->graphicClass.empty()) return std::nullopt;
  return picture;
}

void Component::SetPicture(std::string_view property, const Picture& picture) {
  Store(Info(property), FormValue::Binary(EncodePicture(picture)));
}

std::string Component::Bytes(std::string_view property) const { return Current(Info(property)).bytes; }

std::string Component::Handler(std::string_view event) const {
  const FormValue value = Current(Info(event));
  return value.type == FormValueType::kIdent ? value.bytes : "";
}

void Component::SetHandler(std::string_view event, std::string_view handler) {
  const PropertyInfo& info = Info(event);
  // An empty name clears the event; a name that is not a known form handler throws.
  if (handler.empty()) {
    Store(info, Nil());
  } else {
    if (!IsFormHandler(handler)) throw std::logic_error("no form handler " + std::string(handler));
    Store(info, FormValue::Ident(std::string(handler)));
  }
}

std::optional<std::string> Component::Get(std::string_view property) const {
  // Unknown properties, and kinds with no text form such as string lists and binary data, give
  // nothing.
  const PropertyInfo* info = FindProperty(*class_, property);
  if (!info) return std::nullopt;
  const FormValue value = Current(*info);
  switch (info->kind) {
    case K::kInteger:
      return std::to_string(value.integer);
    case K::kBoolean:
      return value.type == FormValueType::kTrue ? "True" : "False";
    case K::kString:
    case K::kChar:
    case K::kEnum:
    case K::kComponent:
    case K::kEvent:
      return value.bytes;
    case K::kSet: {
      std::string text = "[";
      // Members are joined with commas and no spaces, as in [a,b], a form ParseSet reads back.
      for (size_t i = 0; i < value.names.size(); ++i) text += (i ? "," : "") + value.names[i];
      return text + "]";
    }
    case K::kColor:
    case K::kCursor:
    case K::kCharset: {
      // Colours, cursors and charsets stored by name read back by name. Numbers read as their
      // table name when they have one, and in decimal otherwise.
      if (value.type == FormValueType::kIdent) return value.bytes;
      auto name = IntegerName(info->kind, static_cast<int32_t>(value.integer));
      return name ? std::string(*name) : std::to_string(value.integer);
    }
    case K::kFloat:
      return FloatText(value.real);
    default:
      return std::nullopt;
  }
}

bool Component::Set(std::string_view property, std::string_view text) {
  const PropertyInfo* info = FindProperty(*class_, property);
  // Each case checks the text before storing, so a false return leaves the stored value as it was.
  if (!info) return false;
  switch (info->kind) {
    case K::kInteger: {
      auto number = ParseInt32(text);
      if (!number) return false;
      Store(*info, FormValue::Integer(*number));
      return true;
    }
    case K::kBoolean:
      // True and False are matched without regard to ASCII case.
      if (!SameAscii(text, "True") && !SameAscii(text, "False")) return false;
      Store(*info, FormValue::Boolean(SameAscii(text, "True")));
      return true;
    case K::kString:
      Store(*info, FormValue::String(std::string(text)));
      return true;
    case K::kChar:
      // A char takes at most one byte; an empty text is stored as an empty string.
      if (text.size() > 1) return false;
      Store(*info, FormValue::String(std::string(text)));
      return true;
    case K::kEnum: {
      auto member = Member(info->names, Trim(text));
      if (!member) return false;
      Store(*info, FormValue::Ident(*member));
      return true;
    }
    case K::kSet: {
      auto members = ParseSet(info->names, text);
      if (!members) return false;
      Store(*info, SetValue(std::move(*members)));
      return true;
    }
    case K::kColor:
    case K::kCursor:
    case K::kCharset: {
      // A name from the table wins over a number and is stored under the table's spelling.
      if (auto named = NamedInteger(info->kind, Trim(text))) {
        Store(*info, FormValue::Ident(std::string(*IntegerName(info->kind, *named))));
        return true;
      }
      auto number = ParseInt32(text);
      if (!number) return false;
      Store(*info, FormValue::Integer(*number));
      return true;
    }
    case K::kFloat: {
      const std::string trimmed = Trim(text);
      double value = 0;
      auto [stop, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
      // The whole trimmed text must parse as a finite number, so "1.5x", an empty text and
      // infinity are all refused.
      if (trimmed.empty() || error != std::errc() || stop != trimmed.data() + trimmed.size() ||
          !std::isfinite(value)) {
        return false;
      }
      Store(*info, FormValue::Extended(value));
      return true;
    }
    case K::kComponent:
      if (text.empty()) {
        Store(*info, Nil());
        return true;
      }
      // A reference must name an existing component of the owning form, matched without case, and
      // is stored under that component's own spelling.
      if (!owner_ || !owner_->FindComponent(text)) return false;
      Store(*info, FormValue::Ident(owner_->FindComponent(text)->Name()));
      return true;
    case K::kEvent:
      // An empty text clears the event; any other text must be a known form handler.
      if (!text.empty() && !IsFormHandler(text)) return false;
      Store(*info, text.empty() ? Nil() : FormValue::Ident(std::string(text)));
      return true;
    default:
      return false;
  }
}

// ---- Form -------------------------------------------------------------------

DialogForm::DialogForm(const CodePage& cp)
    : Component(*FindControlClass("TPoolTemplate"), "PoolTemplate", this, cp) {
  // The values of the form's own template, before a definition is loaded.
  SetStr("Caption", "PoolTemplate");
  SetStr("BorderStyle", "bsDialog");
  SetInt("ClientWidth", 462);
  SetInt("ClientHeight", 181);
  SetStr("Position", "poScreenCenter");
  SetStr("Font.Name", "MS Sans Serif");
  SetInt("Font.Height", -11);
  SetHandler("OnCreate", "FormCreate");
  SetHandler("OnDestroy", "FormDestroy");
  SetHandler("OnShow", "FormShow");
  SetHandler("OnCloseQuery", "FormCloseQuery");
  SetHandler("OnPaint", "FormPaint");
  SetHandler("OnMouseDown", "FormMouseDown");
  // Its published components.
  AddComponent(*FindControlClass("TRFDesigner"), "Designer", *this).SetFlag("ClearBeforeLoad", false);
  AddComponent(*FindControlClass("TShellResources"), "ShellResources", *this);
}

Component* DialogForm::FindComponent(std::string_view name) {
  // Names match without ASCII case; an empty name matches nothing, so unnamed components never
  // collide.
  if (name.empty()) return nullptr;
  for (Component* component : components_) {
    if (SameAscii(component->Name(), name)) return component;
  }
  return nullptr;
}

Component& DialogForm::AddComponent(const ControlClass& cls, std::string name, Component& parent) {
  // The form owns every component through owned_. Parent, children and the lookup list hold plain
  // pointers, which stay valid because each component lives in its own heap allocation.
  owned_.push_back(std::make_unique<Component>(cls, std::move(name), this, *cp_));
  Component& added = *owned_.back();
  added.parent_ = &parent;
  parent.children_.push_back(&added);
  components_.push_back(&added);
  return added;
}

DialogTimer& DialogTimer::operator=(DialogTimer&& other) noexcept {
  if (this != &other) {
    // The timer already running is stopped first, and the other's id is cleared so only this
    // object will stop the moved timer.
    Stop();
    interval_ = other.interval_;
    ui_ = other.ui_;
    id_ = other.id_;
    other.id_.reset();
  }
  return *this;
}

void DialogTimer::Start(platform::MessageLoop& ui, std::function<void()> tick) {
  // Starting again stops the previous timer, so at most one runs per DialogTimer.
  Stop();
  ui_ = &ui;
  id_ = ui.StartTimer(interval_, std::move(tick));
}

void DialogTimer::Stop() {
  if (id_ && ui_) ui_->StopTimer(*id_);
  // The id is cleared even when no loop was set, so Stop can be called again without effect.
  id_.reset();
}

DialogForm::~DialogForm() {
  // The window goes before its event sink, and both go before the form's members, its components
  // included, are destroyed.
  dialog.window.reset();
  dialog.events.reset();
}

bool IsFormDesignerComponent(const Component& component) {
  return SameAscii(component.Name(), "cmpFormDesigner");
}

// ---- Loading a definition ---------------------------------------------------

class DialogBuilder {
 public:
  DialogBuilder(DialogForm& form, const CodePage& cp) : form_(form), cp_(cp) {}

  void Properties(Component& component, const std::vector<FormProperty>& properties) {
    for (const FormProperty& property : properties) {
      const std::string where = "Error reading " + component.Name() + "." + property.name + ": ";
      const PropertyInfo* info = FindProperty(component.Class(), property.name);
      if (!info) throw DialogDefinitionError(where + "Property " + property.name + " does not exist");
      auto value = ModelValue(*info, property.value, cp_);
      if (!value) throw DialogDefinitionError(where + "Invalid property value");
      // Tree data has already decoded once in ModelValue, so decoding it again here cannot fail;
      // the nodes are kept alongside the raw bytes.
      if (info->kind == K::kTreeNodes) component.nodes_ = *DecodeTreeNodes(value->bytes);
      component.Store(*info, std::move(*value));
    }
  }

  void Object(const FormObject& object, Component& parent) {
    const ControlClass* cls = FindControlClass(object.className);
    // Only creatable classes may appear, and an unknown class is reported the same way as one that
    // cannot be created.
    if (!cls || !Creatable(*cls)) throw DialogDefinitionError("Class " + object.className + " not found");
    if (!object.name.empty() && form_.FindComponent(object.name)) {
      throw DialogDefinitionError("A component named " + object.name + " already exists");
    }
    // A visual control needs a parent whose class is windowed.
    if (cls->visual && !parent.Class().windowed) {
      throw DialogDefinitionError("Control '" + object.name + "' has no parent window");
    }
    // The component is added before its properties are read, so a failure partway leaves it in the
    // form being built; BuildDialogForm then drops the whole form as the exception passes.
    Component& component = form_.AddComponent(*cls, object.name, parent);
    Properties(component, object.properties);
    for (const FormObject& child : object.children) Object(child, component);
  }

 private:
  // The registered control classes and the classes of the form's fields.
  static bool Creatable(const ControlClass& cls) {
    // The form's two field classes are allowed besides the registered control classes.
    if (cls.name == "TRFDesigner" || cls.name == "TShellResources") return true;
    for (std::string_view name : RegisteredControlClasses()) {
      if (name == cls.name) return true;
    }
    return false;
  }

  DialogForm& form_;
  const CodePage& cp_;
};

std::unique_ptr<DialogForm> BuildDialogForm(const FormObject& definition, const CodePage& cp) {
  auto form = std::make_unique<DialogForm>(cp);
  // A definition with no name keeps the template name PoolTemplate.
  if (!definition.name.empty()) form->SetName(definition.name);
  DialogBuilder builder(*form, cp);
  // The form's own properties are applied over the template values before any child is created.
  builder.Properties(*form, definition.properties);
  for (const FormObject& child : definition.children) builder.Object(child, *form);
  return form;
}

}  // namespace qm
