// The run's components (features): which exist, which are selected, how
// large they are, how they are described, and which are deleted, hidden or
// locked against the user's choice. A component's name is a path: its
// parent is the name without its last backslash-separated part. Names are
// compared without regard to letter case.
#ifndef QUILLMARK_COMMANDS_COMPONENT_TABLE_H
#define QUILLMARK_COMMANDS_COMPONENT_TABLE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/string_list.h"

namespace qm {

// Defined selected at the start of every first-time run; never shown.
inline constexpr std::string_view kPredefinedComponent = "ZELK-PREDEF-COMPONENT";

class ComponentTable {
 public:
  // `sizes` is the package's component size table, pairs of name and bytes
  // as decimal text; the table reads and extends it in place.
  ComponentTable(StringList& sizeTable, const CodePage& cp) : sizes(sizeTable), cp_(&cp) {}
  ComponentTable(const ComponentTable&) = delete;
  ComponentTable& operator=(const ComponentTable&) = delete;

  // The code page names are compared in: the engine's.
  const CodePage& Codes() const { return *cp_; }

  StringList names;         // definition order
  StringList states;        // by position: "TRUE" or "FALSE" (anything else is false)
  StringList descriptions;  // by position; may be shorter than names
  StringList& sizes;
  StringList deleted;
  StringList hidden;
  StringList locked;
  // In a maintenance run: the size of what was selected when the cached
  // selections were loaded; SelectedSize() counts from there.
  int64_t installedSize = 0;

  // A new component is appended; a defined one is revived when deleted,
  // gets the description, and keeps its selection.
  void DefineComponent(std::string_view name, std::string_view description, bool selected);
  void DefinePredefinedComponent() { DefineComponent(kPredefinedComponent, "", true); }
  // Only the component itself; an undefined name changes nothing.
  void SetComponentState(std::string_view name, bool selected);
  void Delete(std::string_view name);
  // Replaces the component's size, or adds one; only for defined names.
  void SetSize(std::string_view name, int64_t bytes);
  // Allowing the choice removes the lock, refusing it locks a defined
  // component; showing removes it from the hidden list, hiding adds it.
  void SetChoice(std::string_view name, bool allowed);
  void SetVisibility(std::string_view name, bool visible);
  // Empties everything but the sizes.
  void ClearComponents();

  // The position of a defined component, or -1.
  int Position(std::string_view name) const;
  bool IsDefined(std::string_view name) const { return Position(name) >= 0; }
  bool IsDeleted(std::string_view name) const;
  // These two also hold for every component below a hidden or locked one.
  bool IsComponentHidden(std::string_view name) const;
  bool IsComponentLocked(std::string_view name) const;
  // Defined, not deleted, and its state true.
  bool IsComponentSelected(std::string_view name) const;
  int64_t ComponentSize(std::string_view name) const;
  std::string ComponentDescription(std::string_view name) const;
  // The state entry at a position ("" past the end of the list).
  const std::string& StateAt(size_t position) const;
  // The sizes of the components selected and not deleted, minus the
  // installed size; negative when less is selected than was installed.
  int64_t SelectedSize() const;

 private:
  // The index of the size pair of a name, or -1.
  int SizePair(std::string_view name) const;
  // Whether the name or a component above it is in the list.
  bool InListOrAbove(const StringList& list, std::string_view name) const;
  void Remove(StringList& list, std::string_view name);
  void AddIfDefined(StringList& list, std::string_view name);

  const CodePage* cp_;
};

}  // namespace qm

#endif
