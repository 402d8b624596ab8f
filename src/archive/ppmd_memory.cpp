/*
 * Carves one heap block into a text area at the bottom and 12-byte units above it, handing out
 * units by size class. Allocation tries the class's free list, then the gap between loUnit and
 * hiUnit, then AllocUnitsRare, which glues adjacent free blocks, splits a larger free block or
 * cuts from the top of the text area. Free lists are singly linked through each block's first four
 * bytes and hold offsets, not pointers.
 */
#include "ppmd_memory.h"

#include <cstring>
#include <new>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive::ppmd {
namespace {

// A free block while the free blocks are glued: stamp 0 tells it from used
// units, whose first two bytes are never both zero.
struct Node {
  uint16_t stamp;
  uint16_t units;
  uint32_t next;
  uint32_t prev;
};
static_assert(sizeof(Node) == kUnitSize);

}  // namespace

// alignOffset_ lies in 1..4, so the text area never starts at offset 0 (none), and the head offset
// alignOffset_ + size_ is a multiple of 4: size 2050 gives offset 2 and head 2052.
Memory::Memory(uint32_t size) : size_(size), alignOffset_(4 - (size & 3)) {
  // One unit past the end holds the list head while free blocks are glued.
  const uint64_t total = uint64_t{alignOffset_} + size + kUnitSize;
  if (total > SIZE_MAX) Fail(TUL_ERROR_NO_MEMORY, "out of memory for PPMd");
  base_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
  if (!base_) Fail(TUL_ERROR_NO_MEMORY, "out of memory for PPMd");
  unsigned k = 0;
  for (unsigned i = 0; i < kNumIndexes; ++i) {
    // Classes step by 1 unit for indexes 0-3, 2 for 4-7, 3 for 8-11 and 4 after that: 1..4, 6..12,
    // 15..24, 28..128 units; unitsToIndex_ sends each count to the smallest class that holds it,
    // so 5 units map to index 4 (6 units).
    unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
    do {
      unitsToIndex_[k++] = static_cast<uint8_t>(i);
    } while (--step != 0);
    indexToUnits_[i] = static_cast<uint8_t>(k);
  }
}

void Memory::Restart() {
  freeList_.fill(0);
  text = base_.get() + alignOffset_;
  hiUnit = text + size_;
  // The units take 7/8 of size in whole units: size 2048 gives 2048/8/12 = 21, times 7 = 147 units
  // (1764 bytes), leaving 284 bytes of text.
  loUnit = unitsStart = hiUnit - size_ / 8 / kUnitSize * 7 * kUnitSize;
  glueCount_ = 0;
}

void Memory::InsertNode(void* node, unsigned index) {
  std::memcpy(node, &freeList_[index], sizeof(uint32_t));
  freeList_[index] = Ref(node);
}

void* Memory::RemoveNode(unsigned index) {
  void* node = At<uint8_t>(freeList_[index]);
  std::memcpy(&freeList_[index], node, sizeof(uint32_t));
  return node;
}

// A remainder that is no class size becomes the next smaller class plus a leftover indexed by its
// unit count minus one: 10 units split to 1 leave 9, freed as 8 (index 5) and 1 (index 0).
void Memory::SplitBlock(void* block, unsigned oldIndex, unsigned newIndex) {
  unsigned units = IndexToUnits(oldIndex) - IndexToUnits(newIndex);
  uint8_t* rest = static_cast<uint8_t*>(block) + IndexToUnits(newIndex) * kUnitSize;
  unsigned index = UnitsToIndex(units);
  if (IndexToUnits(index) != units) {
    const unsigned k = IndexToUnits(--index);
    InsertNode(rest + k * kUnitSize, units - k - 1);
    units = k;
  }
  InsertNode(rest, index);
}

void Memory::GlueFreeBlocks() {
  const uint32_t head = alignOffset_ + size_;
  uint32_t n = head;
  // The next glue waits until 255 blocks have been cut from the text top.
  glueCount_ = 255;
  // A doubly linked list of every free block, each stamped with its size.
  for (unsigned i = 0; i < kNumIndexes; ++i) {
    const uint16_t units = IndexToUnits(i);
    uint32_t next = freeList_[i];
    freeList_[i] = 0;
    while (next != 0) {
      Node* node = At<Node>(next);
      node->next = n;
      At<Node>(n)->prev = next;
      n = next;
      std::memcpy(&next, node, sizeof next);
      node->stamp = 0;
      node->units = units;
    }
  }
  At<Node>(head)->stamp = 1;
  At<Node>(head)->next = n;
  At<Node>(n)->prev = head;
  // Stamp 1 on the head and on the gap's low end keeps blocks from swallowing them.
  if (loUnit != hiUnit) reinterpret_cast<Node*>(loUnit)->stamp = 1;

  // Each block swallows the free blocks right behind it.
  while (n != head) {
    Node* node = At<Node>(n);
    uint32_t units = node->units;
    for (;;) {
      Node* behind = node + units;
      units += behind->units;
      // Merged sizes must fit the 16-bit units field.
      if (behind->stamp != 0 || units >= 0x10000) break;
      At<Node>(behind->prev)->next = behind->next;
      At<Node>(behind->next)->prev = behind->prev;
      node->units = static_cast<uint16_t>(units);
    }
    n = node->next;
  }

  // Back into the free lists, cut to the size classes.
  for (n = At<Node>(head)->next; n != head;) {
    Node* node = At<Node>(n);
    const uint32_t next = node->next;
    unsigned units = node->units;
    for (; units > 128; units -= 128, node += 128) InsertNode(node, kNumIndexes - 1);
    unsigned index = UnitsToIndex(units);
    if (IndexToUnits(index) != units) {
      const unsigned k = IndexToUnits(--index);
      InsertNode(node + k, units - k - 1);
    }
    InsertNode(node, index);
    n = next;
  }
}

void* Memory::AllocUnitsRare(unsigned index) {
  if (glueCount_ == 0) {
    GlueFreeBlocks();
    if (freeList_[index] != 0) return RemoveNode(index);
  }
  unsigned i = index;
  do {
    if (++i == kNumIndexes) {
      // Last resort: the top of the text area.
      const uint32_t bytes = IndexToUnits(index) * kUnitSize;
      --glueCount_;
      // Fails unless more than the request remains between text and unitsStart.
      if (static_cast<uint32_t>(unitsStart - text) <= bytes) return nullptr;
      unitsStart -= bytes;
      return unitsStart;
    }
  } while (freeList_[i] == 0);
  void* block = RemoveNode(i);
  SplitBlock(block, i, index);
  return block;
}

void* Memory::AllocUnits(unsigned index) {
  // Free list first, then the gap's low end, then AllocUnitsRare.
  if (freeList_[index] != 0) return RemoveNode(index);
  const uint32_t bytes = IndexToUnits(index) * kUnitSize;
  if (bytes <= static_cast<uint32_t>(hiUnit - loUnit)) {
    void* block = loUnit;
    loUnit += bytes;
    return block;
  }
  return AllocUnitsRare(index);
}

Context* Memory::AllocContext() {
  if (hiUnit != loUnit) {
    hiUnit -= kUnitSize;
    return reinterpret_cast<Context*>(hiUnit);
  }
  if (freeList_[0] != 0) return static_cast<Context*>(RemoveNode(0));
  return static_cast<Context*>(AllocUnitsRare(0));
}

// A free block of the new class, when there is one, takes a copy and the old block is freed whole;
// otherwise the tail is split off in place.
void* Memory::ShrinkUnits(void* block, unsigned oldUnits, unsigned newUnits) {
  const unsigned oldIndex = UnitsToIndex(oldUnits);
  const unsigned newIndex = UnitsToIndex(newUnits);
  if (oldIndex == newIndex) return block;
  if (freeList_[newIndex] != 0) {
    void* moved = RemoveNode(newIndex);
    std::memcpy(moved, block, newUnits * kUnitSize);
    InsertNode(block, oldIndex);
    return moved;
  }
  SplitBlock(block, oldIndex, newIndex);
  return block;
}

}  // namespace qm::archive::ppmd
