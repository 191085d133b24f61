// The two bump-map variants: one pass over the inner pixels, integer only. Sixteen pixels at
// a time in 16-bit lanes where SSE2 is there, one at a time otherwise.
#include "fx/bump_map.h"

#include <cstdlib>

#include "display/frame.h"
#include "fx/row_blend.h"
#include "platform/wide_loops.h"
#include "render/scene_assets.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

// Inverse: full slope, position halved, white outside the light table.
struct InverseLight {
  static constexpr int kPosShift = 1;
  static constexpr int kSlopeShift = 0;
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
// set to all ones in the lanes whose u and v both lie in 0..255.
template <class Light>
__m128i LightIndex(__m128i dx, __m128i dy, __m128i pos, __m128i rowU, __m128i v_row, __m128i& inside) {
  const __m128i u = _mm_add_epi16(_mm_srai_epi16(dx, Light::kSlopeShift), _mm_add_epi16(pos, rowU));
  const __m128i v = _mm_add_epi16(_mm_srai_epi16(dy, Light::kSlopeShift), v_row);
  // Both in 0..255 exactly when neither has a bit above the low eight (negatives do).
  const __m128i highBits = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
  inside = _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(u, v), highBits), _mm_setzero_si128());
  return _mm_and_si128(_mm_add_epi16(_mm_slli_epi16(v, 8), u), inside);
}

// Columns x .. x + 15 of one row; rowU and v_row as for LightPixel in every lane.
template <class Light, class Finish>
void LightSixteen(const uint8_t* row, int32_t x, __m128i rowU, __m128i v_row, const uint8_t* light,
                  const Finish& finish, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i left = load(row + x - 1), right = load(row + x + 1);
  const __m128i up = load(row + x - kCanvasWidth), down = load(row + x + kCanvasWidth);
  const __m128i column = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(x)),
                                       _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  __m128i insideLo, insideHi;
  const __m128i lo = LightIndex<Light>(
      _mm_sub_epi16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero)),
      _mm_sub_epi16(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(down, zero)),
      _mm_srai_epi16(column, Light::kPosShift), rowU, v_row, insideLo);
  const __m128i hi = LightIndex<Light>(
      _mm_sub_epi16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero)),
      _mm_sub_epi16(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(down, zero)),
      _mm_srai_epi16(_mm_add_epi16(column, _mm_set1_epi16(8)), Light::kPosShift), rowU, v_row, insideHi);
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
  uint8_t One(int32_t, uint8_t lit) const { return lit; }
#if DEMO_WIDE_SSE2
  __m128i Wide(int32_t, __m128i lit) const { return lit; }
#endif
};

struct OverUnder {
  const uint8_t* under;
  MixWeights mix;
  const uint8_t* row = nullptr;
  void Row(int32_t y) { row = under + y * kCanvasWidth; }
  uint8_t One(int32_t x, uint8_t lit) const { return mix.One(row[x], lit); }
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
      const __m128i rowUWide = _mm_set1_epi16(static_cast<int16_t>(rowU));
      const __m128i v_rowWide = _mm_set1_epi16(static_cast<int16_t>(v_row));
      for (; x + 15 <= kLast; x += 16) {
        LightSixteen<Light>(row, x, rowUWide, v_rowWide, light, finish, out);
      }
      // The last columns as one more step ending on column 638; the overlap is recomputed
      // to the same values.
      LightSixteen<Light>(row, kLast - 15, rowUWide, v_rowWide, light, finish, out);
      continue;
    }
#endif
    for (; x <= kLast; ++x) out[x] = finish.One(x, LightPixel<Light>(row, x, rowU, v_row, light));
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
  auto fade = [&](int32_t i) { target[i] = mix.One(under[i], target[i]); };
  for (int32_t x = 0; x < kCanvasWidth; ++x) {
    fade(x);
    fade((kCanvasHeight - 1) * kCanvasWidth + x);
  }
  for (int32_t y = 1; y < kCanvasHeight - 1; ++y) {
    fade(y * kCanvasWidth);
    fade(y * kCanvasWidth + kCanvasWidth - 1);
  }
}
