// Software identification tags (ISO/IEC 19770-2, 2008 schema): two small XML
// files naming the installed product, its version and its publisher, which
// inventory tools read. Written when the installer cache registers a
// product, removed when it unregisters it; a package without the SWID
// setting has none.
#ifndef QUILLMARK_INTEGRATION_IDENTIFICATION_TAGS_H
#define QUILLMARK_INTEGRATION_IDENTIFICATION_TAGS_H

#include <string>

namespace qm {

class Engine;

// The tag file's text for these inputs (exposed for its tests).
std::string IdentificationTagText(const std::string& regid, bool entitlement,
                                  const std::string& title, const std::string& version,
                                  const std::string& publisher);

void WriteIdentificationTags(Engine& engine);
// Deletes both tag files and their folders while empty; safe to call again.
void RemoveIdentificationTags(Engine& engine);

}  // namespace qm

#endif
