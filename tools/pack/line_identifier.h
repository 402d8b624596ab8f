// Identifiers for script lines that the author did not pin: derived from the
// product code, the script file and the line's own text, so that rebuilding
// gives the same identifiers and inserting a line elsewhere keeps the others.
#ifndef QUILLMARK_TOOLS_PACK_LINE_IDENTIFIER_H
#define QUILLMARK_TOOLS_PACK_LINE_IDENTIFIER_H

#include <string>
#include <string_view>
#include <vector>

namespace qm::pack {

// What a derived identifier depends on. `occurrence` counts the earlier lines
// of the same file with the same command and parameters, so that identical
// lines still get distinct identifiers.
struct LineIdentity {
  std::string_view productCode;
  std::string_view scriptFile;
  std::string_view command;
  const std::vector<std::string>* parameters = nullptr;
  size_t occurrence = 0;
};

// A GUID text in braces, upper case, shaped like a name-based GUID.
std::string DeriveLineIdentifier(const LineIdentity& identity);

}  // namespace qm::pack

#endif
