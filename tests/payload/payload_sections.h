// Every section of a read payload as one comparable text, so that a test can
// say which section differs instead of dumping two whole structures.
#ifndef QUILLMARK_TESTS_PAYLOAD_PAYLOAD_SECTIONS_H
#define QUILLMARK_TESTS_PAYLOAD_PAYLOAD_SECTIONS_H

#include <string>
#include <vector>

#include "script/setup_payload.h"

namespace qm::testing {

inline std::string JoinEntries(const StringList& entries) {
  std::string text;
  for (const std::string& entry : entries) text += "[" + entry + "]";
  return text;
}

// Element i describes section i + 1.
inline std::vector<std::string> PayloadSections(const SetupPayload& p) {
  return {
      JoinEntries(p.commands.Lines()),
      JoinEntries(p.identifiers.Lines()),
      JoinEntries(p.parameters.Lines()),
      JoinEntries(p.commentFlags.Lines()),
      p.productCode,
      p.productTitle,
      JoinEntries(p.pluginCommands),
      p.publisher,
      p.contact,
      p.supportLink,
      p.updateLink,
      p.comments,
      p.productVersion,
      JoinEntries(p.mediaPasswords),
      JoinEntries(p.mediaFolders.Lines()),
      std::to_string(p.buildMode),
      JoinEntries(p.componentSizes),
      p.revisionCode,
      JoinEntries(p.mediaFiles),
      p.languagePrompt ? "TRUE" : "no",
      p.defaultLanguage,
      JoinEntries(p.commandHeaders),
      JoinEntries(p.compilerVariables),
      std::to_string(p.codePage),
      JoinEntries(p.sourceMap.Lines()),
      std::to_string(p.totalSize),
      JoinEntries(p.nativeFiles),
  };
}

}  // namespace qm::testing

#endif
