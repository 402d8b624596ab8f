/*
 * Turns one folder's coder graph into a tree of DecodeStream objects whose root yields the
 * folder's unpacked data. OpenFolder starts FolderBuilder at the main output. Output wraps each
 * coder's decoder in an ExactSizeStream of that output's size, Coder picks the decoder by method
 * id, and Input either recurses into the bound output or opens a packed stream. Runs of liblzma
 * filters are folded with their compressor into one LzmaChainStream. PackOffsets gives the
 * absolute offsets that the packed leaves read from.
 */
#include "folder_decoder.h"

#include "archive_error.h"
#include "bcj2_decoder.h"
#include "bzip2_decoder.h"
#include "deflate64_decoder.h"
#include "deflate_decoder.h"
#include "folder_graph.h"
#include "lzma_chain.h"
#include "ppmd_decoder.h"
#include "riscv_filter.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

class FolderBuilder {
 public:
  FolderBuilder(const FolderInput& input, const Folder& folder)
      : input_(input), folder_(folder), graph_(folder) {}

  // Recursion goes Output, Coder, Input, then Output again, one level per coder. depth_ drops back
  // on return, so each of BCJ2's four inputs starts from the same depth.
  std::unique_ptr<DecodeStream> Output(uint32_t outIndex) {
    // The graph was checked acyclic; the depth bound is a second guard.
    if (++depth_ > kMaxCodersPerFolder) Fail(TUL_ERROR_CORRUPT, "malformed coder graph");
    auto stream = std::make_unique<ExactSizeStream>(Coder(graph_.CoderOfOut(outIndex)),
                                                    folder_.unpackSizes[outIndex]);
    --depth_;
    return stream;
  }

 private:
  std::unique_ptr<DecodeStream> Input(uint32_t inIndex) {
    if (auto bound = graph_.BoundOutput(inIndex)) return Output(*bound);
    auto packed = graph_.PackedIndex(inIndex);
    if (!packed) Fail(TUL_ERROR_CORRUPT, "malformed coder graph");
    // packed is a position in this folder's list, and adding firstPackStream gives the
    // archive-wide index. For example, position 1 in a folder starting at stream 3 reads stream 4.
    const size_t stream = folder_.firstPackStream + *packed;
    return std::make_unique<PackedStream>(input_.source, input_.packOffsets.at(stream),
                                          input_.streams.packSizes.at(stream));
  }

  std::unique_ptr<DecodeStream> Coder(uint32_t c) {
    const archive::Coder& coder = folder_.coders[c];
    const uint32_t in = graph_.FirstIn(c);
    if (coder.method == static_cast<uint64_t>(MethodId::kBcj2)) {
      // BCJ2 takes its four inputs in stream order, starting at FirstIn(c).
      if (coder.numInStreams != 4) Fail(TUL_ERROR_CORRUPT, "malformed coder graph");
      return std::make_unique<Bcj2Stream>(Input(in), Input(in + 1), Input(in + 2), Input(in + 3),
                                          folder_.unpackSizes[graph_.FirstOut(c)]);
    }
    if (coder.numInStreams != 1) Fail(TUL_ERROR_UNSUPPORTED, "unsupported coder");
    // Copy adds no stream of its own; the calling Output still wraps the input to its exact size.
    if (coder.method == static_cast<uint64_t>(MethodId::kCopy)) return Input(in);
    if (coder.method == static_cast<uint64_t>(MethodId::kAes)) {
      const AesParameters parameters = ParseAesProperties(coder.properties);
      return std::make_unique<AesStream>(Input(in), input_.keys.KeyFor(parameters), parameters.iv);
    }
    // This is checked before the switch, so LZMA compressors and filters are built by Chain and
    // never reach it.
    if (IsLzmaFilter(coder.method) || IsLzmaCompressor(coder.method)) return Chain(c);
    switch (static_cast<MethodId>(coder.method)) {
      case MethodId::kBzip2:
        return std::make_unique<Bzip2Stream>(Input(in));
      case MethodId::kDeflate:
        return std::make_unique<DeflateStream>(Input(in));
      case MethodId::kDeflate64:
        return std::make_unique<Deflate64Stream>(Input(in));
      case MethodId::kPpmd:
        return std::make_unique<PpmdStream>(Input(in), ParsePpmdProperties(coder.properties),
                                            folder_.unpackSizes[graph_.FirstOut(c)]);
      case MethodId::kRiscV:
        return std::make_unique<RiscVStream>(Input(in), BranchStartOffset(coder.properties));
      default:
        Fail(TUL_ERROR_UNSUPPORTED, "unsupported compression method");
    }
  }

  // Filters decode inside liblzma together with the compressor below them.
  // liblzma takes at most LZMA_FILTERS_MAX steps: a longer run of filters is
  // cut into stages, each ending on stored data that the next stage, built
  // from the rest of the graph, produces.
  std::unique_ptr<DecodeStream> Chain(uint32_t c) {
    // steps runs from the coder nearest the folder output down to the compressor, and each step's
    // properties pointer points into folder_.
    std::vector<ChainStep> steps;
    for (;;) {
      const archive::Coder& coder = folder_.coders[c];
      const uint64_t outSize = folder_.unpackSizes[graph_.FirstOut(c)];
      // Filters keep length, so each step must output exactly what the step above outputs; sizes
      // of 1000 over 999 are refused as corrupt.
      if (!steps.empty() && steps.back().outSize != outSize)
        Fail(TUL_ERROR_CORRUPT, "filter sizes disagree");
      steps.push_back({static_cast<MethodId>(coder.method), &coder.properties, outSize});
      const uint32_t in = graph_.FirstIn(c);
      if (IsLzmaCompressor(coder.method))
        return std::make_unique<LzmaChainStream>(Input(in), steps);
      const auto bound = graph_.BoundOutput(in);
      const archive::Coder* next = bound ? &folder_.coders[graph_.CoderOfOut(*bound)] : nullptr;
      // A compressor below always joins. A further filter joins only while it and the closing step
      // still fit in LZMA_FILTERS_MAX: if that limit is 4, three collected filters give 3 + 2 = 5,
      // so the next filter starts a new stage.
      const bool joins = next != nullptr && next->numInStreams == 1 &&
                         (IsLzmaCompressor(next->method) ||
                          (IsLzmaFilter(next->method) && steps.size() + 2 <= LZMA_FILTERS_MAX));
      if (!joins) {
        // Filters over stored data, over a coder liblzma does not run, or
        // over the next stage.
        steps.push_back({MethodId::kCopy, nullptr, outSize});
        // StoredAsLzma2Stream presents the lower data to liblzma as stored data, and Input(in)
        // builds that lower part, which may be another Chain.
        return std::make_unique<LzmaChainStream>(std::make_unique<StoredAsLzma2Stream>(Input(in)),
                                                 steps);
      }
      c = graph_.CoderOfOut(*bound);
    }
  }

  const FolderInput& input_;
  const Folder& folder_;
  FolderGraph graph_;
  uint32_t depth_ = 0;
};

}  // namespace

// True when an AES coder appears anywhere in the graph.
bool FolderIsEncrypted(const Folder& folder) {
  for (const Coder& coder : folder.coders) {
    if (coder.method == static_cast<uint64_t>(MethodId::kAes)) return true;
  }
  return false;
}

std::unique_ptr<DecodeStream> OpenFolder(const FolderInput& input, size_t folderIndex) {
  const Folder& folder = input.streams.folders.at(folderIndex);
  FolderBuilder builder(input, folder);
  return builder.Output(folder.mainOutStream);
}

// Packed streams lie back to back from 32 + packPos, so packPos 0 with sizes 100 and 50 gives
// offsets 32 and 132. The bound test subtracts instead of adding so that at + size cannot wrap.
std::vector<uint64_t> PackOffsets(const StreamsInfo& streams, uint64_t archiveSize) {
  std::vector<uint64_t> offsets;
  offsets.reserve(streams.packSizes.size());
  uint64_t at = 32 + streams.packPos;
  if (streams.packPos > archiveSize) Fail(TUL_ERROR_CORRUPT, "archive is truncated");
  for (uint64_t size : streams.packSizes) {
    offsets.push_back(at);
    if (size > archiveSize || at > archiveSize - size)
      Fail(TUL_ERROR_CORRUPT, "archive is truncated");
    at += size;
  }
  return offsets;
}

}  // namespace qm::archive
