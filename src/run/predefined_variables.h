// The variables run start creates before the first line, in the order it
// creates them. Run start and the compilation check both read this list, so
// a name added to one is known to the other.
#ifndef QUILLMARK_RUN_PREDEFINED_VARIABLES_H
#define QUILLMARK_RUN_PREDEFINED_VARIABLES_H

#include <span>
#include <string_view>

namespace qm {

struct PredefinedVariable {
  std::string_view name;
  // The tag run start defines it with; empty for the engine's reserved
  // variables, which are set directly in the table before anything else.
  std::string_view tag;

  bool IsReserved() const { return tag.empty(); }
};

// Each name once, at the place run start first creates it; the instance
// bootstrap sets TARGETDIR, STARTMENU and ALLUSERS again later.
std::span<const PredefinedVariable> PredefinedVariables();

}  // namespace qm

#endif
