// PPMd variant H as the 7z container uses it: the context model that
// predicts each byte from up to maxOrder bytes before it, and the range
// decoder that reads the encoder's choices with those predictions.
#ifndef QUILLMARK_ARCHIVE_PPMD_MODEL_H
#define QUILLMARK_ARCHIVE_PPMD_MODEL_H

#include <array>
#include <cstdint>

#include "decode_stream.h"
#include "ppmd_memory.h"

namespace qm::archive::ppmd {

constexpr unsigned kMinOrder = 2;
constexpr unsigned kMaxOrder = 64;
constexpr uint32_t kMinMemory = 1u << 11;
constexpr uint32_t kMaxMemory = 0xFFFFFFFFu - 12 * 3;

// The container's range coder for PPMd: 32-bit, normalised a byte at a
// time below 2^24, with a leading zero byte.
class RangeDecoder {
 public:
  explicit RangeDecoder(BufferedInput& input) : input_(input) {}
  // False when the stream does not start as the encoder starts it.
  bool Start();
  uint32_t Threshold(uint32_t total) { return code_ / (range_ /= total); }
  void Decode(uint32_t start, uint32_t size) {
    code_ -= start * range_;
    range_ *= size;
    Normalize();
  }
  uint32_t DecodeBit(uint32_t size0, uint32_t total);

 private:
  void Normalize() {
    while (range_ < (1u << 24)) {
      code_ = code_ << 8 | NextByte();
      range_ <<= 8;
    }
  }
  uint8_t NextByte();

  BufferedInput& input_;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
};

class Model {
 public:
  // Throws ArchiveError (TUL_ERROR_NO_MEMORY) when the memory is not there.
  Model(uint32_t memorySize, unsigned maxOrder);

  static constexpr int kEndMark = -1;
  static constexpr int kDamaged = -2;
  // The next byte, or kEndMark / kDamaged.
  int DecodeSymbol(RangeDecoder& rc);

 private:
  struct See {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;
  };

  Context* Ctx(uint32_t ref) const { return memory_.At<Context>(ref); }
  State* Stats(const Context* c) const { return memory_.At<State>(c->stats); }
  static State* OneState(Context* c) { return reinterpret_cast<State*>(&c->summFreq); }

  void Restart();
  Context* CreateSuccessors(bool skip);
  void UpdateModel();
  void Rescale();
  See* MakeEscFreq(unsigned numMasked, uint32_t& escFreq);
  void NextContext();
  void Update1();
  void Update1First();
  void UpdateBin();
  void Update2();
  uint16_t& BinSumm();
  int DecodeEscaped(RangeDecoder& rc, std::array<uint8_t, 256>& available);

  Memory memory_;
  unsigned maxOrder_;
  Context* minContext_ = nullptr;
  Context* maxContext_ = nullptr;
  State* foundState_ = nullptr;
  unsigned orderFall_ = 0;
  unsigned initEsc_ = 0;
  unsigned prevSuccess_ = 0;
  unsigned hiBitsFlag_ = 0;
  int32_t runLength_ = 0;
  int32_t initRunLength_ = 0;
  std::array<uint8_t, 256> ns2Index_{};
  std::array<uint8_t, 256> ns2BsIndex_{};
  std::array<uint8_t, 256> hb2Flag_{};
  See dummySee_{};
  See see_[25][16]{};
  uint16_t binSumm_[128][64]{};
};

}  // namespace qm::archive::ppmd

#endif
