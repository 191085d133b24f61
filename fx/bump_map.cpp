// The two bump-map variants: one pass over the inner pixels, integer only. Sixteen pixels at
// a time in 16-bit lanes where SSE2 is there, one at a time otherwise.
#include "fx/bump_map.h"

#include <cstdlib>
#include <cstring>

#include "display/frame.h"
#include "base/blend.h"
#include "base/wide_loops.h"
#include "render/scene_assets.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

// Inverse: full slope, position halved, white outside the light table.
struct InverseLight {
  static constexpr int kPosShift = 1;
  static constexpr int kSlopeShift = 0;
  static constexpr int32_t kSlopeBias = 0;  // what the wide loop's slopes carry
  static constexpr int32_t kBiasU = -32, kBiasV = 64;
  static constexpr uint8_t kOutside = 255;
  static uint8_t Lit(uint8_t texel) { return static_cast<uint8_t>(255 - texel); }
#if DEMO_WIDE_SSE2
  static __m128i LitBytes(__m128i texels) { return _mm_xor_si128(texels, _mm_set1_epi8(-1)); }
#endif
};

// Direct: slope halved (arithmetic shift, so -1 stays -1), position quartered, black outside.
struct DirectLight {
  static constexpr int kPosShift = 2;
  static constexpr int kSlopeShift = 1;
  static constexpr int32_t kSlopeBias = 128;
  static constexpr int32_t kBiasU = 64, kBiasV = 96;
  static constexpr uint8_t kOutside = 0;
  static uint8_t Lit(uint8_t texel) { return texel; }
#if DEMO_WIDE_SSE2
  static __m128i LitBytes(__m128i texels) { return texels; }
#endif
};

constexpr int kFirst = 1, kLast = kCanvasWidth - 2;  // columns 1..638

// One pixel: u = (dx >> s) + (x >> p) + biasU - offsetA, v likewise with dy, y and offsetB.
template <class Light>
uint8_t LightPixel(const uint8_t* row, int32_t x, int32_t rowU, int32_t v_row,
                   const uint8_t* light) {
  const int32_t dx = static_cast<int32_t>(row[x - 1]) - row[x + 1];
  const int32_t dy = static_cast<int32_t>(row[x - kCanvasWidth]) - row[x + kCanvasWidth];
  const int32_t u = (dx >> Light::kSlopeShift) + (x >> Light::kPosShift) + rowU;
  const int32_t v = (dy >> Light::kSlopeShift) + v_row;
  if (static_cast<uint32_t>(u) > 255 || static_cast<uint32_t>(v) > 255) return Light::kOutside;
  return Light::Lit(light[v * 256 + u]);
}

#if DEMO_WIDE_SSE2
// Two texels of the light table as one 16-bit lane: those at the indices in lanes 2k and
// 2k + 1, the first in the low byte.
template <int k>
int TexelPair(__m128i index, const uint8_t* light) {
  return light[_mm_extract_epi16(index, 2 * k)] | light[_mm_extract_epi16(index, 2 * k + 1)] << 8;
}

// Table indices v * 256 + u of eight lanes, 0 where the texel leaves the table; `inside`
// set to all ones in the lanes whose u and v both lie in 0..255. sx and sy are the slopes
// already shifted, plus kSlopeBias (which rowU and v_row have taken off).
template <class Light>
__m128i LightIndex(__m128i sx, __m128i sy, __m128i pos, __m128i rowU, __m128i v_row, __m128i& inside) {
  const __m128i u = _mm_add_epi16(sx, _mm_add_epi16(pos, rowU));
  const __m128i v = _mm_add_epi16(sy, v_row);
  // Both in 0..255 exactly when neither has a bit above the low eight (negatives do).
  const __m128i highBits = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
  inside = _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(u, v), highBits), _mm_setzero_si128());
  return _mm_and_si128(_mm_add_epi16(_mm_slli_epi16(v, 8), u), inside);
}

// The halved slope (a - b) >> 1 of sixteen pixels plus 128, in byte lanes:
// avg(a, 255 - b) = (a - b + 256) >> 1 = 128 + ((a - b) >> 1).
__m128i HalvedSlopeBytes(__m128i a, __m128i b) {
  return _mm_avg_epu8(a, _mm_xor_si128(b, _mm_set1_epi8(-1)));
}

// The full slopes a - b of sixteen pixels in two halves of 16-bit lanes.
void FullSlopeHalves(__m128i a, __m128i b, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  lo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  hi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
}

// A row's texels on flat ground: column x reads base + (x >> 2) with base = v * 256 + rowU.
// The steps at x = firstX .. firstX + span (x % 4 == 1) have u = (x >> 2) + rowU and u + 4
// both in 0..255; none when v leaves the table.
struct FlatRow {
  int32_t base;
  int32_t firstX;
  uint32_t span;
  FlatRow(int32_t rowU, int32_t v) : base(v * 256 + rowU), firstX(-4 * rowU), span(4 * 251 + 3) {
    if (v < 0 || v > 255) firstX = kLast + 1, span = 0;  // x - firstX < 0 for every step
  }
  bool Covers(int32_t x) const { return static_cast<uint32_t>(x - firstX) <= span; }
};

// Direct's sixteen texels at columns x .. x + 15, x % 4 == 1 and flat.Covers(x), where every
// halved slope is 0: u = (x >> 2) + rowU, so the texels t0 .. t4 from t0 = light[base +
// (x >> 2)] fall on 3, 4, 4, 4 and 1 columns. False (nothing done) when a slope is not 0.
// slopeX and slopeY as HalvedSlopeBytes gives them.
[[gnu::always_inline]] inline bool FlatDirectTexels(__m128i slopeX, __m128i slopeY, int32_t x,
                                                    const FlatRow& flat, const uint8_t* light,
                                                    __m128i& texels) {
  const __m128i level = _mm_set1_epi8(static_cast<char>(128));
  const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(slopeX, level), _mm_cmpeq_epi8(slopeY, level));
  if (_mm_movemask_epi8(same) != 0xFFFF) return false;
  const uint8_t* t = light + flat.base + (x >> 2);
  uint32_t four;
  std::memcpy(&four, t, 4);
  __m128i spread = _mm_cvtsi32_si128(static_cast<int>(four));
  spread = _mm_unpacklo_epi8(spread, spread);
  spread = _mm_unpacklo_epi16(spread, spread);  // t0 x 4, t1 x 4, t2 x 4, t3 x 4
  texels = _mm_or_si128(_mm_srli_si128(spread, 1), _mm_slli_si128(_mm_cvtsi32_si128(t[4]), 15));
  return true;
}

// Columns x .. x + 15 of one row; rowU and v_row as for LightPixel in every lane, less
// kSlopeBias. Inlined so that the loop keeps its constants in registers.
template <class Light, class Finish>
[[gnu::always_inline]] inline void LightSixteen(const uint8_t* row, int32_t x, __m128i rowU,
                                                __m128i v_row, bool tryFlat, const FlatRow& flat,
                                                const uint8_t* light, const Finish& finish,
                                                uint8_t* out) {
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i left = load(row + x - 1), right = load(row + x + 1);
  const __m128i up = load(row + x - kCanvasWidth), down = load(row + x + kCanvasWidth);
  __m128i sxLo, sxHi, syLo, syHi, insideLo, insideHi;
  if constexpr (Light::kSlopeShift == 1) {
    static_assert(Light::kPosShift == 2 && Light::kOutside == 0 && Light::kSlopeBias == 128);
    const __m128i slopeX = HalvedSlopeBytes(left, right), slopeY = HalvedSlopeBytes(up, down);
    __m128i texels;
    if (tryFlat && FlatDirectTexels(slopeX, slopeY, x, flat, light, texels)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), finish.Wide(x, Light::LitBytes(texels)));
      return;
    }
    const __m128i zero = _mm_setzero_si128();
    sxLo = _mm_unpacklo_epi8(slopeX, zero);
    sxHi = _mm_unpackhi_epi8(slopeX, zero);
    syLo = _mm_unpacklo_epi8(slopeY, zero);
    syHi = _mm_unpackhi_epi8(slopeY, zero);
  } else {
    static_assert(Light::kSlopeShift == 0 && Light::kSlopeBias == 0);
    FullSlopeHalves(left, right, sxLo, sxHi);
    FullSlopeHalves(up, down, syLo, syHi);
  }
  const __m128i column = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(x)),
                                       _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i lo = LightIndex<Light>(sxLo, syLo, _mm_srai_epi16(column, Light::kPosShift), rowU,
                                       v_row, insideLo);
  const __m128i hi = LightIndex<Light>(
      sxHi, syHi, _mm_srai_epi16(_mm_add_epi16(column, _mm_set1_epi16(8)), Light::kPosShift), rowU,
      v_row, insideHi);
  // The sixteen texels, two per 16-bit lane, in column order.
  __m128i texels = _mm_cvtsi32_si128(TexelPair<0>(lo, light));
  texels = _mm_insert_epi16(texels, TexelPair<1>(lo, light), 1);
  texels = _mm_insert_epi16(texels, TexelPair<2>(lo, light), 2);
  texels = _mm_insert_epi16(texels, TexelPair<3>(lo, light), 3);
  texels = _mm_insert_epi16(texels, TexelPair<0>(hi, light), 4);
  texels = _mm_insert_epi16(texels, TexelPair<1>(hi, light), 5);
  texels = _mm_insert_epi16(texels, TexelPair<2>(hi, light), 6);
  texels = _mm_insert_epi16(texels, TexelPair<3>(hi, light), 7);
  const __m128i inside = _mm_packs_epi16(insideLo, insideHi);  // 0 or 0xFF per pixel
  const __m128i outside = _mm_set1_epi8(static_cast<char>(Light::kOutside));
  const __m128i lit = _mm_or_si128(_mm_and_si128(inside, Light::LitBytes(texels)),
                                   _mm_andnot_si128(inside, outside));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), finish.Wide(x, lit));
}
#endif

// What becomes of a lit pixel of row y, column x: written as it is, or cross-faded over the
// same pixel of another buffer. Both depend only on their inputs, so a pixel computed twice
// comes out the same.
struct AsLit {
  void Row(int32_t) {}
  uint8_t Apply(int32_t, uint8_t lit) const { return lit; }
#if DEMO_WIDE_SSE2
  __m128i Wide(int32_t, __m128i lit) const { return lit; }
#endif
};

struct OverUnder {
  const uint8_t* under;
  MixWeights mix;
  const uint8_t* row = nullptr;
  void Row(int32_t y) { row = under + y * kCanvasWidth; }
  uint8_t Apply(int32_t x, uint8_t lit) const { return mix.Apply(row[x], lit); }
#if DEMO_WIDE_SSE2
  __m128i Wide(int32_t x, __m128i lit) const {
    return mix.Wide(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), lit);
  }
#endif
};

template <class Light, class Finish = AsLit>
void BumpMap(int32_t offsetA, int32_t offsetB, const uint8_t* height, uint8_t* target,
             Finish finish = {}) {
  const uint8_t* light = Assets.maps[1];
  const int32_t rowU = Light::kBiasU - offsetA;
#if DEMO_WIDE_SSE2
  // 16-bit lanes hold every u and v as long as the offsets stay far from the lane range.
  const bool wide = std::abs(offsetA) < 16384 && std::abs(offsetB) < 16384;
#endif
  for (int32_t y = 1; y < kCanvasHeight - 1; ++y) {
    const uint8_t* row = height + y * kCanvasWidth;
    uint8_t* out = target + y * kCanvasWidth;
    const int32_t v_row = (y >> Light::kPosShift) + Light::kBiasV - offsetB;
    finish.Row(y);
    int32_t x = kFirst;
#if DEMO_WIDE_SSE2
    if (wide) {
      const __m128i rowUWide = _mm_set1_epi16(static_cast<int16_t>(rowU - Light::kSlopeBias));
      const __m128i v_rowWide = _mm_set1_epi16(static_cast<int16_t>(v_row - Light::kSlopeBias));
      const FlatRow flat(rowU, v_row);
      static_assert(kFirst % 4 == 1);  // every step below starts at x % 4 == 1
      for (; x + 15 <= kLast; x += 16) {
        LightSixteen<Light>(row, x, rowUWide, v_rowWide, flat.Covers(x), flat, light, finish, out);
      }
      // The last columns as one more step ending on column 638; the overlap is recomputed
      // to the same values.
      LightSixteen<Light>(row, kLast - 15, rowUWide, v_rowWide, false, flat, light, finish, out);
      continue;
    }
#endif
    for (; x <= kLast; ++x) out[x] = finish.Apply(x, LightPixel<Light>(row, x, rowU, v_row, light));
  }
}

}  // namespace

void BumpMapInverse(int32_t offsetA, int32_t offsetB, const uint8_t* heightField,
                    uint8_t* target) {
  BumpMap<InverseLight>(offsetA, offsetB, heightField, target);
}

void BumpMapDirect(int32_t offsetA, int32_t offsetB, const uint8_t* heightField,
                   uint8_t* target) {
  BumpMap<DirectLight>(offsetA, offsetB, heightField, target);
}

void BumpMapDirectOver(int32_t offsetA, int32_t offsetB, const uint8_t* heightField, int32_t weight,
                       const uint8_t* under, uint8_t* target) {
  const MixWeights mix(weight);
  BumpMap<DirectLight>(offsetA, offsetB, heightField, target, OverUnder{under, mix});
  // The outer rows and columns, which the bump map leaves alone, cross-faded as they are.
  auto fade = [&](int32_t i) { target[i] = mix.Apply(under[i], target[i]); };
  for (int32_t x = 0; x < kCanvasWidth; ++x) {
    fade(x);
    fade((kCanvasHeight - 1) * kCanvasWidth + x);
  }
  for (int32_t y = 1; y < kCanvasHeight - 1; ++y) {
    fade(y * kCanvasWidth);
    fade(y * kCanvasWidth + kCanvasWidth - 1);
  }
}
