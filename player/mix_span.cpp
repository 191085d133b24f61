// The 8-bit and 16-bit inner loops: scalar, and eight frames at a time where AVX2 exists.
#include "player/mix_span.h"

#include <cstring>
#include <type_traits>

#include "platform/wide_loops.h"

#if DEMO_WIDE_AVX2
#include <immintrin.h>
#endif

namespace {

inline int32_t loadValue(const int8_t* data, int32_t i) { return data[i]; }
inline int32_t loadValue(const int16_t* data, int32_t i) {
  int16_t v;
  std::memcpy(&v, data + i, sizeof v);  // sample data may sit at an odd address
  return v;
}

inline int32_t mul32(int32_t a, uint32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * b);
}
inline int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

template <typename Value>
void mixScalar(int32_t* out, const Value* data, uint64_t& pos, uint64_t inc, uint32_t frames,
               uint32_t lg, uint32_t rg) {
  for (; frames != 0; --frames, out += 2) {
    const int32_t whole = static_cast<int32_t>(pos >> 32);
    const uint32_t f = static_cast<uint32_t>(pos) >> 16;
    const int32_t s0 = loadValue(data, whole);
    const int32_t s1 = loadValue(data, whole + 1);
    const int32_t v = s0 + (mul32(s1 - s0, f) >> 16);
    out[0] = add32(out[0], mul32(v, lg) >> 16);
    out[1] = add32(out[1], mul32(v, rg) >> 16);
    pos += inc;
  }
}

#if DEMO_WIDE_AVX2

// Eight frames per step, without gathers: the values of the eight frames are picked by byte
// shuffles out of one 16-byte window at the block's lowest position. Within a block the
// positions are the first one plus k increments; an increment has its low 22 bits clear,
// so 16.16 offsets from the first position's whole part are exact. Lanes hold frames
// 0 1 4 5 | 2 3 6 7, so that every shuffle stays inside its 128-bit half and the left/right
// interleave comes out in frame order.
template <bool Wide>
struct BlockMixer {
  static constexpr int32_t kBytes = Wide ? 2 : 1;
  static constexpr int32_t kWindowValues = 16 / kBytes;
  static constexpr int kShift = Wide ? 16 : 24;
  __m256i offsets, fractionMask, pickBase, pickNext, gains;

  __attribute__((target("avx2")))
  BlockMixer(int32_t inc_16_16, uint32_t leftGain, uint32_t rightGain) {
    offsets =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7), _mm256_set1_epi32(inc_16_16));
    fractionMask = _mm256_set1_epi32(0xFFFF);
    // Each dword picks its value into its top byte(s); the other bytes read as zero.
    pickBase = _mm256_set1_epi32(Wide ? 0x01008080 : 0x00808080);
    pickNext = _mm256_set1_epi32(Wide ? 0x02020000 : 0x01000000);
    const int32_t lg = static_cast<int32_t>(leftGain), rg = static_cast<int32_t>(rightGain);
    gains = _mm256_setr_epi32(lg, rg, lg, rg, lg, rg, lg, rg);
  }

  // window16: the values from the block's lowest position; lowOffset: that position's whole
  // offset from the first frame's (0 forwards).
  __attribute__((target("avx2"), always_inline)) inline void mix(int32_t* out,
                                                                 const uint8_t* window16,
                                                                 int32_t fraction,
                                                                 int32_t lowOffset) const {
    const __m256i window =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window16)));
    const __m256i r = _mm256_add_epi32(_mm256_set1_epi32(fraction), offsets);
    const __m256i f = _mm256_and_si256(r, fractionMask);
    const __m256i index = _mm256_sub_epi32(_mm256_srai_epi32(r, 16), _mm256_set1_epi32(lowOffset));
    const __m256i pick0 = Wide ? _mm256_add_epi32(_mm256_mullo_epi32(index, pickNext), pickBase)
                               : _mm256_or_si256(_mm256_slli_epi32(index, 24), pickBase);
    const __m256i pick1 = _mm256_add_epi32(pick0, pickNext);
    const __m256i s0 = _mm256_srai_epi32(_mm256_shuffle_epi8(window, pick0), kShift);
    const __m256i s1 = _mm256_srai_epi32(_mm256_shuffle_epi8(window, pick1), kShift);
    const __m256i v = _mm256_add_epi32(
        s0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), f), 16));
    const __m256i a = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_unpacklo_epi32(v, v), gains), 16);
    const __m256i b = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_unpackhi_epi32(v, v), gains), 16);
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), a));
    _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1), b));
  }
};

template <bool Wide>
__attribute__((target("avx2"))) void mixAvx2(MixSpan& s) {
  using Block = BlockMixer<Wide>;
  using Value = std::conditional_t<Wide, int16_t, int8_t>;
  const auto* bytes = static_cast<const uint8_t*>(s.data);
  const auto* values = reinterpret_cast<const Value*>(bytes);
  const uint64_t inc = s.increment_32_32;
  const int32_t inc_16_16 = static_cast<int32_t>(static_cast<int64_t>(inc) >> 16);
  const bool backwards = inc_16_16 < 0;
  const int64_t spread = 7 * static_cast<int64_t>(backwards ? -inc_16_16 : inc_16_16);
  uint64_t pos = s.pos_32_32;
  int32_t* out = s.out;
  uint32_t frames = s.frames;
  const int64_t lastWindow = int64_t{s.readable} - Block::kWindowValues;  // highest window start

  // Eight frames, whose whole parts span at most spread + 1, need this many window values.
  if (((spread + 0xFFFF) >> 16) + 2 <= Block::kWindowValues) {
    const Block block(inc_16_16, s.leftGain, s.rightGain);
    uint32_t blocks = frames / 8;
    const int64_t first = static_cast<int32_t>(pos >> 32);
    if (!backwards && first >= 0 && first <= lastWindow) {
      // Forwards the window only rises: the blocks up to the last window need no test.
      uint64_t safe = blocks;
      if (inc != 0)
        safe = ((static_cast<uint64_t>(lastWindow + 1) << 32) - 1 - pos) / (8 * inc) + 1;
      const uint32_t n = safe < blocks ? static_cast<uint32_t>(safe) : blocks;
      for (uint32_t i = 0; i < n; ++i, out += 16, pos += 8 * inc) {
        block.mix(out, bytes + (pos >> 32) * Block::kBytes,
                  static_cast<int32_t>(static_cast<uint32_t>(pos) >> 16), 0);
      }
      frames -= 8 * n;
      blocks -= n;
    }
    for (; blocks != 0; --blocks, frames -= 8, out += 16, pos += 8 * inc) {
      const int32_t whole = static_cast<int32_t>(pos >> 32);
      const int32_t fraction = static_cast<int32_t>(static_cast<uint32_t>(pos) >> 16);
      const int32_t lowOffset = backwards ? (fraction + 7 * inc_16_16) >> 16 : 0;
      const int64_t low = int64_t{whole} + lowOffset;
      if (low >= 0 && low <= lastWindow) {
        block.mix(out, bytes + low * Block::kBytes, fraction, lowOffset);
      } else {
        uint64_t q = pos;
        mixScalar(out, values, q, inc, 8, s.leftGain, s.rightGain);
      }
    }
  }
  mixScalar(out, values, pos, inc, frames, s.leftGain, s.rightGain);
  s.pos_32_32 = pos;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

#endif

template <bool Wide>
void mixSpanOf(MixSpan& s) {
#if DEMO_WIDE_AVX2
  if (kHasAvx2) return mixAvx2<Wide>(s);
#endif
  using Value = std::conditional_t<Wide, int16_t, int8_t>;
  mixScalar(s.out, static_cast<const Value*>(s.data), s.pos_32_32, s.increment_32_32, s.frames,
            s.leftGain, s.rightGain);
}

}  // namespace

void mixSpan8(MixSpan& s) { mixSpanOf<false>(s); }
void mixSpan16(MixSpan& s) { mixSpanOf<true>(s); }
