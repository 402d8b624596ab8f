/*
 * Splits a selections file into its six list sections, up to three folder lines and the name/value
 * pairs of the tail, and keeps the value after the bitness marker as the platform word.
 */
#include "commands/selections_parser.h"

#include <iterator>

namespace qm {

using namespace selections;

SavedSelections ParseSelections(std::string_view bytes) {
  const StringList lines = TextLines(bytes);
  SavedSelections saved;
  StringList* sections[kListSections] = {&saved.names,  &saved.states, &saved.deleted,
                                         &saved.hidden, &saved.locked, &saved.sizes};
  size_t at = 0, section = 0;
  // A file with five separators fills five sections and leaves the sizes, folders and variables
  // empty.
  for (; at < lines.size() && section < kListSections; ++at) {
    if (lines[at] == kSeparator) {
      ++section;
    } else {
      sections[section]->push_back(lines[at]);
    }
  }
  auto next = [&](std::string& line) {
    if (at >= lines.size()) return false;
    line = lines[at++];
    return true;
  };
  std::string line;
  for (size_t i = 0; i < std::size(kFolderVariables); ++i) {
    if (!next(line)) return saved;
    saved.folders.push_back(line);
  }
  if (!next(line)) return saved;  // the data-folder line is the installer cache's
  std::string name, value;
  while (next(name)) {
    value.clear();
    // A name on the last line gets an empty value.
    next(value);
    if (name != kBitnessMarker) {
      saved.variables.push_back({name, value, true});
      continue;
    }
    saved.platformWord = value;
    // The marker variables follow; they are set but not persisted.
    for (int pair = 0; pair < 2 && next(name); ++pair) {
      value.clear();
      next(value);
      saved.variables.push_back({name, value, false});
    }
  }
  return saved;
}

}  // namespace qm
