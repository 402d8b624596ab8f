// The memory of the PPMd (variant H) model: one block holding the text area
// (the bytes seen so far, growing up) and the units, 12-byte cells for
// contexts and state lists. Units come from a gap that shrinks from both
// ends and from free lists by size class; when those run dry, free blocks
// are glued together. Where an allocation fails decides when the model
// restarts, so every step here is part of the format: encoder and decoder
// must allocate identically.
#ifndef QUILLMARK_ARCHIVE_PPMD_MEMORY_H
#define QUILLMARK_ARCHIVE_PPMD_MEMORY_H

#include <array>
#include <cstdint>
#include <memory>

namespace qm::archive::ppmd {

constexpr uint32_t kUnitSize = 12;
constexpr unsigned kNumIndexes = 38;  // size classes of 1..128 units

struct State {
  uint8_t symbol;
  uint8_t freq;
  uint16_t successorLow;  // two halves: a state is only 2-aligned
  uint16_t successorHigh;
};

struct Context {
  uint16_t numStats;
  uint16_t summFreq;  // with one state, the state itself lies here
  uint32_t stats;
  uint32_t suffix;
};

static_assert(sizeof(State) == 6 && sizeof(Context) == kUnitSize);

inline uint32_t Successor(const State& s) {
  return uint32_t{s.successorLow} | uint32_t{s.successorHigh} << 16;
}
inline void SetSuccessor(State& s, uint32_t ref) {
  s.successorLow = static_cast<uint16_t>(ref);
  s.successorHigh = static_cast<uint16_t>(ref >> 16);
}

class Memory {
 public:
  // Throws ArchiveError (TUL_ERROR_NO_MEMORY) when the block cannot be had.
  explicit Memory(uint32_t size);

  // References are offsets from the block's start; 0 is none.
  uint32_t Ref(const void* p) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - base_.get());
  }
  template <typename T>
  T* At(uint32_t ref) const {
    return reinterpret_cast<T*>(base_.get() + ref);
  }

  // Forgets everything: all units free, the text area empty.
  void Restart();
  // One unit for a context; null when memory is exhausted.
  Context* AllocContext();
  // A block of the size class; null when memory is exhausted.
  void* AllocUnits(unsigned index);
  void InsertNode(void* node, unsigned index);
  void* ShrinkUnits(void* block, unsigned oldUnits, unsigned newUnits);

  unsigned UnitsToIndex(unsigned units) const { return unitsToIndex_[units - 1]; }
  unsigned IndexToUnits(unsigned index) const { return indexToUnits_[index]; }

  uint8_t* text = nullptr;        // next free byte of the text area
  uint8_t* unitsStart = nullptr;  // where the text area ends
  uint8_t* loUnit = nullptr;      // the free gap between the two
  uint8_t* hiUnit = nullptr;

 private:
  void* RemoveNode(unsigned index);
  void SplitBlock(void* block, unsigned oldIndex, unsigned newIndex);
  void* AllocUnitsRare(unsigned index);
  void GlueFreeBlocks();

  std::unique_ptr<uint8_t[]> base_;
  uint32_t size_;
  uint32_t alignOffset_;
  uint32_t glueCount_ = 0;
  std::array<uint32_t, kNumIndexes> freeList_{};
  std::array<uint8_t, kNumIndexes> indexToUnits_{};
  std::array<uint8_t, 128> unitsToIndex_{};
};

}  // namespace qm::archive::ppmd

#endif
