// The packer's compressor: a bitwise context-mixing model driving a binary arithmetic
// coder. The packing tool encodes with it and the loader decodes with the same model, so
// everything here is integer-only and freestanding (no library calls): both sides must
// compute bit-identical predictions on any machine.
//
// Per bit, fifteen hashed contexts (orders 0 to 4 and 6, sparse ones that skip bytes,
// bytes at fixed record strides, a coarse one) each give two predictions: a fast counter
// and what the context's recent bit history predicts. A match model adds the bit that followed the
// last occurrence of the recent bytes. Three small neural mixers with differently chosen
// weight sets combine them in the logistic domain, a final mixer combines the three, and
// an adaptive probability map on the order-1 context refines the result.
#pragma once
#include <cstdint>

namespace small_pack {

constexpr uint32_t kMaxImageBytes = 1u << 20;

// x86 call (E8) and jump (E9) instructions carry a 32-bit target relative to their end;
// made absolute, calls to one function repeat byte for byte and compress far better.
// Scanning skips the four operand bytes after every opcode byte, and opcode bytes are
// never changed, so the decoder finds the same positions on the transformed bytes.
inline void FilterCalls(uint8_t* bytes, uint32_t begin, uint32_t end, bool encode) {
  if (end < 5 || begin > end - 5) return;
  for (uint32_t i = begin; i <= end - 5;) {
    if (bytes[i] != 0xE8 && bytes[i] != 0xE9) {
      ++i;
      continue;
    }
    uint32_t v = uint32_t{bytes[i + 1]} | uint32_t{bytes[i + 2]} << 8 |
                 uint32_t{bytes[i + 3]} << 16 | uint32_t{bytes[i + 4]} << 24;
    v = encode ? v + (i + 5) : v - (i + 5);  // wraps in unsigned arithmetic
    for (int k = 0; k < 4; ++k) bytes[i + 1 + k] = static_cast<uint8_t>(v >> (8 * k));
    i += 5;
  }
}

// x86-64 code for Windows reaches its data RIP-relative: a 32-bit displacement from the
// end of the instruction after a ModRM byte of the form 00 xxx 101. Made absolute (from
// the end of the displacement), references to one variable repeat byte for byte. Run over
// the bytes that FilterCalls has left, and undone before it. A position is taken when its
// byte is an opcode that has a ModRM byte (one byte, or 0F and a second byte) followed by
// such a ModRM; the decision reads at most three bytes from the position and the four
// bytes changed start after them, so that the decoder, scanning the changed bytes, takes
// the same positions. Bytes taken that are not such an instruction still come back.
inline bool HasModRm(uint8_t op) {
  return (op < 0x40 && (op & 0xC4) == 0) || op == 0x63 || op == 0x69 || op == 0x6B ||
         (op >= 0x80 && op <= 0x8B) || op == 0x8D || op == 0xC0 || op == 0xC1 || op == 0xC6 ||
         op == 0xC7 || (op >= 0xD0 && op <= 0xD3) || (op >= 0xD8 && op <= 0xDF) || op == 0xF6 ||
         op == 0xF7 || op == 0xFE || op == 0xFF;
}
inline void FilterRipRelative(uint8_t* bytes, uint32_t begin, uint32_t end, bool encode) {
  for (uint32_t i = begin; i + 7 <= end;) {
    uint32_t at = 0;  // where the displacement starts
    if (bytes[i] == 0x0F) {
      const uint8_t op = bytes[i + 1];
      if ((op < 0x80 || op > 0x8F) && op != 0x38 && op != 0x3A && (bytes[i + 2] & 0xC7) == 0x05) at = i + 3;
    } else if (HasModRm(bytes[i]) && (bytes[i + 1] & 0xC7) == 0x05) {
      at = i + 2;
    }
    if (at == 0) {
      ++i;
      continue;
    }
    uint32_t v = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                 uint32_t{bytes[at + 3]} << 24;
    v = encode ? v + (at + 4) : v - (at + 4);
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
    i = at + 4;
  }
}

// Probabilities are 12-bit (0..4095) for P(bit = 1); the logistic domain is
// stretch(p) = ln(p / (1 - p)) scaled to -2047..2047.
inline int32_t Squash(int32_t d) {
  static constexpr int16_t kTable[33] = {1,    2,    3,    6,    10,   16,   27,   45,   73,
                                         120,  194,  310,  488,  747,  1101, 1546, 2047, 2549,
                                         2994, 3348, 3607, 3785, 3901, 3975, 4022, 4050, 4068,
                                         4079, 4085, 4089, 4092, 4093, 4094};
  if (d > 2047) return 4095;
  if (d < -2047) return 1;
  const int32_t w = d & 127;
  const int32_t i = (d >> 7) + 16;
  return (kTable[i] * (128 - w) + kTable[i + 1] * w + 64) >> 7;
}

class ContextModel {
 public:
  static constexpr int kOrders = 15;                  // hashed context models
  static constexpr int kInputs = 2 * kOrders + 2;    // two per context, the match model, a bias
  static constexpr int kSlotBits = 22;               // slots per context table
  static constexpr int kMatchBits = 18;              // entries of the match finder's table
  static constexpr int kMinMatch = 5;                // bytes hashed to find a match
  static constexpr int kCounterLimit = 8;            // a context's own counter: fast
  static constexpr int kHistoryLimit = 63;           // the counters of bit histories: slow
  static constexpr int kMixers = 3;                  // weight sets: partial byte, match, last byte
  static constexpr int kMixRate = 8;                 // learning rates of the three mixers
  static constexpr int kFinalRate = 4;               //   and of the final one

  // Call once on a zero-filled object (static storage or a zeroed block), before the
  // first bit. `history` receives every coded byte and must hold the whole image.
  void Init(uint8_t* history) {
    history_ = history;
    int32_t previous = 0;
    for (int32_t x = -2047; x <= 2047; ++x) {
      const int32_t v = Squash(x);
      for (int32_t i = previous; i <= v; ++i) stretch_[i] = static_cast<int16_t>(x);
      previous = v + 1;
    }
    for (int32_t i = previous; i < 4096; ++i) stretch_[i] = 2047;
    for (int32_t n = 0; n < 1024; ++n) rate_[n] = static_cast<uint16_t>(65536 * 2 / (2 * n + 3));
    for (auto& set : weights_)
      for (auto& w : set) w = 1 << 14;
    for (auto& set : finalSets_)
      for (auto& w : set) w = 65536 / kMixers;
    for (uint32_t c = 0; c < kApmContexts; ++c)
      for (int32_t j = 0; j < 33; ++j)
        apm_[c][j] = static_cast<uint16_t>(Squash((j - 16) * 128) * 16);
    partial_ = 1;
    StartByte();
  }

  // P(next bit = 1), 12-bit, 1..4095.
  int32_t Predict() {
    for (int i = 0; i < kOrders; ++i) {
      slot_[i] = &tables_[i][base_[i] | nibble_];
      input_[2 * i] = stretch_[CounterP(*slot_[i]) >> 4];
      historySlot_[i] = &historyCounters_[i][HistoryOf(*slot_[i])];
      input_[2 * i + 1] = stretch_[CounterP(*historySlot_[i]) >> 4];
    }
    // The match model: the bit that followed the last occurrence of the recent bytes.
    input_[2 * kOrders] = 0;
    expected_ = -1;
    if (matchLength_ > 0) {
      const uint32_t predicted = history_[matchPointer_] + 256u;
      if ((predicted >> (8 - bitCount_)) == partial_) {
        expected_ = static_cast<int32_t>(predicted >> (7 - bitCount_) & 1);
        const uint32_t length = matchLength_ < 15 ? matchLength_ : 15;
        matchSlot_ = &matchCounters_[length * 2 + static_cast<uint32_t>(expected_)];
        input_[2 * kOrders] = stretch_[CounterP(*matchSlot_) >> 4];
      } else {
        matchLength_ = 0;
      }
    }
    input_[2 * kOrders + 1] = 256;
    // Three mixers, their weights chosen by the partial byte, by the match state and the
    // bit position, and by the last byte.
    const uint32_t matchState =
        expected_ < 0 ? 0 : 1 + (matchLength_ < 16 ? 0 : matchLength_ < 32 ? 1 : 2);
    mixerWeights_[0] = weights_[partial_];
    mixerWeights_[1] = weights_[256 + matchState * 8 + static_cast<uint32_t>(bitCount_)];
    mixerWeights_[2] = weights_[256 + 32 + (last_ & 0xFF)];
    for (int m = 0; m < kMixers; ++m) {
      mixerStretch_[m] = Dot(mixerWeights_[m], input_, kInputs);
      mixerOut_[m] = Squash(mixerStretch_[m]);
    }
    // The final mixer weighs the three by the bit position.
    finalWeights_ = finalSets_[bitCount_];
    const int32_t d = Dot(finalWeights_, mixerStretch_, kMixers);
    mixed_ = Squash(d);
    // The refinement: a piecewise-linear map of the mixer's stretch, per order-1 context.
    const uint32_t position = static_cast<uint32_t>(d + 2048) * 32;  // 0 .. 131040
    apmContext_ = (partial_ | uint32_t{last_ & 0xFF} << 8);
    apmIndex_ = position >> 12;
    apmWeight_ = position & 4095;
    const uint16_t* a = apm_[apmContext_];
    const int32_t refined =
        static_cast<int32_t>((a[apmIndex_] * (4096u - apmWeight_) + a[apmIndex_ + 1] * apmWeight_) >> 16);
    int32_t p = (mixed_ + 3 * refined) >> 2;
    return p < 1 ? 1 : p > 4095 ? 4095 : p;
  }

  // Learns the bit that was coded after Predict.
  void Update(int32_t bit) {
    for (int i = 0; i < kOrders; ++i) {
      UpdateCounter(*historySlot_[i], bit, kHistoryLimit);
      UpdateCounter(*slot_[i], bit, kCounterLimit);
      *slot_[i] = (*slot_[i] & 0xFFFF00FFu) | NextHistory(HistoryOf(*slot_[i]), bit) << 8;
    }
    if (expected_ >= 0) UpdateCounter(*matchSlot_, bit, kHistoryLimit);
    for (int m = 0; m < kMixers; ++m)
      Train(mixerWeights_[m], input_, kInputs, ((bit << 12) - mixerOut_[m]) * kMixRate);
    Train(finalWeights_, mixerStretch_, kMixers, ((bit << 12) - mixed_) * kFinalRate);
    uint16_t* a = apm_[apmContext_];
    const uint32_t nearest = apmIndex_ + (apmWeight_ >> 11);
    const int32_t target = bit ? 65535 : 0;
    a[nearest] = static_cast<uint16_t>(a[nearest] + ((target - a[nearest]) >> 5));

    partial_ = partial_ << 1 | static_cast<uint32_t>(bit);
    nibble_ = nibble_ << 1 | static_cast<uint32_t>(bit);
    if (++bitCount_ == 4) {
      StartNibble();
    } else if (bitCount_ == 8) {
      EndByte(static_cast<uint8_t>(partial_));
    }
  }

 private:
  static constexpr uint32_t kApmContexts = 1u << 16;

  // A counter: a 16-bit probability (kept as p ^ 0x8000 so that zero means one half) in
  // the top half, the number of updates so far (which sets the adaptation rate) in the
  // low byte. The slots of the context tables keep the context's bit history between.
  static uint32_t CounterP(uint32_t slot) { return (slot >> 16) ^ 0x8000; }
  void UpdateCounter(uint32_t& slot, int32_t bit, uint32_t limit) {
    const uint32_t n = slot & 0xFF;
    const int64_t p = CounterP(slot);
    int64_t next = p + ((((int64_t{bit} << 16) - bit) - p) * rate_[n] >> 16);
    next = next < 32 ? 32 : next > 65503 ? 65503 : next;
    slot = (static_cast<uint32_t>(next) ^ 0x8000) << 16 | (slot & 0xFF00) | (n < limit ? n + 1 : n);
  }
  // A bit history: the last bits seen in a context (up to seven) behind a leading 1;
  // 0 stands for none yet. Its counter learns what such a history predicts.
  static uint32_t HistoryOf(uint32_t slot) { return slot >> 8 & 0xFF; }
  static uint32_t NextHistory(uint32_t history, int32_t bit) {
    uint32_t next = (history == 0 ? 1 : history) << 1 | static_cast<uint32_t>(bit);
    if (next >= 256) next = (next & 127) | 128;
    return next;
  }

  // A mixer: weights 16.16, inputs and output in the logistic domain (-2047..2047).
  static int32_t Dot(const int32_t* weights, const int32_t* inputs, int count) {
    int64_t dot = 0;
    for (int i = 0; i < count; ++i) dot += int64_t{weights[i]} * inputs[i];
    const int64_t d = dot >> 16;
    return static_cast<int32_t>(d < -2047 ? -2047 : d > 2047 ? 2047 : d);
  }
  // One step down the coding cost's gradient; `error` is (bit - p) in 12 bits times the
  // rate. Weights stay within +-256 so that nothing can overflow.
  static void Train(int32_t* weights, const int32_t* inputs, int count, int32_t error) {
    constexpr int32_t kBound = 256 << 16;
    for (int i = 0; i < count; ++i) {
      const int32_t w = weights[i] + ((inputs[i] * error) >> 14);
      weights[i] = w < -kBound ? -kBound : w > kBound ? kBound : w;
    }
  }

  static uint32_t Hash(uint32_t x, uint32_t salt) {
    x = (x + salt) * 0x9E3779B1u;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    return x;
  }

  // Every context table is read in runs of 16 slots per nibble, so that one nibble of
  // a context touches one cache line.
  void StartNibble() {
    nibble_ = 1;
    for (int i = 0; i < kOrders; ++i)
      base_[i] = (Hash(context_[i], partial_ * 0x2545F491u + static_cast<uint32_t>(i)) >>
                  (32 - kSlotBits)) & ~15u;
  }

  void StartByte() {
    const uint32_t c4 = last_;
    const uint32_t c8 = previous_;
    // Orders 0 to 4 and 6.
    context_[0] = 0;
    context_[1] = c4 & 0xFF;
    context_[2] = c4 & 0xFFFF;
    context_[3] = c4 & 0xFFFFFF;
    context_[4] = c4;
    context_[5] = Hash(c4, c8 & 0xFFFF);
    // Sparse: bytes skipped, as in instruction operands and 16-bit values.
    context_[6] = c4 & 0xFF00;
    context_[7] = c4 & 0xFFFF0000;
    context_[8] = c4 & 0xFF00FF;
    context_[9] = c4 & 0xFF0000;
    context_[10] = Hash(c4 & 0xFF00FF00, c8 & 0xFF00);
    // Strides: the same field of earlier records (6-byte vertices, 12- and 24-byte
    // entries of tables).
    context_[11] = c8 & 0xFF00;
    context_[12] = Back(24) | Back(48) << 8;
    context_[13] = Back(12) | Back(24) << 8;
    // Coarse: the top three bits of the last three bytes (kinds of instruction bytes,
    // brightness of picture runs).
    context_[14] = c4 & 0xE0E0E0;
    bitCount_ = 0;
    partial_ = 1;
    StartNibble();
  }

  // The byte k back from the one being coded; zero before the start.
  uint32_t Back(uint32_t k) const { return position_ >= k ? history_[position_ - k] : 0; }

  void EndByte(uint8_t byte) {
    history_[position_] = byte;
    ++position_;
    previous_ = previous_ << 8 | last_ >> 24;
    last_ = last_ << 8 | byte;
    // Match: follow the current one while it holds, otherwise look the recent bytes up.
    if (matchLength_ > 0 && history_[matchPointer_] == byte) {
      ++matchPointer_;
      if (matchLength_ < 65535) ++matchLength_;
    } else {
      matchLength_ = 0;
    }
    matchHash_ = (matchHash_ << 5 ^ byte) & ((1u << (5 * kMinMatch)) - 1);
    if (position_ >= static_cast<uint32_t>(kMinMatch)) {
      uint32_t& entry = matchTable_[Hash(matchHash_, 0) >> (32 - kMatchBits)];
      if (matchLength_ == 0 && entry > 0) {
        matchPointer_ = entry;
        uint32_t length = 0;
        while (length < matchPointer_ && length < 65535 &&
               history_[matchPointer_ - length - 1] == history_[position_ - length - 1])
          ++length;
        matchLength_ = length;
      }
      entry = position_;
    }
    StartByte();
  }

  uint8_t* history_;
  uint32_t position_;
  uint32_t last_, previous_;  // the last four bytes, and the four before them
  uint32_t partial_;          // 1 followed by the bits of the byte coded so far
  uint32_t nibble_;           // the same within the current nibble: a slot of its run
  int32_t bitCount_;
  uint32_t context_[kOrders];
  uint32_t base_[kOrders];
  uint32_t* slot_[kOrders];
  uint32_t* historySlot_[kOrders];
  int32_t input_[kInputs];
  int32_t mixed_;
  int32_t expected_;
  uint32_t matchHash_, matchPointer_, matchLength_;
  uint32_t* matchSlot_;
  uint32_t apmContext_, apmIndex_, apmWeight_;
  int16_t stretch_[4096];
  uint16_t rate_[1024];
  int32_t weights_[256 + 32 + 256][kInputs];
  int32_t* mixerWeights_[kMixers];
  int32_t mixerOut_[kMixers];
  int32_t mixerStretch_[kMixers];
  int32_t finalSets_[8][kMixers];
  int32_t* finalWeights_;
  uint32_t matchCounters_[32];
  uint32_t historyCounters_[kOrders][256];
  uint16_t apm_[kApmContexts][33];
  uint32_t matchTable_[1u << kMatchBits];
  uint32_t tables_[kOrders][1u << kSlotBits];
};

// Carry-less binary arithmetic coder over 32-bit bounds; the decoder reads zeros past
// the end of its input.
class BitEncoder {
 public:
  // Output goes to out[0..capacity); Size() reports what was written, Overflowed() when
  // it did not fit.
  BitEncoder(uint8_t* out, uint32_t capacity) : out_(out), capacity_(capacity) {}
  void Encode(int32_t bit, int32_t p12) {
    const uint32_t middle = low_ + static_cast<uint32_t>((uint64_t{high_ - low_} * static_cast<uint32_t>(p12)) >> 12);
    if (bit) high_ = middle; else low_ = middle + 1;
    while (((low_ ^ high_) & 0xFF000000u) == 0) {
      Put(static_cast<uint8_t>(high_ >> 24));
      low_ <<= 8;
      high_ = high_ << 8 | 0xFF;
    }
  }
  void Finish() {
    for (int i = 0; i < 4; ++i) {
      Put(static_cast<uint8_t>(low_ >> 24));
      low_ <<= 8;
    }
  }
  uint32_t Size() const { return size_; }
  bool Overflowed() const { return size_ > capacity_; }

 private:
  void Put(uint8_t byte) {
    if (size_ < capacity_) out_[size_] = byte;
    ++size_;
  }
  uint8_t* out_;
  uint32_t capacity_;
  uint32_t size_ = 0;
  uint32_t low_ = 0, high_ = 0xFFFFFFFFu;
};

class BitDecoder {
 public:
  BitDecoder(const uint8_t* in, uint32_t size) : in_(in), size_(size) {
    for (int i = 0; i < 4; ++i) x_ = x_ << 8 | Next();
  }
  int32_t Decode(int32_t p12) {
    const uint32_t middle = low_ + static_cast<uint32_t>((uint64_t{high_ - low_} * static_cast<uint32_t>(p12)) >> 12);
    const int32_t bit = x_ <= middle;
    if (bit) high_ = middle; else low_ = middle + 1;
    while (((low_ ^ high_) & 0xFF000000u) == 0) {
      low_ <<= 8;
      high_ = high_ << 8 | 0xFF;
      x_ = x_ << 8 | Next();
    }
    return bit;
  }

 private:
  uint32_t Next() { return position_ < size_ ? in_[position_++] : 0; }
  const uint8_t* in_;
  uint32_t size_;
  uint32_t position_ = 0;
  uint32_t low_ = 0, high_ = 0xFFFFFFFFu, x_ = 0;
};

}  // namespace small_pack
