// Box blurs: running window sums over rows, columns and per-row wobbling radii.
#include "fx/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/exact_trig.h"
#include "display/frame.h"
#include "base/wide_loops.h"
#include "render/demo_time.h"
#include "base/fixed_point.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

// Past this radius f = 65536 / (2r) is 0 and every output is 0. Up to it a window sum is
// at most 2r * 255 <= 2^24 and S * f at most 255 * 65536, so 32 bits suffice.
constexpr int32_t kLargestRadius = 32768;

// Window scale: (S * f) >> 16 is the window's mean, lowered by f's own truncation (a
// constant 255 at r = 3 comes out as 254).
inline int32_t WindowScale(int32_t radius) { return 65536 / (2 * radius); }

// One row of the column blur, all 640 columns at once: the window sums advance by the
// row entering minus the row leaving.
inline void AdvanceColumns(int32_t* __restrict sums, const uint8_t* __restrict entering,
                           const uint8_t* __restrict leaving, uint8_t* __restrict out, int32_t f) {
  for (int32_t x = 0; x < kCanvasWidth; ++x) {
    sums[x] += entering[x] - leaving[x];
    out[x] = static_cast<uint8_t>((sums[x] * f) >> 16);
  }
}

// Up to this radius every window sum (at most 2r * 255 = 65,280) fits in 16 unsigned bits,
// and f = 65536 / (2r) too, so (S * f) >> 16 is the high half of a 16-bit product.
constexpr int32_t kNarrowRadius = 128;

// One line's running window sum and scaled output: the sum advances by entering[i] -
// leaving[i] before output i. Sums stay within 0 .. 2r * 255, so every product sum * f
// is below 2^24 and a 32-bit unsigned multiply is exact.
[[maybe_unused]] void WindowPassPlain(const uint8_t* __restrict entering, const uint8_t* __restrict leaving,
                                      int32_t sum, int32_t f, uint8_t* __restrict out) {
  for (int32_t i = 0; i < kCanvasWidth; ++i) {
    sum += entering[i] - leaving[i];
    out[i] = static_cast<uint8_t>((sum * f) >> 16);
  }
}

#if DEMO_WIDE_SSE2
// Byte differences entering - leaving of sixteen pixels as two vectors of eight 16-bit lanes.
inline void Differences(const uint8_t* entering, const uint8_t* leaving, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering));
  const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving));
  lo = _mm_sub_epi16(_mm_unpacklo_epi8(e, zero), _mm_unpacklo_epi8(l, zero));
  hi = _mm_sub_epi16(_mm_unpackhi_epi8(e, zero), _mm_unpackhi_epi8(l, zero));
}

// Radius up to kNarrowRadius: eight sums per vector in 16-bit lanes. The lanes wrap modulo
// 2^16, but every true sum lies in 0 .. 65,280, so the wrapped value is the sum itself.
void WindowPassNarrow(const uint8_t* __restrict entering, const uint8_t* __restrict leaving,
                      int32_t sum, int32_t f, uint8_t* __restrict out) {
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(f));
  __m128i carry = _mm_set1_epi16(static_cast<int16_t>(sum));
  auto scan = [&](__m128i d) {
    d = _mm_add_epi16(d, _mm_slli_si128(d, 2));
    d = _mm_add_epi16(d, _mm_slli_si128(d, 4));
    d = _mm_add_epi16(d, _mm_slli_si128(d, 8));
    d = _mm_add_epi16(d, carry);
    const __m128i last = _mm_shufflehi_epi16(d, 0xFF);  // lane 7 into lanes 4..7
    carry = _mm_unpackhi_epi64(last, last);
    return _mm_mulhi_epu16(d, scale);
  };
  static_assert(kCanvasWidth % 16 == 0);
  for (int32_t i = 0; i < kCanvasWidth; i += 16) {
    __m128i lo, hi;
    Differences(entering + i, leaving + i, lo, hi);
    const __m128i first = scan(lo);
    const __m128i second = scan(hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
  }
}

// Any radius: sixteen outputs per step, the differences widened to 32 bits, a prefix sum
// within each group of four plus the running total carried from the group before.
void WindowPassWide(const uint8_t* __restrict entering, const uint8_t* __restrict leaving,
                    int32_t sum, int32_t f, uint8_t* __restrict out) {
  const __m128i scale = _mm_set1_epi32(f);
  __m128i carry = _mm_set1_epi32(sum);
  auto scan = [&](__m128i d) {
    d = _mm_add_epi32(d, _mm_slli_si128(d, 4));
    d = _mm_add_epi32(d, _mm_slli_si128(d, 8));
    d = _mm_add_epi32(d, carry);
    carry = _mm_shuffle_epi32(d, 0xFF);
    // (sum * f) >> 16 per lane from the even and odd 64-bit products.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(d, scale), 16);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(d, 32), scale), 16);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  };
  auto widen = [](__m128i lo16) { return _mm_srai_epi32(_mm_unpacklo_epi16(lo16, lo16), 16); };
  auto widenHigh = [](__m128i hi16) { return _mm_srai_epi32(_mm_unpackhi_epi16(hi16, hi16), 16); };
  for (int32_t i = 0; i < kCanvasWidth; i += 16) {
    __m128i dLo, dHi;
    Differences(entering + i, leaving + i, dLo, dHi);
    const __m128i o0 = scan(widen(dLo)), o1 = scan(widenHigh(dLo));
    const __m128i o2 = scan(widen(dHi)), o3 = scan(widenHigh(dHi));
    // Outputs are 0 .. 255, so the saturating packs keep them unchanged.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(o0, o1), _mm_packs_epi32(o2, o3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
  }
}
#endif

void WindowPass(int32_t radius, const uint8_t* entering, const uint8_t* leaving, int32_t sum,
                int32_t f, uint8_t* out) {
#if DEMO_WIDE_SSE2
  if (radius <= kNarrowRadius) {
    WindowPassNarrow(entering, leaving, sum, f, out);
  } else {
    WindowPassWide(entering, leaving, sum, f, out);
  }
#else
  (void)radius;
  WindowPassPlain(entering, leaving, sum, f, out);
#endif
}

}  // namespace

void BlurLine(int32_t radius, const uint8_t* in, uint8_t* out) {
  constexpr int32_t n = kCanvasWidth;
  constexpr int32_t last = n - 1;
  if (radius > kLargestRadius) {
    std::memset(out, 0, n);
    return;
  }
  const int32_t f = WindowScale(radius);
  if (radius >= last) {
    // Every window reaches past both ends: each step drops a p[0] and adds a p[n-1], and
    // the start sum is r * p[0] + (the whole line) + (r - n) * p[n-1].
    int32_t sum = radius * in[0] + (radius - n) * in[last];
    for (int32_t j = 0; j < n; ++j) sum += in[j];
    const int32_t step = in[last] - in[0];
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(((sum += step) * f) >> 16);
    return;
  }
  // The line with r copies of its end pixels on either side, so that the window ends
  // i - r and i + r of output i are padded[i] and padded[i + 2r].
  uint8_t padded[3 * n];
  std::memset(padded, in[0], static_cast<size_t>(radius));
  std::memcpy(padded + radius, in, n);
  std::memset(padded + radius + n, in[last], static_cast<size_t>(radius));
  int32_t sum = radius * in[0];  // positions -r .. r-1, of which 0 .. r-1 lie inside
  for (int32_t k = 0; k < radius; ++k) sum += in[k];
  WindowPass(radius, padded + 2 * radius, padded, sum, f, out);
}

void BlurRows(int32_t radius, const uint8_t* source, uint8_t* target) {
  if (radius < 1) {
    std::memcpy(target, source, kCanvasBytes);
    return;
  }
  for (int32_t y = 0; y < kCanvasHeight; ++y)
    BlurLine(radius, source + y * kCanvasWidth, target + y * kCanvasWidth);
}

void BlurColumns(int32_t radius, const uint8_t* source, uint8_t* target) {
  if (radius < 1) {
    std::memcpy(target, source, kCanvasBytes);
    return;
  }
  if (radius > kLargestRadius) {
    std::memset(target, 0, kCanvasBytes);
    return;
  }
  const int32_t f = WindowScale(radius);
  const int32_t last = kCanvasHeight - 1;
  // Start sums over rows -r .. r-1: r copies of row 0, rows 0 .. r-1, and for a radius
  // past the last row, r - 280 copies of row 279. Linear in the column, not in r.
  int32_t sums[kCanvasWidth];
  const int32_t inside = std::min(radius, kCanvasHeight);
  const uint8_t* first = source;
  const uint8_t* bottom = source + last * kCanvasWidth;
  for (int32_t x = 0; x < kCanvasWidth; ++x) sums[x] = radius * first[x] + (radius - inside) * bottom[x];
  for (int32_t j = 0; j < inside; ++j) {
    const uint8_t* row = source + j * kCanvasWidth;
    for (int32_t x = 0; x < kCanvasWidth; ++x) sums[x] += row[x];
  }
  for (int32_t y = 0; y < kCanvasHeight; ++y) {
    // Clamped window ends, written so that a huge radius cannot overflow y +/- r.
    const uint8_t* leaving = source + (radius >= y ? 0 : y - radius) * kCanvasWidth;
    const uint8_t* entering = source + (radius >= last - y ? last : y + radius) * kCanvasWidth;
    AdvanceColumns(sums, entering, leaving, target + y * kCanvasWidth, f);
  }
}

void WobbleBlur(int32_t amplitude, const uint8_t* source, uint8_t* target) {
  const int32_t t1 = DemoTime / 20;
  const int32_t t2 = DemoTime / 27;
  for (int32_t y = 0; y < kCanvasHeight; ++y) {
    double wave = 1.0 + ExactSin((t1 + y) * 0.0877192982456) + ExactCos((t2 - y) * 0.0584795321637);
    int32_t radius = std::max(RoundToInt(amplitude * wave), 1);
    BlurLine(radius, source + y * kCanvasWidth, target + y * kCanvasWidth);
  }
}
