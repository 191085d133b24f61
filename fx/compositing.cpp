// Whole-buffer compositing: cross-fade, add, subtract, credits stamp, border clear.
#include "fx/compositing.h"

#include <algorithm>
#include <cstring>

#include "display/frame.h"
#include "base/blend.h"
#include "fx/scene_state.h"
#include "base/wide_loops.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr int kLogoFirstRow = 90;
constexpr int kLogoEndRow = 200;   // exclusive
constexpr int kCreditsLeft = 290;
constexpr int kCreditsTop = 41;

// target[i] = op(a[i], b[i]) for i in begin..end-1. Each step reads both sources before it
// writes, so the target may be either source itself (never a shifted copy of one).
template <class Op>
void Combine(const Op& op, const uint8_t* a, const uint8_t* b, uint8_t* target, int begin, int end) {
  int i = begin;
#if DEMO_WIDE_SSE2
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), op.Wide(x, y));
  }
#endif
  for (; i < end; ++i) target[i] = op.Apply(a[i], b[i]);
}

}  // namespace

void CrossfadeBuffers(int32_t weight, const uint8_t* a, const uint8_t* b, uint8_t* target) {
  Combine(MixWeights(weight), a, b, target, 0, kCanvasBytes);
}

void AddImage(uint8_t* target, const uint8_t* image) {
  Combine(SaturatingAdd{}, target, image, target, 0, kCanvasBytes);
}

void SubtractLogo(uint8_t* target, const uint8_t* logo) {
  Combine(SaturatingSub{}, target, logo, target, kLogoFirstRow * kCanvasWidth, kLogoEndRow * kCanvasWidth);
}

void AddCreditsPicture(uint8_t* target) {
  const uint8_t* picture = Scene.creditsPicture;
  for (int r = 0; r < kCreditsRows; ++r) {
    uint8_t* row = target + (kCreditsTop + r) * kCanvasWidth + kCreditsLeft;
    const uint8_t* src = picture + r * kCreditsRowWidth;
    Combine(SaturatingAdd{}, row, src, row, 0, kCreditsRowWidth);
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
