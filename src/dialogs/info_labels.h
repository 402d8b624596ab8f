// Static texts and glow labels whose Tag (2 to 6) asks for a description or
// a size: the focused component's, the selection's, the target drive's.
#ifndef QUILLMARK_DIALOGS_INFO_LABELS_H
#define QUILLMARK_DIALOGS_INFO_LABELS_H

#include <cstdint>
#include <string>

#include "dialogs/dialog_model.h"

namespace qm {

class Engine;
class EngineMessages;

enum InfoLabelTag : int {
  kInfoDescription = 2,
  kInfoComponentSize = 3,
  kInfoSelectedSize = 4,
  kInfoFreeSpace = 5,
  kInfoFreeAfterInstall = 6,
};

// Bytes below 1 MiB, kilobytes below 1 GiB, megabytes beyond; digits
// grouped by ",", the unit words from the engine messages.
std::string FormatSize(int64_t bytes, const EngineMessages& messages);

// Recomputes every info label of the form; a text that cannot be computed
// is left empty.
void RefreshInfoLabels(Engine& engine, DialogForm& form);

}  // namespace qm

#endif
