/*
 * Answers index questions about one folder's coder graph and checks that graph before decoding.
 * Stream numbers are folder-wide and handed to coders in order, so the constructor stores each
 * coder's first input and output as running sums. The look-ups scan the coder, bind-pair and
 * packed-stream lists, which the limits keep short. ValidateFolderGraph checks counts, ranges and
 * single use, picks the main output, and walks from it to prove that every coder is reached once.
 */
#include "folder_graph.h"

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

[[noreturn]] void Malformed() { Fail(TUL_ERROR_CORRUPT, "malformed coder graph"); }

}  // namespace

FolderGraph::FolderGraph(const Folder& folder) : folder_(folder) {
  uint32_t in = 0;
  uint32_t out = 0;
  for (const Coder& coder : folder.coders) {
    // Coders with 4 and 1 inputs get first inputs 0 and 4.
    firstIn_.push_back(in);
    firstOut_.push_back(out);
    in += coder.numInStreams;
    out += coder.numOutStreams;
  }
}

uint32_t FolderGraph::CoderOfOut(uint32_t outIndex) const {
  for (uint32_t c = 0; c < folder_.coders.size(); ++c) {
    if (outIndex >= firstOut_[c] && outIndex < firstOut_[c] + folder_.coders[c].numOutStreams)
      return c;
  }
  // An output number past every coder's range is malformed.
  Malformed();
}

std::optional<uint32_t> FolderGraph::BoundOutput(uint32_t inIndex) const {
  for (const BindPair& pair : folder_.bindPairs) {
    if (pair.inIndex == inIndex) return pair.outIndex;
  }
  return std::nullopt;
}

std::optional<size_t> FolderGraph::PackedIndex(uint32_t inIndex) const {
  for (size_t i = 0; i < folder_.packedStreams.size(); ++i) {
    if (folder_.packedStreams[i] == inIndex) return i;
  }
  return std::nullopt;
}

void ValidateFolderGraph(Folder& folder) {
  if (folder.coders.empty() || folder.coders.size() > kMaxCodersPerFolder) Malformed();
  uint32_t numIn = 0;
  uint32_t numOut = 0;
  for (const Coder& coder : folder.coders) {
    // Every coder we decode has a single output; several outputs only ever
    // came from encoders that never shipped.
    if (coder.numOutStreams != 1) Fail(TUL_ERROR_UNSUPPORTED, "coder with several outputs");
    if (coder.numInStreams == 0 || coder.numInStreams > kMaxStreamsPerCoder) Malformed();
    numIn += coder.numInStreams;
    numOut += coder.numOutStreams;
  }
  // Each coder has one output, and every output except the main one feeds a bind pair.
  if (folder.bindPairs.size() != numOut - 1u) Malformed();
  // Each input is fed by either a bind pair or a packed stream, never both.
  if (folder.packedStreams.size() + folder.bindPairs.size() != numIn) Malformed();
  if (folder.unpackSizes.size() != numOut) Malformed();
  std::vector<bool> inUsed(numIn, false);
  std::vector<bool> outUsed(numOut, false);
  for (const BindPair& pair : folder.bindPairs) {
    if (pair.inIndex >= numIn || pair.outIndex >= numOut) Malformed();
    if (inUsed[pair.inIndex] || outUsed[pair.outIndex]) Malformed();
    inUsed[pair.inIndex] = true;
    outUsed[pair.outIndex] = true;
  }
  for (uint32_t in : folder.packedStreams) {
    if (in >= numIn || inUsed[in]) Malformed();
    inUsed[in] = true;
  }
  uint32_t main = numOut;
  // The distinct bind-pair outputs leave exactly one output unused, and that output becomes main;
  // for example, outputs 0 and 2 bound out of 3 make output 1 the main.
  for (uint32_t out = 0; out < numOut; ++out) {
    if (!outUsed[out]) main = out;
  }
  if (main == numOut) Malformed();
  folder.mainOutStream = main;

  // With one output per coder, following inputs from the main output must
  // reach every coder exactly once; a cycle would revisit one.
  FolderGraph graph(folder);
  std::vector<bool> visited(folder.coders.size(), false);
  std::vector<uint32_t> pending{graph.CoderOfOut(main)};
  size_t reached = 0;
  while (!pending.empty()) {
    const uint32_t c = pending.back();
    pending.pop_back();
    if (visited[c]) Malformed();
    visited[c] = true;
    ++reached;
    for (uint32_t i = 0; i < folder.coders[c].numInStreams; ++i) {
      if (auto out = graph.BoundOutput(graph.FirstIn(c) + i))
        pending.push_back(graph.CoderOfOut(*out));
    }
  }
  // A coder that is never reached from the main output is refused as well.
  if (reached != folder.coders.size()) Malformed();
}

}  // namespace qm::archive
