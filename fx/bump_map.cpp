// The two bump-map variants: one pass over the inner pixels, integer only. Eight pixels at
// a time in 16-bit lanes where SSE2 is there, one at a time otherwise and at row ends.
#include "fx/bump_map.h"

#include <cstdlib>

#include "display/frame.h"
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
  static __m128i LitWide(__m128i texel) { return _mm_sub_epi16(_mm_set1_epi16(255), texel); }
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
  static __m128i LitWide(__m128i texel) { return texel; }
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
__m128i Load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                           _mm_setzero_si128());
}

// Columns x .. x + 7 of one row; rowU and v_row as for LightPixel, lanePos the position
// terms x >> p of the eight lanes.
template <class Light>
void LightEight(const uint8_t* row, int32_t x, __m128i lanePos, __m128i rowU, __m128i v_row,
                const uint8_t* light, uint8_t* out) {
  const __m128i dx = _mm_sub_epi16(Load8(row + x - 1), Load8(row + x + 1));
  const __m128i dy = _mm_sub_epi16(Load8(row + x - kCanvasWidth), Load8(row + x + kCanvasWidth));
  const __m128i u = _mm_add_epi16(_mm_srai_epi16(dx, Light::kSlopeShift), _mm_add_epi16(lanePos, rowU));
  const __m128i v = _mm_add_epi16(_mm_srai_epi16(dy, Light::kSlopeShift), v_row);
  // Both in 0..255 exactly when neither has a bit above the low eight (negatives do).
  const __m128i inside = _mm_cmpeq_epi16(
      _mm_and_si128(_mm_or_si128(u, v), _mm_set1_epi16(static_cast<int16_t>(0xFF00))),
      _mm_setzero_si128());
  alignas(16) uint16_t index[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(index),
                  _mm_and_si128(_mm_add_epi16(_mm_slli_epi16(v, 8), u), inside));
  const __m128i texel = _mm_setr_epi16(light[index[0]], light[index[1]], light[index[2]],
                                       light[index[3]], light[index[4]], light[index[5]],
                                       light[index[6]], light[index[7]]);
  const __m128i lit = _mm_or_si128(_mm_and_si128(inside, Light::LitWide(texel)),
                                   _mm_andnot_si128(inside, _mm_set1_epi16(Light::kOutside)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lit, lit));
}
#endif

template <class Light>
void BumpMap(int32_t offsetA, int32_t offsetB, const uint8_t* height, uint8_t* target) {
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
    int32_t x = kFirst;
#if DEMO_WIDE_SSE2
    if (wide) {
      __m128i lanePos = _mm_setr_epi16(1 >> Light::kPosShift, 2 >> Light::kPosShift,
                                       3 >> Light::kPosShift, 4 >> Light::kPosShift,
                                       5 >> Light::kPosShift, 6 >> Light::kPosShift,
                                       7 >> Light::kPosShift, 8 >> Light::kPosShift);
      const __m128i laneStep = _mm_set1_epi16(8 >> Light::kPosShift);
      const __m128i rowUWide = _mm_set1_epi16(static_cast<int16_t>(rowU));
      const __m128i v_rowWide = _mm_set1_epi16(static_cast<int16_t>(v_row));
      for (; x + 7 <= kLast; x += 8, lanePos = _mm_add_epi16(lanePos, laneStep)) {
        LightEight<Light>(row, x, lanePos, rowUWide, v_rowWide, light, out);
      }
    }
#endif
    for (; x <= kLast; ++x) out[x] = LightPixel<Light>(row, x, rowU, v_row, light);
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
