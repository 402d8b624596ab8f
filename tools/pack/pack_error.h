// Failures of the package builder: bad project files, unreadable inputs,
// texts the payload cannot carry. The message names the file and line.
#ifndef QUILLMARK_TOOLS_PACK_PACK_ERROR_H
#define QUILLMARK_TOOLS_PACK_PACK_ERROR_H

#include <stdexcept>
#include <string>

namespace qm::pack {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qm::pack

#endif
