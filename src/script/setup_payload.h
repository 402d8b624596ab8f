// The setup payload: the 27 sections that a package's build tool appends to
// the engine executable, as plain 8-bit text with CR LF line ends.
#ifndef QUILLMARK_SCRIPT_SETUP_PAYLOAD_H
#define QUILLMARK_SCRIPT_SETUP_PAYLOAD_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/string_list.h"

namespace qm {

// Sections in reading order; the comments give the section numbers.
struct SetupPayload {
  // The hashed lists fold case with `cp`; a payload read from its text
  // uses the package's code page (section 24).
  explicit SetupPayload(const CodePage& cp)
      : commands(cp),
        identifiers(cp),
        parameters(cp),
        commentFlags(cp),
        mediaFolders(cp),
        sourceMap(cp) {}

  HashedStringList commands;         // 1: one command name per script line
  HashedStringList identifiers;      // 2: one GUID text per line
  HashedStringList parameters;       // 3: per line its identifier, then its parameters
  HashedStringList commentFlags;     // 4: "" or "C" per line
  std::string productCode;           // 5
  std::string productTitle;          // 6
  StringList pluginCommands;         // 7
  std::string publisher;             // 8
  std::string contact;               // 9
  std::string supportLink;           // 10
  std::string updateLink;            // 11
  std::string comments;              // 12
  std::string productVersion;        // 13
  StringList mediaPasswords;         // 14: pairs (block name, scrambled password)
  HashedStringList mediaFolders;     // 15: per line, usually empty
  int64_t buildMode = 0;             // 16: 1, 2 or 3
  StringList componentSizes;         // 17: pairs (component, bytes)
  std::string revisionCode;          // 18
  StringList mediaFiles;             // 19: triples
  bool languagePrompt = false;       // 20: the line is exactly "TRUE"
  std::string defaultLanguage;       // 21
  StringList commandHeaders;         // 22: pairs (header, line index)
  StringList compilerVariables;      // 23: pairs (name, value)
  int64_t codePage = 0;              // 24
  HashedStringList sourceMap;        // 25: "<file>*<line>" per line
  int64_t totalSize = 0;             // 26: may exceed 2^31 - 1
  StringList nativeFiles;            // 27: groups

  // The translation matrix is named after this second copy of the title.
  std::string matrixTitle;
};

enum class PayloadStatus {
  kComplete,
  // The data ended before section 27 was complete; the sections read so far
  // are kept, the rest is empty.
  kTruncated,
};

struct PayloadReadResult {
  PayloadStatus status = PayloadStatus::kComplete;
  // The 1-based section that was being read when the data ended.
  int truncatedInSection = 0;
};

// Reads a payload text. It validates nothing beyond the end of the data:
// sections out of order give garbage lists, as the build tool is trusted.
PayloadReadResult ReadPayload(std::string_view text, SetupPayload& payload);

// "$WILD_DOLLAR$" and "$DOLLAR$" entries of the parameter block back to "$".
void ReplaceParameterEscapes(HashedStringList& parameters);

// Section 14 passwords: scrambled text to the password and back. Scrambling
// writes upper-case digits; unscrambling takes either case and stops at the
// first pair that is not hexadecimal.
std::string UnscramblePassword(std::string_view scrambled);
std::string ScramblePassword(std::string_view password);
// The password entry stored for a media block (name compared ignoring case),
// still scrambled, or nothing when the block has none.
std::optional<std::string> FindMediaPassword(const StringList& passwords,
                                             std::string_view blockName, const CodePage& cp);

}  // namespace qm

#endif
