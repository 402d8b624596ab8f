// What the builder refuses before it packs a script: what the engine itself
// would refuse at its start (its own compilation check, the same code),
// command names the engine does not know, and product and revision codes
// that are not identifiers. A package the engine would reject, or whose
// misspelled lines would quietly do nothing, is never written.
#ifndef QUILLMARK_TOOLS_PACK_SCRIPT_CHECK_H
#define QUILLMARK_TOOLS_PACK_SCRIPT_CHECK_H

#include <string>
#include <string_view>
#include <vector>

#include "project_text.h"
#include "script/command_info.h"
#include "script/setup_payload.h"
#include "text/code_page.h"

namespace qm::pack {

// Fails at the offending line, "file:line: "Command": reason", with the
// nearest known name as a hint for an unknown command. `sources` holds the
// project line of each script line, in script order; the plug-in commands
// the payload declares count as known.
void CheckScript(const SetupPayload& payload, const std::vector<ProjectLine>& sources,
                 const CommandRegistry& commands, const CodePage& cp);

// The known command (built-in or declared plug-in) nearest to `name`:
// first the one that holds most of its words, then the fewest edits,
// letter case aside (folded with `cp`). Empty when there is nothing to
// choose from.
std::string NearestCommand(std::string_view name, const CommandRegistry& commands,
                           const StringList& pluginCommands, const CodePage& cp);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits.
bool IsBracedGuid(std::string_view text);

}  // namespace qm::pack

#endif
