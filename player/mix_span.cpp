// The 8-bit and 16-bit inner loops: scalar, and in blocks of frames where vectors exist:
// eight frames at a time with AVX2, four with WebAssembly SIMD.
#include "player/mix_span.h"

#include <cstring>
#include <type_traits>

#include "base/wide_loops.h"
#include "base/wrap_math.h"

#if DEMO_WIDE_AVX2
#include <immintrin.h>
#define DEMO_MIX_AVX2 1
#define DEMO_MIX_BLOCKS 1
#define DEMO_MIX_TARGET __attribute__((target("avx2")))
#elif DEMO_WIDE_WASM_SIMD
#include <wasm_simd128.h>
#define DEMO_MIX_WASM 1
#define DEMO_MIX_BLOCKS 1
#define DEMO_MIX_TARGET
#endif

namespace {

inline int32_t loadValue(const int8_t* data, int32_t i) { return data[i]; }
inline int32_t loadValue(const int16_t* data, int32_t i) {
  int16_t v;
  std::memcpy(&v, data + i, sizeof v);  // sample data may sit at an odd address
  return v;
}


template <typename Value>
void mixScalar(int32_t* out, const Value* data, uint64_t& pos, uint64_t inc, uint32_t frames,
               uint32_t lg, uint32_t rg) {
  for (; frames != 0; --frames, out += 2) {
    const int32_t whole = static_cast<int32_t>(pos >> 32);
    const uint32_t f = static_cast<uint32_t>(pos) >> 16;
    const int32_t s0 = loadValue(data, whole);
    const int32_t s1 = loadValue(data, whole + 1);
    const int32_t v = s0 + (WrapMul(s1 - s0, static_cast<int32_t>(f)) >> 16);
    out[0] = WrapAdd(out[0], WrapMul(v, static_cast<int32_t>(lg)) >> 16);
    out[1] = WrapAdd(out[1], WrapMul(v, static_cast<int32_t>(rg)) >> 16);
    pos += inc;
  }
}

#ifdef DEMO_MIX_AVX2

// Eight frames per step, without gathers: the values of the eight frames are picked by byte
// shuffles out of one 16-byte window at the block's lowest position. Within a block the
// positions are the first one plus k increments; an increment has its low 22 bits clear,
// so 16.16 offsets from the first position's whole part are exact. Lanes hold frames
// 0 1 4 5 | 2 3 6 7, so that every shuffle stays inside its 128-bit half and the left/right
// interleave comes out in frame order.
template <bool Wide>
struct BlockMixer {
  static constexpr uint32_t kFrames = 8;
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

#endif  // DEMO_MIX_AVX2

#ifdef DEMO_MIX_WASM

// Four frames per step, as the AVX2 blocks do it: the values of the four frames picked by
// byte swizzles out of one 16-byte window at the block's lowest position (a swizzle index
// of 16 or more reads zero, like the AVX2 shuffle's high bit).
template <bool Wide>
struct BlockMixer {
  static constexpr uint32_t kFrames = 4;
  static constexpr int32_t kBytes = Wide ? 2 : 1;
  static constexpr int32_t kWindowValues = 16 / kBytes;
  static constexpr int kShift = Wide ? 16 : 24;
  v128_t offsets, fractionMask, pickBase, pickNext, gains;

  BlockMixer(int32_t inc_16_16, uint32_t leftGain, uint32_t rightGain) {
    offsets = wasm_i32x4_mul(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat(inc_16_16));
    fractionMask = wasm_i32x4_splat(0xFFFF);
    pickBase = wasm_i32x4_splat(Wide ? 0x01008080 : 0x00808080);
    pickNext = wasm_i32x4_splat(Wide ? 0x02020000 : 0x01000000);
    const int32_t lg = static_cast<int32_t>(leftGain), rg = static_cast<int32_t>(rightGain);
    gains = wasm_i32x4_make(lg, rg, lg, rg);
  }

  __attribute__((always_inline)) inline void mix(int32_t* out, const uint8_t* window16,
                                                 int32_t fraction, int32_t lowOffset) const {
    const v128_t window = wasm_v128_load(window16);
    const v128_t r = wasm_i32x4_add(wasm_i32x4_splat(fraction), offsets);
    const v128_t f = wasm_v128_and(r, fractionMask);
    const v128_t index = wasm_i32x4_sub(wasm_i32x4_shr(r, 16), wasm_i32x4_splat(lowOffset));
    const v128_t pick0 = Wide ? wasm_i32x4_add(wasm_i32x4_mul(index, pickNext), pickBase)
                              : wasm_v128_or(wasm_i32x4_shl(index, 24), pickBase);
    const v128_t pick1 = wasm_i32x4_add(pick0, pickNext);
    const v128_t s0 = wasm_i32x4_shr(wasm_i8x16_swizzle(window, pick0), kShift);
    const v128_t s1 = wasm_i32x4_shr(wasm_i8x16_swizzle(window, pick1), kShift);
    const v128_t v = wasm_i32x4_add(
        s0, wasm_i32x4_shr(wasm_i32x4_mul(wasm_i32x4_sub(s1, s0), f), 16));
    const v128_t a = wasm_i32x4_shr(wasm_i32x4_mul(wasm_i32x4_shuffle(v, v, 0, 0, 1, 1), gains), 16);
    const v128_t b = wasm_i32x4_shr(wasm_i32x4_mul(wasm_i32x4_shuffle(v, v, 2, 2, 3, 3), gains), 16);
    wasm_v128_store(out, wasm_i32x4_add(wasm_v128_load(out), a));
    wasm_v128_store(out + 4, wasm_i32x4_add(wasm_v128_load(out + 4), b));
  }
};

#endif  // DEMO_MIX_WASM

#ifdef DEMO_MIX_BLOCKS

template <bool Wide>
DEMO_MIX_TARGET void mixBlocks(MixSpan& s) {
  using Block = BlockMixer<Wide>;
  constexpr uint32_t kFrames = Block::kFrames;
  using Value = std::conditional_t<Wide, int16_t, int8_t>;
  const auto* bytes = static_cast<const uint8_t*>(s.data);
  const auto* values = reinterpret_cast<const Value*>(bytes);
  const uint64_t inc = s.increment_32_32;
  const int32_t inc_16_16 = static_cast<int32_t>(static_cast<int64_t>(inc) >> 16);
  const bool backwards = inc_16_16 < 0;
  const int64_t spread = (kFrames - 1) * static_cast<int64_t>(backwards ? -inc_16_16 : inc_16_16);
  uint64_t pos = s.pos_32_32;
  int32_t* out = s.out;
  uint32_t frames = s.frames;
  const int64_t lastWindow = int64_t{s.readable} - Block::kWindowValues;  // highest window start

  // A block's frames, whose whole parts span at most spread + 1, need this many window values.
  if (((spread + 0xFFFF) >> 16) + 2 <= Block::kWindowValues) {
    const Block block(inc_16_16, s.leftGain, s.rightGain);
    uint32_t blocks = frames / kFrames;
    const int64_t first = static_cast<int32_t>(pos >> 32);
    if (!backwards && first >= 0 && first <= lastWindow) {
      // Forwards the window only rises: the blocks up to the last window need no test.
      uint64_t safe = blocks;
      if (inc != 0)
        safe = ((static_cast<uint64_t>(lastWindow + 1) << 32) - 1 - pos) / (kFrames * inc) + 1;
      const uint32_t n = safe < blocks ? static_cast<uint32_t>(safe) : blocks;
      for (uint32_t i = 0; i < n; ++i, out += 2 * kFrames, pos += kFrames * inc) {
        block.mix(out, bytes + (pos >> 32) * Block::kBytes,
                  static_cast<int32_t>(static_cast<uint32_t>(pos) >> 16), 0);
      }
      frames -= kFrames * n;
      blocks -= n;
    }
    for (; blocks != 0; --blocks, frames -= kFrames, out += 2 * kFrames, pos += kFrames * inc) {
      const int32_t whole = static_cast<int32_t>(pos >> 32);
      const int32_t fraction = static_cast<int32_t>(static_cast<uint32_t>(pos) >> 16);
      const int32_t lowOffset =
          backwards ? (fraction + static_cast<int32_t>(kFrames - 1) * inc_16_16) >> 16 : 0;
      const int64_t low = int64_t{whole} + lowOffset;
      if (low >= 0 && low <= lastWindow) {
        block.mix(out, bytes + low * Block::kBytes, fraction, lowOffset);
      } else {
        uint64_t q = pos;
        mixScalar(out, values, q, inc, kFrames, s.leftGain, s.rightGain);
      }
    }
  }
  mixScalar(out, values, pos, inc, frames, s.leftGain, s.rightGain);
  s.pos_32_32 = pos;
}

#endif  // DEMO_MIX_BLOCKS

#ifdef DEMO_MIX_AVX2
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

#endif

template <bool Wide>
void mixSpanOf(MixSpan& s) {
#if defined(DEMO_MIX_AVX2)
  if (kHasAvx2) return mixBlocks<Wide>(s);
#elif defined(DEMO_MIX_WASM)
  return mixBlocks<Wide>(s);
#endif
  using Value = std::conditional_t<Wide, int16_t, int8_t>;
  mixScalar(s.out, static_cast<const Value*>(s.data), s.pos_32_32, s.increment_32_32, s.frames,
            s.leftGain, s.rightGain);
}

}  // namespace

void mixSpan8(MixSpan& s) { mixSpanOf<false>(s); }
void mixSpan16(MixSpan& s) { mixSpanOf<true>(s); }
