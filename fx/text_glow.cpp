// The two glow stamps of the text overlay: a strip, sharp or row-blurred, added to or
// subtracted from the target together with an offset shadow of the opposite sign.
#include "fx/text_glow.h"

#include <algorithm>
#include <type_traits>

#include "display/frame.h"
#include "fx/blur.h"
#include "base/blend.h"
#include "fx/scene_state.h"
#include "base/wide_loops.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr int kLastTopRow = 234;  // the strip's 45 rows end on row 278 at the lowest
constexpr int kShadowOffset = 2 * kCanvasWidth + 2;  // two rows down, two columns right

// The first nonzero column of a 640-byte strip row, 640 when there is none; text leaves
// most rows and most of each row empty.
int32_t FirstInk(const uint8_t* line) {
  int32_t c = 0;
#if DEMO_WIDE_SSE2
  for (; c < kCanvasWidth; c += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c));
    const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
    if (empty != 0xFFFF) return c + __builtin_ctz(~empty & 0xFFFF);
  }
#endif
  while (c < kCanvasWidth && line[c] == 0) ++c;
  return c;
}

// The last nonzero column of a strip row that has one.
int32_t LastInk(const uint8_t* line) {
  int32_t c = kCanvasWidth;
#if DEMO_WIDE_SSE2
  for (; c > 0; c -= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c - 16));
    const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
    if (empty != 0xFFFF) return c - 16 + (31 - __builtin_clz(~empty & 0xFFFF));
  }
#endif
  do --c; while (line[c] == 0);
  return c;
}

// Stamps the strip rows in memory order, so the shadow of an earlier pixel is seen by the
// later main write at the same position. Within one strip row the main writes (target row
// row + j) and the shadow writes (rows row + j + 2 and, for the last two columns, row + j + 3)
// never meet, so each is one run. Values at or below `threshold` are skipped.
template <bool kLight>
void StampStrip(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target) {
  row = std::clamp(row, 0, kLastTopRow);
  const int32_t threshold = radius < 1 ? 1 : 0;
  uint8_t blurred[kCanvasWidth];
  for (int32_t j = 0; j < kTextStripRows; ++j) {
    const uint8_t* line = strip + j * kCanvasWidth;
    // Only columns that can get a nonzero value are visited; writing 0 changes nothing.
    const int32_t first = FirstInk(line);
    if (first == kCanvasWidth) continue;
    const int32_t last = LastInk(line);
    int32_t begin = first, end = last + 1;
    if (radius >= 1) {
      // Output c sees input columns c - r + 1 .. c + r.
      BlurLine(radius, line, blurred);
      line = blurred;
      begin = std::max(0, first - radius);
      end = radius >= kCanvasWidth ? kCanvasWidth : std::min(kCanvasWidth, last + radius);
    }
    const int32_t base = (row + j) * kCanvasWidth;
    const int32_t shadowEnd = std::min(kCanvasWidth, kCanvasBytes - kShadowOffset - base);
    uint8_t* out = target + base;
    using MainOp = std::conditional_t<kLight, SaturatingAdd, SaturatingSub>;
    using ShadowOp = std::conditional_t<kLight, SaturatingSub, SaturatingAdd>;
    const auto ignored = static_cast<uint8_t>(threshold);
    BlendRun<MainOp>(out + begin, line + begin, end - begin, ignored);
    const int32_t shadowStop = std::min(end, shadowEnd);
    if (shadowStop > begin) {
      BlendRun<ShadowOp>(out + kShadowOffset + begin, line + begin, shadowStop - begin, ignored);
    }
  }
}

}  // namespace

void GlowTextLight(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target) {
  StampStrip<true>(radius, row, strip, target);
}

void GlowTextDark(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target) {
  StampStrip<false>(radius, row, strip, target);
}

