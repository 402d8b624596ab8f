/*
 * Keeps each component as one position across the parallel lists `names`, `states` and
 * `descriptions`, with separate name lists for deleted, hidden and locked components and a
 * borrowed size table of flat name/bytes pairs. Every lookup compares names through the engine's
 * code page, so letter case never matters. The positional lists may be shorter than `names`, so
 * writers pad them first and readers check bounds. Hidden and locked also apply to descendants,
 * found by cutting the name back one backslash part at a time.
 */
#include "commands/component_table.h"

#include "script/variable_store.h"
#include "text/text.h"

namespace qm {
namespace {

// Grows a positional list with empty entries and never shrinks it, so a write at a position is
// always in range.
void Pad(StringList& list, size_t size) {
  if (list.size() < size) list.resize(size);
}

}  // namespace

int ComponentTable::Position(std::string_view name) const { return IndexOfText(names, name, *cp_); }

void ComponentTable::DefineComponent(std::string_view name, std::string_view description,
                                     bool selected) {
  int position = Position(name);
  if (position < 0) {
    position = static_cast<int>(names.size());
    names.emplace_back(name);
  } else {
    // Redefining a component revives it if it was deleted, and it keeps its original position.
    Remove(deleted, name);
  }
  const size_t at = static_cast<size_t>(position);
  Pad(descriptions, at + 1);
  descriptions[at] = description;
  // A "0" size is added only when no pair exists yet, so a size set earlier, such as one copied
  // for a translated name, survives.
  if (SizePair(name) < 0) {
    sizes.emplace_back(name);
    sizes.emplace_back("0");
  }
  Pad(states, at + 1);
  // Only an empty entry takes the flag, so redefining keeps the current selection: a component
  // defined selected and later set to "FALSE" stays "FALSE".
  if (states[at].empty()) states[at] = BoolText(selected);
}

void ComponentTable::SetComponentState(std::string_view name, bool selected) {
  const int position = Position(name);
  if (position < 0) return;
  Pad(states, static_cast<size_t>(position) + 1);
  states[static_cast<size_t>(position)] = BoolText(selected);
}

void ComponentTable::Delete(std::string_view name) {
  // A deleted component stays in `names`, so its position and state remain, and deleting it twice
  // adds no duplicate.
  if (IsDefined(name) && !IsDeleted(name)) deleted.emplace_back(name);
}

void ComponentTable::SetSize(std::string_view name, int64_t bytes) {
  if (!IsDefined(name)) return;
  const int pair = SizePair(name);
  if (pair >= 0) {
    // The pair index points at the name; the bytes text is the entry right after it.
    sizes[static_cast<size_t>(pair) + 1] = std::to_string(bytes);
    return;
  }
  sizes.emplace_back(name);
  sizes.push_back(std::to_string(bytes));
}

void ComponentTable::SetChoice(std::string_view name, bool allowed) {
  if (allowed) {
    Remove(locked, name);
  } else {
    AddIfDefined(locked, name);
  }
}

void ComponentTable::SetVisibility(std::string_view name, bool visible) {
  if (visible) {
    Remove(hidden, name);
  } else {
    AddIfDefined(hidden, name);
  }
}

void ComponentTable::ClearComponents() {
  for (StringList* list : {&names, &states, &descriptions, &deleted, &hidden, &locked}) {
    list->clear();
  }
}

bool ComponentTable::IsDeleted(std::string_view name) const {
  return IndexOfText(deleted, name, *cp_) >= 0;
}

bool ComponentTable::IsComponentHidden(std::string_view name) const {
  return InListOrAbove(hidden, name);
}

bool ComponentTable::IsComponentLocked(std::string_view name) const {
  return InListOrAbove(locked, name);
}

bool ComponentTable::IsComponentSelected(std::string_view name) const {
  const int position = Position(name);
  return position >= 0 && !IsDeleted(name) && IsTrue(StateAt(static_cast<size_t>(position)));
}

int64_t ComponentTable::ComponentSize(std::string_view name) const {
  const int pair = SizePair(name);
  // Size text that does not parse as an integer counts as 0.
  return pair < 0 ? 0 : ParseInteger(sizes[static_cast<size_t>(pair) + 1]).value_or(0);
}

int ComponentTable::SizePair(std::string_view name) const {
  // Only the name of each pair counts: a size text never names a component.
  for (size_t i = 0; i + 1 < sizes.size(); i += 2) {
    if (SameText(sizes[i], name, *cp_)) return static_cast<int>(i);
  }
  return -1;
}

std::string ComponentTable::ComponentDescription(std::string_view name) const {
  const int position = Position(name);
  if (position < 0 || static_cast<size_t>(position) >= descriptions.size()) return std::string();
  return descriptions[static_cast<size_t>(position)];
}

const std::string& ComponentTable::StateAt(size_t position) const {
  // A static empty string lets a reference be returned for positions past the end.
  static const std::string kNone;
  return position < states.size() ? states[position] : kNone;
}

int64_t ComponentTable::SelectedSize() const {
  // Unsigned sums wrap instead of overflowing on absurd size tables.
  uint64_t total = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (IsTrue(StateAt(i)) && !IsDeleted(names[i]))
      total += static_cast<uint64_t>(ComponentSize(names[i]));
  }
  // With 300 bytes selected and an installed size of 500, the wrapped difference casts back to
  // -200.
  return static_cast<int64_t>(total - static_cast<uint64_t>(installedSize));
}

bool ComponentTable::InListOrAbove(const StringList& list, std::string_view name) const {
  for (;;) {
    if (IndexOfText(list, name, *cp_) >= 0) return true;
    // For "A\B\C", the lookup checks "A\B\C", then "A\B", then "A", and returns false once no
    // backslash is left.
    const size_t slash = name.rfind('\\');
    if (slash == std::string_view::npos) return false;
    name = name.substr(0, slash);
  }
}

void ComponentTable::Remove(StringList& list, std::string_view name) {
  const int at = IndexOfText(list, name, *cp_);
  if (at >= 0) list.erase(list.begin() + at);
}

void ComponentTable::AddIfDefined(StringList& list, std::string_view name) {
  if (IsDefined(name) && IndexOfText(list, name, *cp_) < 0) list.emplace_back(name);
}

}  // namespace qm
