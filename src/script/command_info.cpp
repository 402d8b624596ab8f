#include "script/command_info.h"

namespace qm {

CommandRegistry::CommandRegistry(std::span<const CommandInfo> commands,
                                 std::span<const UndoPartner> undo)
    : commands_(commands), undo_(undo) {
  // Names are unique (a test walks the table), so a map finds the row the
  // ordered scan of the dispatch order would find.
  byName_.reserve(commands.size());
  for (const CommandInfo& row : commands_) byName_.emplace(row.name, &row);
}

const CommandInfo* CommandRegistry::Find(std::string_view name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

const UndoPartner& CommandRegistry::Undo(NativeChange change) const {
  // The table is in the order of the changes (the registry test checks it).
  return undo_[static_cast<size_t>(change)];
}

const UndoPartner* CommandRegistry::FindInverse(std::string_view inverse) const {
  for (const UndoPartner& row : undo_) {
    if (row.inverse == inverse) return &row;
  }
  return nullptr;
}

}  // namespace qm
