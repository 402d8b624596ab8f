// Feeds arbitrary bytes to the selections file reader. Beyond not crashing
// or hanging, no section may hold the separator line, the tail holds at most
// the three folders, and the marker pairs only follow the bitness marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/selections_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::SavedSelections saved = qm::ParseSelections(bytes);
  for (const qm::StringList* section :
       {&saved.names, &saved.states, &saved.deleted, &saved.hidden, &saved.locked, &saved.sizes}) {
    for (const std::string& entry : *section) {
      if (entry == qm::selections::kSeparator) std::abort();
    }
  }
  if (saved.folders.size() > 3) std::abort();
  for (const auto& variable : saved.variables) {
    if (!variable.persisted && !saved.platformWord) std::abort();
    if (variable.persisted && variable.name == qm::selections::kBitnessMarker) std::abort();
  }
  return 0;
}
