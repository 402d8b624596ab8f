// The selections file: the component table, the three folder choices and the
// persisted variables of a run, as 8-bit lines each ended by CR LF. A line
// holding only "$" ends each of the first six sections (names, states,
// deleted, hidden, locked, sizes); the tail holds TARGETDIR, ALLUSERS,
// STARTMENU, the data-folder line, the persisted variables as name and value
// lines, and the pairs ZELK64WOW, OVERRIDECACHE and NATIVE_ENGINE.
#ifndef QUILLMARK_COMMANDS_SELECTIONS_PARSER_H
#define QUILLMARK_COMMANDS_SELECTIONS_PARSER_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/string_list.h"

namespace qm {

namespace selections {
inline constexpr std::string_view kSeparator = "$";
inline constexpr size_t kListSections = 6;
inline constexpr const char* kFolderVariables[] = {"TARGETDIR", "ALLUSERS", "STARTMENU"};
inline constexpr const char* kBitnessMarker = "ZELK64WOW";
inline constexpr const char* kMarkerVariables[] = {"OVERRIDECACHE", "NATIVE_ENGINE"};
}  // namespace selections

// A selections file as read, before anything of it is applied.
struct SavedSelections {
  StringList names, states, deleted, hidden, locked;
  StringList sizes;    // name, bytes, ...
  StringList folders;  // TARGETDIR, ALLUSERS, STARTMENU: as many as the file has
  struct Variable {
    std::string name;
    std::string value;
    bool persisted = true;  // false for the marker pairs after ZELK64WOW
  };
  std::vector<Variable> variables;          // in file order
  std::optional<std::string> platformWord;  // the value of ZELK64WOW
};

// Any bytes read as a selections file: lines end at LF or CR LF; a file
// that ends early leaves the later parts empty.
SavedSelections ParseSelections(std::string_view bytes);

}  // namespace qm

#endif
