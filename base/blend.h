// The 8-bit blending rules of every drawing loop, each with its one-pixel form (Apply) and,
// where SSE2 is there, the same rule on sixteen pixels (Wide): saturating adds and
// subtracts (and runs of them, for the stamps and the text glow) and the weighted
// cross-fade. The saturating rules are passed as template arguments, so that each loop is
// specialised once per rule.
#pragma once
#include <algorithm>
#include <cstdint>

#include "base/wide_loops.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

// pixel + amount, at most 255; `amount` is at least 0 and may pass 255.
struct SaturatingAdd {
  static constexpr uint8_t kSaturated = 255;
  static uint8_t Apply(uint8_t pixel, int32_t amount) {
    const int32_t sum = pixel + amount;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
#if DEMO_WIDE_SSE2
  static __m128i Wide(__m128i p, __m128i a) { return _mm_adds_epu8(p, a); }
#endif
};

// pixel - amount, at least 0; `amount` is at least 0 and may pass 255.
struct SaturatingSub {
  static constexpr uint8_t kSaturated = 0;
  static uint8_t Apply(uint8_t pixel, int32_t amount) {
    const int32_t diff = pixel - amount;
    return static_cast<uint8_t>(diff < 0 ? 0 : diff);
  }
#if DEMO_WIDE_SSE2
  static __m128i Wide(__m128i p, __m128i a) { return _mm_subs_epu8(p, a); }
#endif
};

// (a * (256 - w) + b * w) >> 8 with w clamped to 0..256: never above 255 * 256, so 16 bits
// hold every sum.
struct MixWeights {
  uint16_t w, v;  // v = 256 - w
  explicit MixWeights(int32_t weight)
      : w(static_cast<uint16_t>(std::clamp(weight, 0, 256))), v(static_cast<uint16_t>(256 - w)) {}
  uint8_t Apply(uint8_t a, uint8_t b) const {
    return static_cast<uint8_t>(static_cast<uint16_t>(a * v + b * w) >> 8);
  }
#if DEMO_WIDE_SSE2
  __m128i Wide(__m128i a, __m128i b) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wideW = _mm_set1_epi16(static_cast<int16_t>(w));
    const __m128i wideV = _mm_set1_epi16(static_cast<int16_t>(v));
    auto half = [&](__m128i a16, __m128i b16) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a16, wideV), _mm_mullo_epi16(b16, wideW)), 8);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                            half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
  }
#endif
};

// dst[n] = Op(dst[n], src[n]) for n in 0..count-1, source values at or below `ignored`
// taken as 0 (which leaves the pixel as it is). dst and src do not overlap.
template <class Op>
void BlendRun(uint8_t* dst, const uint8_t* src, int32_t count, uint8_t ignored = 0) {
  int32_t n = 0;
#if DEMO_WIDE_SSE2
  const __m128i floor = _mm_set1_epi8(static_cast<char>(ignored));
  const __m128i zero = _mm_setzero_si128();
  for (; n + 16 <= count; n += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + n));
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n));
    // a <= ignored exactly where a - ignored saturates to 0.
    if (ignored) a = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_subs_epu8(a, floor), zero), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), Op::Wide(p, a));
  }
#endif
  for (; n < count; ++n) {
    if (src[n] > ignored) dst[n] = Op::Apply(dst[n], src[n]);
  }
}
