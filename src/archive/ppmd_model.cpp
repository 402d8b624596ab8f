/*
 * Decodes PPMd variant H bytes: RangeDecoder narrows an interval from the input bytes, and Model
 * keeps a tree of contexts in Memory, predicting from minContext_ while maxContext_ is the longest
 * context reached. DecodeSymbol tries minContext_ first, one-state contexts through binSumm_
 * probabilities and others by state frequencies; on an escape DecodeEscaped walks shorter suffixes
 * with the tried symbols masked, using SEE cells for the escape frequency. Each decoded symbol
 * then goes through one of the Update routines, which adjust frequencies and either enter the
 * successor context or call UpdateModel to add the symbol to the contexts between maxContext_ and
 * minContext_. Running out of memory restarts the whole model.
 */
#include "ppmd_model.h"

#include <cstring>
#include <utility>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive::ppmd {
namespace {

constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr uint32_t kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                     0x64A1, 0x5ABC, 0x6632, 0x6051};

// Rounded prob/128 with a bias of 32: prob 4096 gives (4096+32)>>7 = 32.
unsigned Mean(unsigned prob) { return (prob + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

}  // namespace

// The first byte must be zero; the next four fill code_, which must stay below the full range.
bool RangeDecoder::Start() {
  if (NextByte() != 0) return false;
  for (int i = 0; i < 4; ++i) code_ = code_ << 8 | NextByte();
  return code_ < 0xFFFFFFFFu;
}

// size0 out of total is the share of bit 0: code below bound keeps the lower part as 0, else the
// upper part as 1.
uint32_t RangeDecoder::DecodeBit(uint32_t size0, uint32_t total) {
  const uint32_t bound = (range_ / total) * size0;
  uint32_t bit;
  if (code_ < bound) {
    bit = 0;
    range_ = bound;
  } else {
    bit = 1;
    code_ -= bound;
    range_ -= bound;
  }
  Normalize();
  return bit;
}

uint8_t RangeDecoder::NextByte() {
  uint8_t byte = 0;
  // The encoder flushes every byte the decoder will ask for.
  if (!input_.Next(byte)) Fail(TUL_ERROR_CORRUPT, "compressed data ends early");
  return byte;
}

Model::Model(uint32_t memorySize, unsigned maxOrder) : memory_(memorySize), maxOrder_(maxOrder) {
  // ns2BsIndex_ by numStats-1: 1 state gives 0, 2 give 2, 3..11 give 4, more give 6, a column
  // offset into binSumm_.
  ns2BsIndex_[0] = 0 << 1;
  ns2BsIndex_[1] = 1 << 1;
  std::memset(ns2BsIndex_.data() + 2, 2 << 1, 9);
  std::memset(ns2BsIndex_.data() + 11, 3 << 1, 256 - 11);
  unsigned i = 0;
  for (; i < 3; ++i) ns2Index_[i] = static_cast<uint8_t>(i);
  // ns2Index_ is 0, 1, 2 and then runs of growing length: 3 once, 4 twice, 5 three times, and so
  // on.
  for (unsigned m = i, k = 1; i < 256; ++i) {
    ns2Index_[i] = static_cast<uint8_t>(m);
    if (--k == 0) k = (++m) - 2;
  }
  std::memset(hb2Flag_.data(), 0, 0x40);
  std::memset(hb2Flag_.data() + 0x40, 8, 0x100 - 0x40);
  // shift equal to kPeriodBits keeps DecodeEscaped's count adaptation away from dummySee_.
  dummySee_.shift = kPeriodBits;
  dummySee_.summ = 0;
  dummySee_.count = 64;
  Restart();
}

void Model::Restart() {
  memory_.Restart();
  orderFall_ = maxOrder_;
  runLength_ = initRunLength_ = -static_cast<int32_t>(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
  prevSuccess_ = 0;

  // The order-0 context with all 256 symbols: the top unit and 128 units
  // from the bottom of the gap.
  memory_.hiUnit -= kUnitSize;
  minContext_ = maxContext_ = reinterpret_cast<Context*>(memory_.hiUnit);
  minContext_->suffix = 0;
  minContext_->numStats = 256;
  minContext_->summFreq = 256 + 1;
  foundState_ = reinterpret_cast<State*>(memory_.loUnit);
  // 256 states of 6 bytes fill 1536 bytes, 128 units.
  memory_.loUnit += 256 / 2 * kUnitSize;
  minContext_->stats = memory_.Ref(foundState_);
  for (unsigned i = 0; i < 256; ++i) {
    State& s = foundState_[i];
    s.symbol = static_cast<uint8_t>(i);
    s.freq = 1;
    SetSuccessor(s, 0);
  }
  for (unsigned i = 0; i < 128; ++i) {
    for (unsigned k = 0; k < 8; ++k) {
      const uint16_t value = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
      for (unsigned m = 0; m < 64; m += 8) binSumm_[i][k + m] = value;
    }
  }
  for (unsigned i = 0; i < 25; ++i) {
    for (See& see : see_[i]) {
      see.shift = kPeriodBits - 4;
      // Row 0 starts at summ 80 with shift 3, an escape estimate of 80>>3 = 10.
      see.summ = static_cast<uint16_t>((5 * i + 10) << see.shift);
      see.count = 4;
    }
  }
}

// Collects, up the suffix chain, the states for foundState_'s symbol whose successor still points
// at upBranch in the text, stopping at the first context with a different successor; then hangs a
// chain of new one-state contexts below that context, one per collected state, predicting the byte
// at upBranch. skip leaves foundState_ itself out; with nothing collected, the found context is
// returned as it is.
Context* Model::CreateSuccessors(bool skip) {
  Context* c = minContext_;
  const uint32_t upBranch = Successor(*foundState_);
  State* ps[kMaxOrder];
  unsigned numPs = 0;
  if (!skip) ps[numPs++] = foundState_;
  while (c->suffix != 0) {
    c = Ctx(c->suffix);
    State* s;
    if (c->numStats != 1) {
      for (s = Stats(c); s->symbol != foundState_->symbol; ++s) {
      }
    } else {
      s = OneState(c);
    }
    const uint32_t successor = Successor(*s);
    if (successor != upBranch) {
      c = Ctx(successor);
      if (numPs == 0) return c;
      break;
    }
    ps[numPs++] = s;
  }

  State upState;
  upState.symbol = *memory_.At<uint8_t>(upBranch);
  SetSuccessor(upState, upBranch + 1);
  if (c->numStats == 1) {
    upState.freq = OneState(c)->freq;
  } else {
    State* s;
    for (s = Stats(c); s->symbol != upState.symbol; ++s) {
    }
    const uint32_t cf = s->freq - 1u;
    const uint32_t s0 = c->summFreq - c->numStats - cf;
    // cf = 3, s0 = 20: 2cf <= s0 and 5cf <= s0, so freq 1; cf = 10, s0 = 10: (20+30-1)/20 = 2, so
    // freq 3.
    upState.freq = static_cast<uint8_t>(
        1 + ((2 * cf <= s0) ? (5 * cf > s0 ? 1 : 0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
  }
  do {
    Context* child = memory_.AllocContext();
    if (child == nullptr) return nullptr;
    child->numStats = 1;
    *OneState(child) = upState;
    child->suffix = memory_.Ref(c);
    SetSuccessor(*ps[--numPs], memory_.Ref(child));
    c = child;
  } while (numPs != 0);
  return c;
}

void Model::UpdateModel() {
  uint32_t fSuccessor = Successor(*foundState_);
  // A rare symbol also gains in the next shorter context: +1 up to 32 in a one-state context, else
  // +2 below 115, after one swap toward the front.
  if (foundState_->freq < kMaxFreq / 4 && minContext_->suffix != 0) {
    Context* c = Ctx(minContext_->suffix);
    if (c->numStats == 1) {
      State* s = OneState(c);
      if (s->freq < 32) ++s->freq;
    } else {
      State* s = Stats(c);
      if (s->symbol != foundState_->symbol) {
        do {
          ++s;
        } while (s->symbol != foundState_->symbol);
        if (s[0].freq >= s[-1].freq) {
          std::swap(s[0], s[-1]);
          --s;
        }
      }
      if (s->freq < kMaxFreq - 9) {
        s->freq += 2;
        c->summFreq += 2;
      }
    }
  }

  // At full order only the successor contexts are built; nothing goes into the text.
  if (orderFall_ == 0) {
    minContext_ = maxContext_ = CreateSuccessors(true);
    if (minContext_ == nullptr) return Restart();
    SetSuccessor(*foundState_, memory_.Ref(minContext_));
    return;
  }

  *memory_.text++ = foundState_->symbol;
  uint32_t successor = memory_.Ref(memory_.text);
  if (memory_.text >= memory_.unitsStart) return Restart();

  if (fSuccessor != 0) {
    // A successor inside the text area is a context not made yet.
    if (fSuccessor <= successor) {
      Context* made = CreateSuccessors(false);
      if (made == nullptr) return Restart();
      fSuccessor = memory_.Ref(made);
    }
    if (--orderFall_ == 0) {
      successor = fSuccessor;
      memory_.text -= (maxContext_ != minContext_) ? 1 : 0;
    }
  } else {
    SetSuccessor(*foundState_, successor);
    fSuccessor = memory_.Ref(minContext_);
  }

  const unsigned ns = minContext_->numStats;
  const unsigned s0 = minContext_->summFreq - ns - (foundState_->freq - 1u);
  for (Context* c = maxContext_; c != minContext_; c = Ctx(c->suffix)) {
    const unsigned ns1 = c->numStats;
    if (ns1 != 1) {
      // ns1 states fill ns1/2 units exactly when ns1 is even; the list moves only when the class
      // changes: 4 states (2 units, index 1) grow to index 2, while 10 states (5 units) still fit
      // index 4's 6 units.
      if ((ns1 & 1) == 0) {
        // The state list is full: one unit more.
        const unsigned oldUnits = ns1 >> 1;
        const unsigned index = memory_.UnitsToIndex(oldUnits);
        if (index != memory_.UnitsToIndex(oldUnits + 1)) {
          void* grown = memory_.AllocUnits(index + 1);
          if (grown == nullptr) return Restart();
          void* old = Stats(c);
          std::memcpy(grown, old, oldUnits * kUnitSize);
          memory_.InsertNode(old, index);
          c->stats = memory_.Ref(grown);
        }
      }
      c->summFreq =
          static_cast<uint16_t>(c->summFreq + (2 * ns1 < ns ? 1 : 0) +
                                2 * ((4 * ns1 <= ns ? 1 : 0) & (c->summFreq <= 8 * ns1 ? 1 : 0)));
    } else {
      // A one-state context gets a 2-state list; the old state's freq doubles below 30, else
      // becomes 120.
      State* s = static_cast<State*>(memory_.AllocUnits(0));
      if (s == nullptr) return Restart();
      *s = *OneState(c);
      c->stats = memory_.Ref(s);
      if (s->freq < kMaxFreq / 4 - 1) {
        s->freq = static_cast<uint8_t>(s->freq << 1);
      } else {
        s->freq = kMaxFreq - 4;
      }
      c->summFreq = static_cast<uint16_t>(s->freq + initEsc_ + (ns > 3 ? 1 : 0));
    }
    // freq 10, summFreq 20, s0 30: cf = 2*10*26 = 520, sf = 50; 520 >= 300, so cf = 4 + (520 >=
    // 450) = 5 and summFreq grows by 5.
    uint32_t cf = 2 * uint32_t{foundState_->freq} * (c->summFreq + 6u);
    const uint32_t sf = uint32_t{s0} + c->summFreq;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
      c->summFreq += 3;
    } else {
      cf = 4 + (cf >= 9 * sf ? 1 : 0) + (cf >= 12 * sf ? 1 : 0) + (cf >= 15 * sf ? 1 : 0);
      c->summFreq = static_cast<uint16_t>(c->summFreq + cf);
    }
    State& added = Stats(c)[ns1];
    SetSuccessor(added, successor);
    added.symbol = foundState_->symbol;
    added.freq = static_cast<uint8_t>(cf);
    c->numStats = static_cast<uint16_t>(ns1 + 1);
  }
  maxContext_ = minContext_ = Ctx(fSuccessor);
}

// Moves foundState_ to the front with +4, halves every freq (rounding up when orderFall_ is
// non-zero, so 1 stays 1), keeps the list sorted by insertion, then drops the zero freqs at the
// tail; escFreq tracks what the states do not cover.
void Model::Rescale() {
  State* stats = Stats(minContext_);
  State* s = foundState_;
  {
    const State found = *s;
    for (; s != stats; --s) s[0] = s[-1];
    *s = found;
  }
  unsigned escFreq = minContext_->summFreq - s->freq;
  s->freq += 4;
  const unsigned adder = orderFall_ != 0 ? 1 : 0;
  s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
  unsigned sumFreq = s->freq;
  unsigned i = minContext_->numStats - 1u;
  do {
    escFreq -= (++s)->freq;
    s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
    sumFreq += s->freq;
    if (s[0].freq > s[-1].freq) {
      State* s1 = s;
      const State moved = *s1;
      do {
        s1[0] = s1[-1];
      } while (--s1 != stats && moved.freq > s1[-1].freq);
      *s1 = moved;
    }
  } while (--i != 0);

  // Sorted descending, so zeros sit only at the end.
  if (s->freq == 0) {
    const unsigned numStats = minContext_->numStats;
    do {
      ++i;
    } while ((--s)->freq == 0);
    escFreq += i;
    minContext_->numStats = static_cast<uint16_t>(minContext_->numStats - i);
    // Down to one state: the list is freed and the state moves into the context, halved along with
    // escFreq.
    if (minContext_->numStats == 1) {
      State only = *stats;
      do {
        only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      memory_.InsertNode(stats, memory_.UnitsToIndex((numStats + 1) >> 1));
      *(foundState_ = OneState(minContext_)) = only;
      return;
    }
    const unsigned n0 = (numStats + 1) >> 1;
    const unsigned n1 = (minContext_->numStats + 1u) >> 1;
    if (n0 != n1) minContext_->stats = memory_.Ref(memory_.ShrinkUnits(stats, n0, n1));
  }
  // escFreq is halved rounding up: 7 becomes 4.
  minContext_->summFreq = static_cast<uint16_t>(sumFreq + escFreq - (escFreq >> 1));
  foundState_ = Stats(minContext_);
}

Model::See* Model::MakeEscFreq(unsigned numMasked, uint32_t& escFreq) {
  const unsigned numStats = minContext_->numStats;
  if (numStats == 256) {
    escFreq = 1;
    return &dummySee_;
  }
  const unsigned nonMasked = numStats - numMasked;
  // Row from the count of unmasked symbols; the column adds 1 when fewer remain unmasked than the
  // suffix has states beyond this context's, 2 when summFreq is below 11 per state, 4 when most
  // are masked, plus hiBitsFlag_ (0 or 8).
  See* see = see_[ns2Index_[nonMasked - 1]] +
             (nonMasked < unsigned{Ctx(minContext_->suffix)->numStats} - numStats ? 1 : 0) +
             2 * (minContext_->summFreq < 11 * numStats ? 1 : 0) +
             4 * (numMasked > nonMasked ? 1 : 0) + hiBitsFlag_;
  // summ loses its shifted share each use: summ 80, shift 3 gives escFreq 10 and summ 70.
  const unsigned r = see->summ >> see->shift;
  see->summ = static_cast<uint16_t>(see->summ - r);
  escFreq = r + (r == 0 ? 1 : 0);
  return see;
}

void Model::NextContext() {
  Context* c = Ctx(Successor(*foundState_));
  // At full order an existing successor context above the text is entered directly; otherwise the
  // model grows.
  if (orderFall_ == 0 && reinterpret_cast<uint8_t*>(c) > memory_.text) {
    minContext_ = maxContext_ = c;
  } else {
    UpdateModel();
  }
}

void Model::Update1() {
  State* s = foundState_;
  s->freq += 4;
  minContext_->summFreq += 4;
  if (s[0].freq > s[-1].freq) {
    std::swap(s[0], s[-1]);
    foundState_ = --s;
    if (s->freq > kMaxFreq) Rescale();
  }
  NextContext();
}

void Model::Update1First() {
  // prevSuccess_ is 1 when the first state held over half the total.
  prevSuccess_ = 2u * foundState_->freq > minContext_->summFreq ? 1 : 0;
  runLength_ += static_cast<int32_t>(prevSuccess_);
  minContext_->summFreq += 4;
  if ((foundState_->freq += 4) > kMaxFreq) Rescale();
  NextContext();
}

void Model::UpdateBin() {
  foundState_->freq = static_cast<uint8_t>(foundState_->freq + (foundState_->freq < 128 ? 1 : 0));
  prevSuccess_ = 1;
  ++runLength_;
  NextContext();
}

void Model::Update2() {
  foundState_->freq += 4;
  minContext_->summFreq += 4;
  if (foundState_->freq > kMaxFreq) Rescale();
  runLength_ = initRunLength_;
  UpdateModel();
}

uint16_t& Model::BinSumm() {
  const State* only = OneState(minContext_);
  hiBitsFlag_ = hb2Flag_[foundState_->symbol];
  // Column: prevSuccess_ (0/1) + ns2BsIndex_ (0..6) + the previous symbol's flag (0/8) + this
  // state's (0/16) + 0x20 while runLength_ is negative, its sign bit shifted to bit 5; at most 63.
  return binSumm_[only->freq - 1u][prevSuccess_ +
                                   ns2BsIndex_[Ctx(minContext_->suffix)->numStats - 1u] +
                                   hiBitsFlag_ + 2u * hb2Flag_[only->symbol] +
                                   ((static_cast<uint32_t>(runLength_) >> 26) & 0x20)];
}

int Model::DecodeSymbol(RangeDecoder& rc) {
  // 0xFF: the symbol may still come; 0: an escape ruled it out.
  std::array<uint8_t, 256> available;
  if (minContext_->numStats != 1) {
    State* s = Stats(minContext_);
    const uint32_t count = rc.Threshold(minContext_->summFreq);
    uint32_t hiCnt = s->freq;
    if (count < hiCnt) {
      rc.Decode(0, s->freq);
      foundState_ = s;
      const uint8_t symbol = s->symbol;
      Update1First();
      return symbol;
    }
    prevSuccess_ = 0;
    unsigned i = minContext_->numStats - 1u;
    do {
      if ((hiCnt += (++s)->freq) > count) {
        rc.Decode(hiCnt - s->freq, s->freq);
        foundState_ = s;
        const uint8_t symbol = s->symbol;
        Update1();
        return symbol;
      }
    } while (--i != 0);
    if (count >= minContext_->summFreq) return kDamaged;
    // foundState_ is still the previous symbol here; MakeEscFreq reads the flag.
    hiBitsFlag_ = hb2Flag_[foundState_->symbol];
    rc.Decode(hiCnt, minContext_->summFreq - hiCnt);
    available.fill(0xFF);
    available[s->symbol] = 0;
    i = minContext_->numStats - 1u;
    do {
      available[(--s)->symbol] = 0;
    } while (--i != 0);
  } else {
    uint16_t& prob = BinSumm();
    if (rc.DecodeBit(prob, kBinScale) == 0) {
      // prob 4096 becomes 4096 + 128 - 32 = 4192 on a hit, and 4064 on a miss.
      prob = static_cast<uint16_t>(prob + (1u << kIntBits) - Mean(prob));
      foundState_ = OneState(minContext_);
      const uint8_t symbol = foundState_->symbol;
      UpdateBin();
      return symbol;
    }
    prob = static_cast<uint16_t>(prob - Mean(prob));
    initEsc_ = kExpEscape[prob >> 10];
    available.fill(0xFF);
    available[OneState(minContext_)->symbol] = 0;
    prevSuccess_ = 0;
  }
  return DecodeEscaped(rc, available);
}

// After an escape: the shorter contexts, each without the symbols the
// longer ones already ruled out.
int Model::DecodeEscaped(RangeDecoder& rc, std::array<uint8_t, 256>& available) {
  for (;;) {
    State* ps[256];
    // Every symbol of the context just left is masked; suffixes with the same state count are
    // skipped, and reaching the root's missing suffix ends the stream.
    const unsigned numMasked = minContext_->numStats;
    do {
      ++orderFall_;
      if (minContext_->suffix == 0) return kEndMark;
      minContext_ = Ctx(minContext_->suffix);
    } while (minContext_->numStats == numMasked);
    uint32_t hiCnt = 0;
    State* s = Stats(minContext_);
    unsigned i = 0;
    const unsigned num = minContext_->numStats - numMasked;
    do {
      // available is 0xFF or 0, so freq & k counts only unmasked states and i advances only for
      // them; a masked entry in ps is overwritten next.
      const uint8_t k = available[s->symbol];
      hiCnt += s->freq & k;
      ps[i] = s++;
      i += k & 1;
    } while (i != num);

    uint32_t freqSum;
    See* see = MakeEscFreq(numMasked, freqSum);
    freqSum += hiCnt;
    const uint32_t count = rc.Threshold(freqSum);
    if (count < hiCnt) {
      State** pps = ps;
      for (hiCnt = 0; (hiCnt += (*pps)->freq) <= count; ++pps) {
      }
      s = *pps;
      rc.Decode(hiCnt - s->freq, s->freq);
      // Each success counts down; at 0 summ doubles and shift grows, count restarting at 3 << old
      // shift: shift 3 gives count 24, then shift 4.
      if (see->shift < kPeriodBits && --see->count == 0) {
        see->summ = static_cast<uint16_t>(see->summ << 1);
        see->count = static_cast<uint8_t>(3 << see->shift++);
      }
      foundState_ = s;
      const uint8_t symbol = s->symbol;
      Update2();
      return symbol;
    }
    if (count >= freqSum) return kDamaged;
    rc.Decode(hiCnt, freqSum - hiCnt);
    // Escape: summ takes the whole total, every candidate here is masked, and the loop moves to
    // the next suffix.
    see->summ = static_cast<uint16_t>(see->summ + freqSum);
    do {
      available[ps[--i]->symbol] = 0;
    } while (i != 0);
  }
}

}  // namespace qm::archive::ppmd
