// Saturating 8-bit adds and subtracts of one run of bytes onto another, sixteen at a time
// where SSE2 is there and one at a time otherwise; shared by the stamps and the text glow.
#pragma once
#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct SaturatingAddOp {
  static constexpr uint8_t kSaturated = 255;
  static uint8_t One(uint8_t p, uint8_t a) { return static_cast<uint8_t>(std::min(p + a, 255)); }
#if defined(__SSE2__)
  static __m128i Wide(__m128i p, __m128i a) { return _mm_adds_epu8(p, a); }
#endif
};

struct SaturatingSubOp {
  static constexpr uint8_t kSaturated = 0;
  static uint8_t One(uint8_t p, uint8_t a) { return static_cast<uint8_t>(p > a ? p - a : 0); }
#if defined(__SSE2__)
  static __m128i Wide(__m128i p, __m128i a) { return _mm_subs_epu8(p, a); }
#endif
};

// dst[n] = Op(dst[n], src[n]) for n in 0..count-1, source values at or below `ignored`
// taken as 0 (which leaves the pixel as it is). dst and src do not overlap.
template <class Op>
void BlendRun(uint8_t* dst, const uint8_t* src, int32_t count, uint8_t ignored = 0) {
  int32_t n = 0;
#if defined(__SSE2__)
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
    if (src[n] > ignored) dst[n] = Op::One(dst[n], src[n]);
  }
}
