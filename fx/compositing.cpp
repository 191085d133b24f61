// Whole-buffer compositing: cross-fade, add, subtract, credits stamp, border clear.
#include "fx/compositing.h"

#include <algorithm>
#include <cstring>

#include "display/frame.h"
#include "fx/scene_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kLogoFirstRow = 90;
constexpr int kLogoEndRow = 200;   // exclusive
constexpr int kCreditsLeft = 290;
constexpr int kCreditsTop = 41;

// Each operation is one pixel's rule plus, where SSE2 is there, the same rule on sixteen.
struct AddSat {
  static uint8_t One(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(a + b, 255)); }
#if defined(__SSE2__)
  static __m128i Wide(__m128i a, __m128i b) { return _mm_adds_epu8(a, b); }
#endif
};

struct SubSat {
  static uint8_t One(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(a - b, 0)); }
#if defined(__SSE2__)
  static __m128i Wide(__m128i a, __m128i b) { return _mm_subs_epu8(a, b); }
#endif
};

// (a * (256 - w) + b * w) >> 8: never above 255 * 256, so 16 bits hold every sum.
struct Mix {
  uint16_t w, v;  // v = 256 - w
  uint8_t One(uint8_t a, uint8_t b) const {
    return static_cast<uint8_t>(static_cast<uint16_t>(a * v + b * w) >> 8);
  }
#if defined(__SSE2__)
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

// target[i] = op(a[i], b[i]) for i in begin..end-1. Each step reads both sources before it
// writes, so the target may be either source itself (never a shifted copy of one).
template <class Op>
void Combine(const Op& op, const uint8_t* a, const uint8_t* b, uint8_t* target, int begin, int end) {
  int i = begin;
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), op.Wide(x, y));
  }
#endif
  for (; i < end; ++i) target[i] = op.One(a[i], b[i]);
}

}  // namespace

void CrossfadeBuffers(int32_t weight, const uint8_t* a, const uint8_t* b, uint8_t* target) {
  const uint16_t w = static_cast<uint16_t>(std::clamp(weight, 0, 256));
  Combine(Mix{w, static_cast<uint16_t>(256 - w)}, a, b, target, 0, kCanvasBytes);
}

void AddImage(uint8_t* target, const uint8_t* image) {
  Combine(AddSat{}, target, image, target, 0, kCanvasBytes);
}

void SubtractLogo(uint8_t* target, const uint8_t* logo) {
  Combine(SubSat{}, target, logo, target, kLogoFirstRow * kCanvasWidth, kLogoEndRow * kCanvasWidth);
}

void AddCreditsPicture(uint8_t* target) {
  const uint8_t* picture = Scene.creditsPicture;
  for (int r = 0; r < kCreditsRows; ++r) {
    uint8_t* row = target + (kCreditsTop + r) * kCanvasWidth + kCreditsLeft;
    const uint8_t* src = picture + r * kCreditsRowWidth;
    Combine(AddSat{}, row, src, row, 0, kCreditsRowWidth);
  }
}

void ClearCanvasBorder(uint8_t* target) {
  std::memset(target, 0, kCanvasWidth);
  std::memset(target + (kCanvasHeight - 1) * kCanvasWidth, 0, kCanvasWidth);
  for (int y = 1; y < kCanvasHeight - 1; ++y) {
    target[y * kCanvasWidth] = 0;
    target[y * kCanvasWidth + kCanvasWidth - 1] = 0;
  }
}
