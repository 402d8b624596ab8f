// New identifiers in the text form Windows writes them.
#ifndef QUILLMARK_PLATFORM_GUID_H
#define QUILLMARK_PLATFORM_GUID_H

#include <string>

namespace qm::platform {

// A new random identifier, "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}" in
// upper case (version 4, from the system's random source).
std::string NewGuidText();

}  // namespace qm::platform

#endif
