// The other direction: a read payload written out as project files, so that
// an author sees what a package holds and can rebuild it.
#ifndef QUILLMARK_TOOLS_PACK_PROJECT_WRITER_H
#define QUILLMARK_TOOLS_PACK_PROJECT_WRITER_H

#include <string>
#include <vector>

#include "script/setup_payload.h"

namespace qm::pack {

struct ProjectFile {
  std::string name;     // relative, "/"-separated, UTF-8
  std::string content;  // UTF-8
};

struct ExplainedProject {
  std::vector<ProjectFile> files;
  // What the files cannot say exactly (a payload that no project of this
  // builder produces); empty when re-packing gives the same payload bytes.
  std::vector<std::string> notes;
};

ExplainedProject ExplainPayload(const SetupPayload& payload, const std::string& outputName);

}  // namespace qm::pack

#endif
