// Writes a setup payload: the text that ReadPayload turns back into the same
// SetupPayload.
#ifndef QUILLMARK_TOOLS_PACK_PAYLOAD_WRITER_H
#define QUILLMARK_TOOLS_PACK_PAYLOAD_WRITER_H

#include <string>

#include "script/setup_payload.h"

namespace qm::pack {

// Parameters that are exactly "$" go out as "$WILD_DOLLAR$". Fails, naming
// the section, for what the payload cannot carry: a line break in any entry,
// or an entry "$" in a list other than the parameter block.
std::string WritePayload(const SetupPayload& payload);

}  // namespace qm::pack

#endif
