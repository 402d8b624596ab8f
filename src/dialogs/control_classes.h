// The classes a dialog definition may use, with their published properties
// and events: the 44 control classes the dialog form registers, the form
// itself and the two non-visual classes of its fields. The table is data;
// the dialog model reads and checks every property through it.
#ifndef QUILLMARK_DIALOGS_CONTROL_CLASSES_H
#define QUILLMARK_DIALOGS_CONTROL_CLASSES_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class PropertyKind {
  kInteger,
  kBoolean,
  kString,
  kChar,       // a string of at most one character
  kEnum,       // one identifier of `names`
  kSet,        // identifiers of `names`
  kColor,      // a colour identifier or an integer
  kCursor,     // a cursor identifier or an integer
  kCharset,    // a font character set identifier or an integer
  kFloat,
  kStrings,    // a list of strings ("Items.Strings", "Lines.Strings")
  kBinary,     // bytes kept as they are ("Glyph.Data", "Icon.Data")
  kPicture,    // "Picture.Data": a graphic class name and its data
  kTreeNodes,  // "Items.Data" of a tree view
  kComponent,  // the name of another component, or nil
  kCollection, // items with the properties in `itemProperties`
  kEvent,      // the name of a published handler of the dialog form
};

struct PropertyInfo {
  std::string_view name;  // as the stream spells it: "Font.Name", "Lines.Strings"
  PropertyKind kind;
  std::span<const std::string_view> names = {};  // enum and set members
  // The value an object has before its definition sets one, in the text
  // form of the designer; empty for "nothing" (an empty string, list or
  // picture, no reference, no handler).
  std::string_view defaultText = {};
  std::span<const PropertyInfo> itemProperties = {};
};

struct ControlClass {
  std::string_view name;
  std::string_view parent;  // empty for the root of the hierarchy
  std::vector<std::span<const PropertyInfo>> properties;
  // Windowed controls take children, a focus and double-buffering;
  // non-visual components are neither placed nor shown.
  bool windowed = false;
  bool visual = true;
};

// The control classes a definition may use, in the order the dialog form
// registers them.
std::span<const std::string_view> RegisteredControlClasses();

// A class by name (letter case ignored): the registered controls, the form
// class "TPoolTemplate", the field classes and the abstract ancestors.
const ControlClass* FindControlClass(std::string_view name);

// Whether `cls` is the class `ancestor` or descends from it.
bool InheritsFrom(const ControlClass& cls, std::string_view ancestor);

// A published property of the class or its ancestors (letter case ignored).
const PropertyInfo* FindProperty(const ControlClass& cls, std::string_view name);
// Among the properties of a collection item.
const PropertyInfo* FindProperty(std::span<const PropertyInfo> properties, std::string_view name);

// The published handlers of the dialog form, which events may name.
bool IsFormHandler(std::string_view name);

// Identifier tables of the integer-valued kinds.
std::optional<int32_t> ColorFromName(std::string_view name);
std::optional<std::string_view> ColorName(int32_t value);
std::optional<int32_t> CursorFromName(std::string_view name);
std::optional<std::string_view> CursorName(int32_t value);
std::optional<int32_t> CharsetFromName(std::string_view name);
std::optional<std::string_view> CharsetName(int32_t value);

}  // namespace qm

#endif
