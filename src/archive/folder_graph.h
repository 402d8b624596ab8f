// The coder graph of one folder: which coder output feeds which input, which
// inputs read packed streams, and which output is the folder's data.
#ifndef QUILLMARK_ARCHIVE_FOLDER_GRAPH_H
#define QUILLMARK_ARCHIVE_FOLDER_GRAPH_H

#include <cstdint>
#include <optional>

#include "archive_database.h"

namespace qm::archive {

// Limits that no encoder comes near; they keep a hostile header from
// building huge graphs.
constexpr uint32_t kMaxCodersPerFolder = 64;
constexpr uint32_t kMaxStreamsPerCoder = 64;

// Checks the bind pairs and packed-stream list (every index in range, every
// input fed exactly once, exactly one unbound output, no cycles) and sets
// folder.mainOutStream. Throws ArchiveError on a malformed graph.
void ValidateFolderGraph(Folder& folder);

class FolderGraph {
 public:
  explicit FolderGraph(const Folder& folder);

  // The coder owning an output or input stream index, and its first index.
  uint32_t CoderOfOut(uint32_t outIndex) const;
  uint32_t FirstIn(uint32_t coder) const { return firstIn_.at(coder); }
  uint32_t FirstOut(uint32_t coder) const { return firstOut_.at(coder); }
  // The output bound to an input, if any.
  std::optional<uint32_t> BoundOutput(uint32_t inIndex) const;
  // Position of an input in the folder's packed-stream list, if it is one.
  std::optional<size_t> PackedIndex(uint32_t inIndex) const;

 private:
  const Folder& folder_;
  std::vector<uint32_t> firstIn_;
  std::vector<uint32_t> firstOut_;
};

}  // namespace qm::archive

#endif
